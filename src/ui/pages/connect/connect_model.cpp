/*
 * Turns facts about the server, the driver installation and the output mode into the texts, states
 * and actions that the page draws. The functions keep no state and touch no widgets: the same
 * input gives the same rows, so the page can call them again after a change. systemChecks() joins
 * four row functions, which read one CheckInputs and don't depend on each other's results.
 */
#include "connect_model.h"

#include "palette.h"
#include "phone_limits.h"

namespace corvane {

CheckBadge checkBadge(Check state)
{
    switch (state) {
    case Check::ok: return {palette::success, QStringLiteral("Ready")};
    case Check::warn: return {palette::warning, QStringLiteral("Action needed")};
    case Check::error: return {palette::dangerText, QStringLiteral("Error")};
    case Check::off: return {palette::textFaint, QStringLiteral("Off")};
    case Check::info: return {palette::textMuted, QStringLiteral("Info")}; // not a link: no accent
    }
    // Reached by a value without a case above: a faint colour and no label.
    return {palette::textFaint, QString()};
}

static CheckRowState serverRow(const CheckInputs &in)
{
    const QString title = QStringLiteral("Connection server");
    if (in.setup.running)
        return {CheckRow::server, title, Check::ok,
                QStringLiteral("Listening for your phone on port %1").arg(in.setup.port), CheckAction::none};
    return {CheckRow::server, title, Check::warn,
            QStringLiteral("Stopped — your phone can’t connect"), CheckAction::startServer};
}

// The order of the tests matters: a stopped server gives a neutral "off" before padsWork is looked
// at, so advice about the driver is asked for only while the server runs.
static CheckRowState controllerRow(const CheckInputs &in)
{
    const QString title = QStringLiteral("Virtual Xbox controller");
    if (!in.setup.running)
        return {CheckRow::controller, title, Check::off, QStringLiteral("Starts with the server"),
                CheckAction::none};
    if (in.setup.padsWork)
        return {CheckRow::controller, title, Check::ok,
                QStringLiteral("Games see a standard Xbox 360 controller"), CheckAction::none};
    CheckAdvice advice = setupAdvice(in.setup).padsProblem(in.setup);
    // A running installation replaces just the offer to install, so the row can't start a second
    // one. Other advice keeps its own action.
    if (in.installingDriver && advice.action == CheckAction::installDriver)
        advice.action = CheckAction::installing;
    return {CheckRow::controller, title, advice.state, advice.detail, advice.action};
}

static CheckRowState firewallRow(const CheckInputs &in)
{
    const SetupAdvice &advice = setupAdvice(in.setup);
    const CheckAdvice check = advice.firewallCheck(in.setup);
    return {CheckRow::firewall, advice.firewallTitle(), check.state, check.detail, check.action};
}

static CheckRowState outputRow(const CheckInputs &in)
{
    // Said as it is: without a working virtual controller the controller part goes nowhere.
    const bool padsDown = in.setup.running && !in.setup.padsWork;
    // Keyboard mode passes both of these tests even when the pads are down, as it doesn't need
    // them, and gets the plain information row below.
    if (padsDown && in.mode == OutputMode::controller)
        return {CheckRow::output, QStringLiteral("Output"), Check::warn,
                QStringLiteral("Nothing reaches games yet: the virtual controller isn’t available — fix it above, "
                               "or send keyboard keys instead"),
                CheckAction::changeOutput};
    if (padsDown && in.mode == OutputMode::both)
        return {CheckRow::output, QStringLiteral("Output"), Check::warn,
                QStringLiteral("Only keyboard keys reach games: the virtual controller isn’t available"),
                CheckAction::changeOutput};
    QString detail;
    switch (in.mode) {
    case OutputMode::controller: detail = QStringLiteral("Input is sent as an Xbox 360 controller"); break;
    case OutputMode::keyboard: detail = QStringLiteral("Input is sent as keyboard keys"); break;
    case OutputMode::both:
        detail = QStringLiteral("Input is sent as an Xbox controller and keyboard keys");
        break;
    }
    return {CheckRow::output, QStringLiteral("Output"), Check::info, detail,
            CheckAction::changeOutput};
}

std::array<CheckRowState, 4> systemChecks(const CheckInputs &in)
{
    // The order is part of the contract: the page puts row i into its widget i and finds the
    // controller's row by the value of CheckRow::controller, so this list and the enum must change
    // together.
    return {serverRow(in), controllerRow(in), firewallRow(in), outputRow(in)};
}

QString pairingText(const QString &ip, quint16 port)
{
    // QString::number writes plain digits without group separators, so port 7777 ends the text as
    // ":7777".
    return ip + QLatin1Char(':') + QString::number(port);
}

QString pairingHeadline(int players)
{
    if (players <= 0)
        return QStringLiteral("Waiting for your phone…");
    if (players == 1)
        return QStringLiteral("Phone connected — you’re ready to play");
    return QString::number(players) + QStringLiteral(" phones connected — ready to play");
}

QString pairingHint(int players)
{
    if (players <= 0)
        return QStringLiteral("The phone connects automatically as soon as it scans the code. "
                              "Up to %1 phones can play at once.")
            .arg(maxPlayers);
    // Zero or fewer was dealt with above, so this covers 1 up to maxPlayers - 1; a count at the
    // limit or over it gets the last text.
    if (players < maxPlayers)
        return QStringLiteral("Friends can join too: up to %1 phones, each its own controller.").arg(maxPlayers);
    return QStringLiteral("All %1 player slots are in use.").arg(maxPlayers);
}

QString playersCaption(int players)
{
    // The first arg() fills %1 and the second %2; both are numbers, so the first can't bring in a
    // new marker.
    return QStringLiteral("PLAYERS  %1/%2").arg(players).arg(maxPlayers);
}

// The number is used just for a phone with a pad; without one, the note for the given output
// system takes its place.
QString playerDetail(const QString &address, int number, bool hasPad, OutputSystem system)
{
    QString text = QStringLiteral("Phone ") + address;
    if (hasPad)
        text += QStringLiteral(" · Xbox controller ") + QString::number(number);
    else
        text += QStringLiteral(" · ") + setupAdvice(system).noPadNote();
    return text;
}

} // namespace corvane
