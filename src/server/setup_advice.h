#pragma once
// What the window and the headless runner tell the user about setting the PC up: the
// firewall and virtual-controller rows of the Connect page's system check, the fixes on
// the Help page, the Key Mapping page's keys hint, the Test page's banner texts and the
// headless runner's lines. The texts differ per system; they are built from facts (the
// port actually bound, the state of the outputs), never typed with a number.
//
// One implementation per output system, both built everywhere, since CORVANE_SIMULATE=1
// runs the Windows outputs on any system: setup_advice_vigem.cpp (Windows': ViGEmBus,
// Windows Firewall) and setup_advice_uinput.cpp (Linux's: uinput, a firewall such as
// ufw). setup_advice_<os>.cpp says which one this system's outputs take.
#include "output_interfaces.h"
#include "phone_port.h"
#include "system_tools.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace corvane {

// What the advice is built from; the server fills it (SetupView::facts).
struct SetupFacts {
    OutputSystem outputs = OutputSystem::vigem;
    quint16 port = phonePort;          // the port the phones' listener is (or was last) bound to
    bool running = false;
    bool padsWork = false;             // virtual controllers can be made now
    SetupNeed need = SetupNeed::none;  // what stopped them at the last start, if a set-up step did
    FirewallStatus firewall = FirewallStatus::unchecked;
    bool installerFound = false;       // the driver installer lies beside the program
    bool packagedRule = false;         // the package's udev rule for /dev/uinput is installed
    bool operator==(const SetupFacts &) const = default;
};

// The states of a system-check row, in display order of their meaning.
enum class Check { ok, warn, error, off, info };

// What a check row offers at its end in place of the badge.
enum class CheckAction {
    none,
    startServer,   // "Start", primary
    installing,    // the spinner while an installation runs
    getDriver,     // "Get driver": the download page
    installDriver, // "Install driver": the install flow
    howToFix,      // "How to fix": the Help page
    changeOutput,  // "Change": the Key Mapping page
};

struct CheckAdvice {
    Check state = Check::off;
    QString detail;
    CheckAction action = CheckAction::none;
    bool operator==(const CheckAdvice &) const = default;
};

// One item of a Help card.
struct HelpItem {
    enum class Kind {
        bullet,      // a line with a dot in front
        command,     // a command to copy, in a code box
        note,        // a small line after a command
        working,     // a status line: the thing works
        problem,     // a status line: what is wrong now
        panelButtons // "Open Game Controllers" and the driver's download page
    };
    Kind kind;
    QString text;
    bool operator==(const HelpItem &) const = default;
};
using HelpItems = std::vector<HelpItem>;

// The Key Mapping page's line while keys are sent; warn draws its symbol in the
// warning colour.
struct KeysHint {
    QString text;
    bool warn = false;
};

class SetupAdvice {
public:
    virtual ~SetupAdvice() = default;

    // Connect page: the firewall row (title, and its state by the last start's check),
    // and the virtual-controller row once the server runs and pads cannot be made.
    virtual QString firewallTitle() const = 0;
    virtual CheckAdvice firewallCheck(const SetupFacts &facts) const = 0;
    virtual CheckAdvice padsProblem(const SetupFacts &facts) const = 0;
    // A player row's note for a phone without a virtual controller.
    virtual QString noPadNote() const = 0;

    // Help page: the items that end the "can't connect" card (the firewall), that fill
    // the "games don't detect the controller" card, and that follow the keyboard card's
    // second bullet.
    virtual HelpItems firewallHelp(const SetupFacts &facts) const = 0;
    virtual HelpItems padsHelp(const SetupFacts &facts) const = 0;
    virtual HelpItems keysHelp(const SetupFacts &facts) const = 0;

    // Key Mapping page, in keyboard or both mode.
    virtual KeysHint keysHint(const SetupFacts &facts) const = 0;

    // Test page banner: while the test controller is live, and while pads cannot be made
    // (and whether that banner leads to the Help page, where the fix is). Whether the
    // Game Controllers panel exists to watch the controller in.
    virtual QString liveBanner() const = 0;
    virtual QString padsDownBanner() const = 0;
    virtual bool padsDownLeadsToHelp() const = 0;
    virtual bool hasGameControllersPanel() const = 0;

    // Headless runner: the firewall line and the virtual controllers' line(s).
    virtual QStringList terminalLines(const SetupFacts &facts) const = 0;
};

const SetupAdvice &windowsSetupAdvice();
const SetupAdvice &linuxSetupAdvice();
// The advice for the outputs in use on this system (setup_advice_<os>.cpp): Linux's for its
// uinput outputs, Windows' for ViGEmBus and SendInput.
const SetupAdvice &setupAdvice(OutputSystem outputs);
inline const SetupAdvice &setupAdvice(const SetupFacts &facts) { return setupAdvice(facts.outputs); }

} // namespace corvane
