#pragma once

#include "phone_command.h"
#include "ws_client.h"

#include <QObject>
#include <QTimer>
#include <QString>

#include <deque>
#include <iosfwd>
#include <optional>

namespace corvane::phone {

// Runs the command-line phone: keeps a WsClient connected, reports what it is told and
// works through the commands in order. Commands wait for the first connection and its
// player number (or a second without one); after that they run as they come, and
// controller changes made while offline are sent on reconnection.
class PhoneSession : public QObject {
    Q_OBJECT
public:
    PhoneSession(std::ostream &out, std::ostream &err, QObject *parent = nullptr);

    void start(const QString &host, quint16 port);
    void addLine(const QString &line);
    // No more lines will come; the session finishes once the queue is done (unless staying).
    void endOfInput();
    void setStayAfterInput(bool stay) { m_stay = stay; }
    // Lets go of everything and hangs up, whatever is still queued.
    void quit() { _finish(); }

signals:
    // The connection is closed; the program may end.
    void finished();

private:
    void _onClientChanged();
    void _begin();
    void _runQueue();
    void _execute(const PhoneCommand &command);
    void _sendMouse(const MouseDelta &delta);
    void _finish();

    std::ostream &m_out;
    std::ostream &m_err;
    WsClient m_client;
    QTimer m_numberGrace;
    CorvaneState m_state;
    std::deque<QString> m_queue;
    bool m_started = false;
    bool m_holding = false;
    bool m_inputEnded = false;
    bool m_stay = false;
    bool m_finishing = false;
    bool m_shownOnline = false;
    std::optional<int> m_shownNumber;
    bool m_leftDown = false;
    bool m_rightDown = false;
};

} // namespace corvane::phone
