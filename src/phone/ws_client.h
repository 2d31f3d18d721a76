#pragma once

#include "corvane_state.h"
#include "phone_port.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <optional>

class QWebSocket;

namespace corvane {

// A phone's connection to the server: keeps reconnecting while wanted and learns the
// player number the server tells it. Emits changed() when online or number change, and
// rumbled() when the server tells it a game's rumble (a stop too, and when the
// connection is lost while it rumbled).
class WsClient : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultHandshakeLimit{5000};
    static constexpr std::chrono::milliseconds defaultReconnectDelay{3000};

    explicit WsClient(QObject *parent = nullptr,
                      std::chrono::milliseconds handshakeLimit = defaultHandshakeLimit,
                      std::chrono::milliseconds reconnectDelay = defaultReconnectDelay);
    ~WsClient() override;

    // Starts connecting to ws://host:port and keeps reconnecting until disconnectFromServer().
    void connectTo(const QString &host, quint16 port);
    // Stops reconnecting and closes the connection politely; closed() follows once the
    // connection is gone.
    void disconnectFromServer();

    bool online() const { return m_online; }
    std::optional<int> number() const { return m_number; }
    // The rumble the server last told this phone; a stop while not connected.
    const Rumble &rumble() const { return m_rumble; }
    const QString &host() const { return m_host; }
    quint16 port() const { return m_port; }
    bool wantConnected() const { return m_wantConnected; }
    QUrl url() const;

    // Each sends one text frame while online; otherwise nothing happens.
    void sendMouse(const MouseDelta &delta);
    void sendState(const CorvaneState &state);
    void sendText(const QString &text);

signals:
    void changed();
    // A connection closed by disconnectFromServer() has finished closing.
    void closed();
    void rumbled(const corvane::Rumble &rumble);

private:
    void _doConnect();
    void _onConnected();
    void _onAttemptFailed();
    void _scheduleReconnect();
    void _onDisconnected();
    void _closeChannel(bool polite);
    void _onMessage(const QString &frame);
    void _goOffline();
    void _stopRumble();

    QPointer<QWebSocket> m_channel;
    bool m_online = false;
    QTimer m_reconnectTimer;
    QTimer m_handshakeTimer;
    QString m_host;
    quint16 m_port = phonePort;
    bool m_wantConnected = false;
    std::optional<int> m_number;
    Rumble m_rumble;
};

} // namespace corvane
