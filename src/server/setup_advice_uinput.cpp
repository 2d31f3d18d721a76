// Linux: the kernel's uinput device for the virtual controllers, keyboard and mouse (the
// module must be loaded and the user allowed to open /dev/uinput), and whatever firewall
// the PC runs, if any (ufw as the example).
#include "setup_advice.h"

namespace corvane {

namespace {

// Installs the udev rule that gives the logged-in user access to /dev/uinput.
// static_node: the rule also reaches the node that exists before the module is loaded.
const QString ruleCommand = QStringLiteral(
    "echo 'KERNEL==\"uinput\", SUBSYSTEM==\"misc\", TAG+=\"uaccess\", OPTIONS+=\"static_node=uinput\"' | "
    "sudo tee /etc/udev/rules.d/60-corvane-uinput.rules");
// Loads the module and makes udev apply the rule now.
const QString reloadCommand = QStringLiteral(
    "sudo modprobe uinput && sudo udevadm control --reload-rules && sudo udevadm trigger --sysname-match=uinput");
// Loads the module now and at every start of the PC.
const QString moduleCommand =
    QStringLiteral("sudo modprobe uinput && echo uinput | sudo tee /etc/modules-load.d/corvane-uinput.conf");
// Loads the module now; Corvane's package has it loaded at every start of the PC.
const QString modprobeCommand = QStringLiteral("sudo modprobe uinput");
// Debian's package that carries such a rule.
const QString packageCommand = QStringLiteral("sudo apt install steam-devices");

QString ufwCommand(quint16 port) { return QStringLiteral("sudo ufw allow %1/tcp").arg(port); }

// What the last start found out about /dev/uinput.
enum class Uinput { unknown, working, denied, missing, failed };

Uinput uinputState(const SetupFacts &facts)
{
    if (facts.need == SetupNeed::access)
        return Uinput::denied;
    if (facts.need == SetupNeed::module)
        return Uinput::missing;
    if (!facts.running)
        return Uinput::unknown;
    return facts.padsWork ? Uinput::working : Uinput::failed;
}

HelpItems accessSteps()
{
    return {
        {HelpItem::Kind::bullet, QStringLiteral("Give your user access to /dev/uinput once, with a udev rule:")},
        {HelpItem::Kind::command, ruleCommand},
        {HelpItem::Kind::bullet, QStringLiteral("Make it apply now (or restart the PC), then stop and start the "
                                                "server:")},
        {HelpItem::Kind::command, reloadCommand},
        {HelpItem::Kind::bullet, QStringLiteral("Debian’s steam-devices package brings such a rule too (")
                                     + packageCommand + QStringLiteral("); make it apply the same way.")},
    };
}

// Installed from Corvane's package: the rule and the module are in place, they take
// effect at the next login and the next start of the PC.
HelpItems packagedAccessSteps()
{
    return {
        {HelpItem::Kind::bullet, QStringLiteral("Corvane’s package gives the user logged in at this PC access to "
                                                "/dev/uinput, from the next login on. Log out and in once (or restart "
                                                "the PC), then start the server again.")},
        {HelpItem::Kind::note, QStringLiteral("A remote login (ssh) gets no access.")},
        {HelpItem::Kind::bullet, QStringLiteral("If it still can’t after a new login, make udev apply the rule now:")},
        {HelpItem::Kind::command, reloadCommand},
    };
}

HelpItems packagedModuleSteps()
{
    return {
        {HelpItem::Kind::bullet, QStringLiteral("Corvane’s package loads it at every start of the PC. To load it "
                                                "now:")},
        {HelpItem::Kind::command, modprobeCommand},
        {HelpItem::Kind::bullet, QStringLiteral("Then stop and start the server.")},
    };
}

const HelpItem testersBullet{HelpItem::Kind::bullet,
                             QStringLiteral("To watch the controller respond, run evtest or jstest, or open a "
                                            "browser’s gamepad tester page.")};

class LinuxAdvice final : public SetupAdvice {
public:
    QString firewallTitle() const override { return QStringLiteral("Firewall"); }

