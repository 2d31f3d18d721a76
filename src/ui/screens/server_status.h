#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace corvane {

class PlayersView;
class SetupView;

// What the server card and the Connect page show about the server.
struct ServerStatus {
    QColor color;
    QString label;
    bool pulse = false;

    bool operator==(const ServerStatus &) const = default;
};

ServerStatus serverStatusFor(bool running, int playerCount);
ServerStatus serverStatus(const SetupView &setup, const PlayersView &players);

// Why the server is not running after a start that failed, and what to do: shown until a
// start succeeds.
struct StartProblem {
    quint16 port = 0;
    bool portTaken = false; // another program holds the port: another one may be chosen
    QString brief;          // for the server card: "Port 7777 is in use"
    QString message;        // the reason and the next step
};
std::optional<StartProblem> startProblem(const SetupView &setup);

} // namespace corvane
