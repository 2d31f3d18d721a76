#include "server_status.h"

#include "palette.h"
#include "ws_server.h"

namespace corvane {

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

ServerStatus serverStatus(const WsServer &server)
{
    if (!server.running() && startProblem(server))
        return {palette::danger, QStringLiteral("Couldn’t start"), false};
    return serverStatusFor(server.running(), static_cast<int>(server.players().size()));
}

std::optional<StartProblem> startProblem(const WsServer &server)
{
    if (server.running() || server.startError().isEmpty())
        return std::nullopt;
    StartProblem problem;
    problem.port = server.requestedPort();
    problem.portTaken = server.startPortTaken();
    const QString number = QString::number(problem.port);
    if (problem.portTaken) {
        problem.brief = QStringLiteral("Port %1 is in use").arg(number);
        problem.message =
            QStringLiteral("Port %1 is in use by another program — close it, or use another port.").arg(number);
    } else {
        QString why = server.startError();
        why[0] = why[0].toUpper();
        problem.brief = QStringLiteral("Port %1 can’t be opened").arg(number);
        problem.message = why + QStringLiteral(". Try again, or use another port.");
    }
    return problem;
}

} // namespace corvane