    CheckAdvice firewallCheck(const SetupFacts &facts) const override
    {
        // Nothing to check or add here: say what a firewall would need, not "off".
        return {Check::info,
                QStringLiteral("Not checked on Linux — if this PC runs a firewall, it must allow TCP port %1")
                    .arg(facts.port),
                CheckAction::none};
    }

    CheckAdvice padsProblem(const SetupFacts &facts) const override
    {
        switch (uinputState(facts)) {
        case Uinput::denied:
            return {Check::warn,
                    facts.packagedRule
                        ? QStringLiteral("Can’t open /dev/uinput yet — log out and in once")
                        : QStringLiteral("Can’t open /dev/uinput — give your user access once (a udev rule)"),
                    CheckAction::howToFix};
        case Uinput::missing:
            return {Check::warn,
                    facts.packagedRule
                        ? QStringLiteral("No /dev/uinput yet — the uinput module loads at the next start of the PC")
                        : QStringLiteral("No /dev/uinput — the kernel’s uinput module isn’t loaded"),
                    CheckAction::howToFix};
        case Uinput::unknown:
        case Uinput::working:
        case Uinput::failed: break;
        }
        return {Check::error, QStringLiteral("Couldn’t start the virtual controller — restart the app"),
                CheckAction::none};
    }

    QString noPadNote() const override { return QStringLiteral("no virtual controller"); }

    HelpItems firewallHelp(const SetupFacts &facts) const override
    {
        return {
            {HelpItem::Kind::bullet, QStringLiteral("If this PC runs a firewall, it must let phones reach TCP port %1 "
                                                    "— with ufw, for example:")
                                         .arg(facts.port)},
            {HelpItem::Kind::command, ufwCommand(facts.port)},
            {HelpItem::Kind::note, QStringLiteral("That applies at once: try the phone again.")},
        };
    }

    HelpItems padsHelp(const SetupFacts &facts) const override
    {
        HelpItems items{{HelpItem::Kind::bullet, QStringLiteral("Corvane creates a virtual Xbox 360 controller "
                                                                "through the kernel’s uinput device.")}};
        switch (uinputState(facts)) {
        case Uinput::working:
            items.push_back({HelpItem::Kind::working, QStringLiteral("Working: Corvane can create its virtual "
                                                                     "controllers, keyboard and mouse.")});
            items.push_back(testersBullet);
            break;
        case Uinput::denied:
            items.push_back({HelpItem::Kind::problem,
                             QStringLiteral("Corvane can’t open /dev/uinput: your user has no access to it.")});
            for (HelpItem &step : facts.packagedRule ? packagedAccessSteps() : accessSteps())
                items.push_back(std::move(step));
            break;
        case Uinput::missing:
            items.push_back({HelpItem::Kind::problem, QStringLiteral("There is no working /dev/uinput: the kernel’s "
                                                                     "uinput module isn’t loaded.")});
            if (facts.packagedRule) {
                for (HelpItem &step : packagedModuleSteps())
                    items.push_back(std::move(step));
                break;
            }
            items.push_back({HelpItem::Kind::bullet, QStringLiteral("Load it now, and at every start of the PC:")});
            items.push_back({HelpItem::Kind::command, moduleCommand});
            items.push_back({HelpItem::Kind::bullet,
                             QStringLiteral("Then stop and start the server. If Corvane then can’t open "
                                            "/dev/uinput, give your user access with a udev rule:")});
            items.push_back({HelpItem::Kind::command, ruleCommand});
            items.push_back({HelpItem::Kind::command, reloadCommand});
            break;
        case Uinput::failed:
            items.push_back({HelpItem::Kind::problem,
                             QStringLiteral("Corvane could open /dev/uinput but couldn’t create a device. Restart "
                                            "Corvane; if it happens again, start it from a terminal to see why.")});
            break;
        case Uinput::unknown:
            // Not known until the server starts: the step most PCs need.
            if (facts.packagedRule) {
                for (HelpItem &step : packagedAccessSteps())
                    items.push_back(std::move(step));
            } else {
                items.push_back({HelpItem::Kind::bullet, QStringLiteral("/dev/uinput is usually writable only by root.")});
                for (HelpItem &step : accessSteps())
                    items.push_back(std::move(step));
            }
            items.push_back(testersBullet);
            break;
        }
        return items;
    }

