#pragma once
// Test helpers shared by the phone tests.
#include "wire_messages.h"

#include <QHostAddress>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace corvane {

// Readable failure messages for the protocol records.
inline void PrintTo(const MouseDelta &delta, std::ostream *out) { *out << delta.toJson(); }
inline void PrintTo(const CorvaneState &state, std::ostream *out) { *out << state.toJson(); }

} // namespace corvane

namespace corvane::test {

// Handles events between checks of the condition, so sockets and timers on this thread go on
// working; false means the limit passed first.
inline bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
{
    return QTest::qWaitFor(condition, int(limit.count()));
}

// A stand-in for the connection server: numbers phones from 1 like the real one.
class NumberingServer {
public:
    bool start(quint16 port = 0)
    {
        m_server = std::make_unique<QWebSocketServer>(QStringLiteral("test"), QWebSocketServer::NonSecureMode);
        if (!m_server->listen(QHostAddress::LocalHost, port))
            return false;
        QObject::connect(m_server.get(), &QWebSocketServer::newConnection, m_server.get(), [this] {
            while (QWebSocket *socket = m_server->nextPendingConnection()) {
                m_sockets.push_back(socket);
                // The socket is already in the list, so the first phone gets 1.
                socket->sendTextMessage(QString::fromStdString(playerNumberMessage(int(m_sockets.size()))));
                for (const QString &text : greeting)
                    socket->sendTextMessage(text);
                QObject::connect(socket, &QWebSocket::textMessageReceived, socket,
                                 [this](const QString &text) { received.push_back(text); });
            }
        });
        return true;
    }
    void stop()
    {
        for (QWebSocket *socket : m_sockets)
            socket->abort();
        // The sockets are children of the server, so the pointers must go before it does.
        m_sockets.clear();
        m_server.reset();
    }
    quint16 port() const { return m_server->serverPort(); }
    void sendToAll(const QString &text)
    {
        for (QWebSocket *socket : m_sockets)
            socket->sendTextMessage(text);
    }
    std::vector<QString> received;
    std::vector<QString> greeting; // sent to each phone after its number

private:
    std::unique_ptr<QWebSocketServer> m_server;
    std::vector<QWebSocket *> m_sockets;
};

} // namespace corvane::test
