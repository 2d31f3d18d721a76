#pragma once

#include <QColor>
#include <QString>

namespace corvane {

class WsServer;

// What the server card and the Connect page show about the server.
struct ServerStatus {
    QColor color;
    QString label;
    bool pulse = false;

    bool operator==(const ServerStatus &) const = default;
};

ServerStatus serverStatusFor(bool running, int playerCount);
ServerStatus serverStatus(const WsServer &server);

} // namespace corvane
