/*
 * Turns the server's running flag and player count into the colour, text and flag of a status.
 */
#include "server_status.h"

#include "palette.h"
#include "ws_server.h"

namespace corvane {

ServerStatus serverStatusFor(bool running, int playerCount)
{
    // The count is checked before running, so one player gives the connected text even when
    // running is false.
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
    return serverStatusFor(server.running(), static_cast<int>(server.players().size()));
}

} // namespace corvane
