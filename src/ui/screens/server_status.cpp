/*
 * Derives the server's status line and the explanation of a failed start from the state of the two
 * views. Nothing is stored here, so callers ask again after a change. A failed start is looked at
 * first, then the number of phones, then whether the server runs.
 */
#include "server_status.h"

#include "palette.h"
#include "players_view.h"
#include "setup_view.h"

namespace corvane {

// The count outranks the running flag: (false, 1) still reads as one phone connected. Only (true,
// 0) pulses.
ServerStatus serverStatusFor(bool running, int playerCount)
{
    if (playerCount == 1)
        return {palette::success, QStringLiteral("1 phone connected"), false};
    if (playerCount >= 2)
        return {palette::success, QString::number(playerCount) + QStringLiteral(" phones connected"), false};
    if (running)
        return {palette::warning, QStringLiteral("Waiting for phone"), true};
    return {palette::textFaint, QStringLiteral("Server stopped"), false};
}

ServerStatus serverStatus(const SetupView &setup, const PlayersView &players)
{
    if (!setup.running() && startProblem(setup))
        return {palette::danger, QStringLiteral("Couldn’t start"), false};
    return serverStatusFor(setup.running(), static_cast<int>(players.list().size()));
}

std::optional<StartProblem> startProblem(const SetupView &setup)
{
    // A running server hides an error left from an earlier start. Past this check the error text
    // has at least one character, which why[0] below relies on.
    if (setup.running() || setup.startError().isEmpty())
        return std::nullopt;
    StartProblem problem;
    problem.port = setup.requestedPort();
    problem.portTaken = setup.startPortTaken();
    const QString number = QString::number(problem.port);
    if (problem.portTaken) {
        problem.brief = QStringLiteral("Port %1 is in use").arg(number);
        problem.message =
            QStringLiteral("Port %1 is in use by another program — close it, or use another port.").arg(number);
    } else {
        QString why = setup.startError();
        why[0] = why[0].toUpper();
        problem.brief = QStringLiteral("Port %1 can’t be opened").arg(number);
        problem.message = why + QStringLiteral(". Try again, or use another port.");
    }
    return problem;
}

} // namespace corvane