    HelpItems keysHelp(const SetupFacts &facts) const override
    {
        if (uinputState(facts) == Uinput::working)
            return {};
        return {{HelpItem::Kind::bullet, QStringLiteral("Keys come from a virtual keyboard device, so they need the "
                                                        "same access to /dev/uinput as the controller.")}};
    }

    KeysHint keysHint(const SetupFacts &facts) const override
    {
        switch (uinputState(facts)) {
        case Uinput::denied:
        case Uinput::missing:
        case Uinput::failed:
            return {QStringLiteral("Keys can’t reach games yet: Corvane can’t use /dev/uinput. The Help page says "
                                   "how to fix it."),
                    true};
        case Uinput::unknown:
        case Uinput::working: break;
        }
        return {QStringLiteral("Keys go to the window in focus — click into the game first."), false};
    }

    QString liveBanner() const override
    {
        return QStringLiteral("Virtual Xbox 360 controller is live. Watch it respond with evtest, jstest or a "
                              "browser’s gamepad tester.");
    }
    QString padsDownBanner() const override
    {
        return QStringLiteral("The virtual controller isn’t active: Corvane can’t use /dev/uinput. The Help page "
                              "says how to fix it.");
    }
    bool padsDownLeadsToHelp() const override { return true; }
    bool hasGameControllersPanel() const override { return false; }

    QStringList terminalLines(const SetupFacts &facts) const override
    {
        QStringList lines{QStringLiteral("Firewall: not checked on Linux; if this PC runs one, allow TCP port %1 "
                                         "(with ufw: %2)")
                              .arg(facts.port)
                              .arg(ufwCommand(facts.port))};
        switch (uinputState(facts)) {
        case Uinput::working:
        case Uinput::unknown:
            lines << QStringLiteral("Virtual controllers, keyboard and mouse: available (uinput)");
            break;
        case Uinput::denied:
            lines << QStringLiteral("Virtual controllers, keyboard and mouse: not available — /dev/uinput can’t be "
                                    "opened: this user has no access to it. Phones can still connect, but their "
                                    "input goes nowhere.");
            if (facts.packagedRule) {
                lines << QStringLiteral("Corvane’s package gives the user logged in at this PC access to /dev/uinput "
                                        "from the next login on: log out and in once (or restart the PC), then start "
                                        "Corvane again. A remote login (ssh) gets no access.")
                      << QStringLiteral("If it still can’t after a new login, make udev apply the rule now:")
                      << QStringLiteral("  ") + reloadCommand;
                break;
            }
            lines << QStringLiteral("To fix it once, give your user access to /dev/uinput with a udev rule:")
                  << QStringLiteral("  ") + ruleCommand
                  << QStringLiteral("  (or install Debian’s steam-devices package: ") + packageCommand
                         + QStringLiteral(")")
                  << QStringLiteral("then make it apply and start Corvane again:") << QStringLiteral("  ") + reloadCommand;
            break;
        case Uinput::missing:
            lines << QStringLiteral("Virtual controllers, keyboard and mouse: not available — there is no working "
                                    "/dev/uinput: the kernel’s uinput module isn’t loaded. Phones can still "
                                    "connect, but their input goes nowhere.");
            if (facts.packagedRule) {
                lines << QStringLiteral("Corvane’s package loads it at every start of the PC. To load it now:")
                      << QStringLiteral("  ") + modprobeCommand << QStringLiteral("then start Corvane again.");
                break;
            }
            lines << QStringLiteral("To fix it, load the module now and at every start of the PC:")
                  << QStringLiteral("  ") + moduleCommand
                  << QStringLiteral("then start Corvane again. If it then can’t open /dev/uinput, give your user "
                                    "access with a udev rule and make it apply:")
                  << QStringLiteral("  ") + ruleCommand << QStringLiteral("  ") + reloadCommand;
            break;
        case Uinput::failed:
            lines << QStringLiteral("Virtual controllers: not available (see the [uinput] lines above)");
            break;
        }
        return lines;
    }
};

} // namespace

const SetupAdvice &linuxSetupAdvice()
{
    static const LinuxAdvice advice;
    return advice;
}

} // namespace corvane
