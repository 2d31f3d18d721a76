// Windows: the ViGEmBus driver for the virtual controllers, Windows Firewall (with netsh)
// for the phones' port, the Game Controllers panel to watch a controller in.
#include "server_platform.h"
#include "setup_advice.h"

namespace corvane {

namespace {

class WindowsAdvice final : public SetupAdvice {
public:
    QString firewallTitle() const override { return QStringLiteral("Windows Firewall"); }

    CheckAdvice firewallCheck(const SetupFacts &facts) const override
    {
        switch (facts.firewall) {
        case FirewallStatus::ok:
            return {Check::ok, QStringLiteral("Port %1 is allowed").arg(facts.port), CheckAction::none};
        case FirewallStatus::needsAdmin:
            return {Check::warn, QStringLiteral("Couldn’t add a firewall rule — it may block your phone"),
                    CheckAction::howToFix};
        case FirewallStatus::unchecked: break;
        }
        return {Check::off, QStringLiteral("Checked when the server starts"), CheckAction::none};
    }

    CheckAdvice padsProblem(const SetupFacts &facts) const override
    {
        if (facts.need == SetupNeed::none)
            return {Check::error, QStringLiteral("Couldn’t start the virtual controller — restart the app"),
                    CheckAction::none};
        return {Check::warn, QStringLiteral("Needs the free ViGEmBus driver (one-time install)"),
                facts.installerFound ? CheckAction::installDriver : CheckAction::getDriver};
    }

    QString noPadNote() const override { return QStringLiteral("no virtual controller (driver missing)"); }

    HelpItems firewallHelp(const SetupFacts &facts) const override
    {
        return {
            {HelpItem::Kind::bullet, QStringLiteral("Windows Firewall may be blocking port %1. Open PowerShell as "
                                                    "Administrator and run:")
                                         .arg(facts.port)},
            {HelpItem::Kind::command, firewallAddCommandLine(facts.port)},
            {HelpItem::Kind::note, QStringLiteral("The rule applies at once: connect the phone again.")},
        };
    }

    HelpItems padsHelp(const SetupFacts &) const override
    {
        return {
            {HelpItem::Kind::bullet, QStringLiteral("Corvane uses the free ViGEmBus driver to create a virtual Xbox "
                                                    "360 controller. Check its status on the Connect page.")},
            {HelpItem::Kind::bullet, QStringLiteral("Open Windows Game Controllers to confirm the controller appears "
                                                    "and responds.")},
            {HelpItem::Kind::panelButtons, {}},
        };
    }

    HelpItems keysHelp(const SetupFacts &) const override
    {
        return {{HelpItem::Kind::bullet, QStringLiteral("If the game runs as administrator, run Corvane as "
                                                        "administrator too, otherwise Windows blocks the keys.")}};
    }

    KeysHint keysHint(const SetupFacts &) const override
    {
        return {QStringLiteral("Keys go to the window in focus. If a game runs as administrator, run Corvane as "
                               "administrator too or Windows will block the keys."),
                true};
    }

    QString liveBanner() const override
    {
        return QStringLiteral("Virtual Xbox 360 controller is live. Open Game Controllers (joy.cpl) to watch it "
                              "respond.");
    }
    QString padsDownBanner() const override
    {
        return QStringLiteral("The virtual controller isn’t active. Fix it on the Connect page first.");
    }
    bool padsDownLeadsToHelp() const override { return false; }
    bool hasGameControllersPanel() const override { return true; }

    QStringList terminalLines(const SetupFacts &facts) const override
    {
        QStringList lines;
        // The Windows outputs also run simulated elsewhere, where there is no such firewall.
        if (!hasWindowsFirewall())
            lines << QStringLiteral("Firewall rule: not checked (no Windows Firewall on this system)");
        else if (facts.firewall == FirewallStatus::ok)
            lines << QStringLiteral("Firewall rule: ok (TCP port %1)").arg(facts.port);
        else
            lines << QStringLiteral("Firewall rule for TCP port %1: missing; run Corvane once as administrator to "
                                    "add it")
                         .arg(facts.port);
        lines << QStringLiteral("Virtual controllers: %1")
                     .arg(facts.padsWork                     ? QStringLiteral("available")
                          : facts.need == SetupNeed::driver ? QStringLiteral("ViGEmBus driver not installed (keyboard "
                                                                             "output only)")
                                                            : QStringLiteral("not available (keyboard output only)"));
        return lines;
    }
};

} // namespace

const SetupAdvice &windowsSetupAdvice()
{
    static const WindowsAdvice advice;
    return advice;
}

} // namespace corvane
