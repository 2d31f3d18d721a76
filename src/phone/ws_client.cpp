/*
 * Keeps a WebSocket to the server alive with two single-shot timers and the socket's own signals.
 * An attempt starts in _doConnect and ends in _onConnected or, after an error, a close or a
 * timeout, in _onAttemptFailed, which arms the next try; an established connection that is lost
 * comes back the same way through _onDisconnected. Apart from the destructor, letting go of a
 * socket goes through _closeChannel, which detaches it from this object first, so an old socket
 * cannot disturb its successor.
 */
#include "ws_client.h"

#include "wire_messages.h"

#include <QWebSocket>

namespace corvane {

namespace {
// How long a polite close may take before the connection is simply dropped.
constexpr std::chrono::milliseconds closeLimit{2000};
} // namespace

WsClient::WsClient(QObject *parent, std::chrono::milliseconds handshakeLimit,
                   std::chrono::milliseconds reconnectDelay)
    : QObject(parent)
{
    // Precise timers: a coarse one may fire a little early, and the 3 and 5 seconds
    // are what the server side expects of a phone.
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setTimerType(Qt::PreciseTimer);
    m_reconnectTimer.setInterval(reconnectDelay);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_wantConnected && !m_online)
            _doConnect();
    });

    m_handshakeTimer.setSingleShot(true);
    m_handshakeTimer.setTimerType(Qt::PreciseTimer);
    // With the defaults, a silent server costs 5 seconds until the attempt is given up and 3 more
    // before the next, so attempts start at about 0, 8 and 16 seconds.
    m_handshakeTimer.setInterval(handshakeLimit);
    connect(&m_handshakeTimer, &QTimer::timeout, this, &WsClient::_onAttemptFailed);
}

WsClient::~WsClient()
{
    m_wantConnected = false;
    if (m_channel) {
        // Detached first: deleting an open socket can emit disconnected, which would run handlers
        // on an object already being destroyed.
        m_channel->disconnect(this);
        delete m_channel.data();
    }
}

QUrl WsClient::url() const
{
    return QUrl(QStringLiteral("ws://") + m_host + QLatin1Char(':') + QString::number(m_port));
}

void WsClient::connectTo(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
    m_wantConnected = true;
    _goOffline();
    _doConnect();
}

void WsClient::disconnectFromServer()
{
    m_wantConnected = false;
    m_reconnectTimer.stop();
    m_handshakeTimer.stop();
    QWebSocket *closing = m_channel;
    const bool polite = closing && closing->state() == QAbstractSocket::ConnectedState;
    _closeChannel(polite);
    // Connected only now, because _closeChannel cuts the socket's connections to this object. The
    // pointer still holds, since the socket is deleted later, from the event loop. The other
    // branch is queued so that closed() does not arrive from inside this call.
    if (polite)
        connect(closing, &QObject::destroyed, this, &WsClient::closed);
    else
        QMetaObject::invokeMethod(this, &WsClient::closed, Qt::QueuedConnection);
    _goOffline();
}

void WsClient::sendMouse(const MouseDelta &delta)
{
    sendText(QString::fromStdString(delta.toJson()));
}

void WsClient::sendState(const CorvaneState &state)
{
    sendText(QString::fromStdString(state.toJson()));
}

void WsClient::sendText(const QString &text)
{
    if (!m_online || !m_channel)
        return;
    // A send that takes no bytes counts as a lost connection, without waiting for the socket's own
    // signal.
    if (m_channel->sendTextMessage(text) <= 0)
        _onDisconnected();
}

void WsClient::_doConnect()
{
    m_reconnectTimer.stop();
    _closeChannel(true);

    auto *channel = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_channel = channel;
    // Both may arrive for one failure; the first one forgets the channel and with it
    // these connections.
    const auto ended = [this] {
        if (m_online)
            _onDisconnected();
        else
            _onAttemptFailed();
    };
    connect(channel, &QWebSocket::connected, this, &WsClient::_onConnected);
    connect(channel, &QWebSocket::disconnected, this, ended);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    connect(channel, &QWebSocket::errorOccurred, this, ended);
#else
    connect(channel, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, ended);
#endif
    connect(channel, &QWebSocket::textMessageReceived, this, &WsClient::_onMessage);
    // Started after _closeChannel, which stops this timer, and before open(), so that the limit
    // covers the whole attempt.
    m_handshakeTimer.start();
    channel->open(url());
}

void WsClient::_onConnected()
{
    m_handshakeTimer.stop();
    m_online = true;
    emit changed();
}

// A refused connection, a failed handshake or one that took too long.
void WsClient::_onAttemptFailed()
{
    m_handshakeTimer.stop();
    m_online = false;
    _closeChannel(false);
    _scheduleReconnect();
}

void WsClient::_scheduleReconnect()
{
    if (!m_wantConnected)
        return;
    m_reconnectTimer.start();
}

void WsClient::_onDisconnected()
{
    _closeChannel(false);
    // Cleared before changed() goes out, so that listeners find neither a number nor an online
    // state left over.
    m_number.reset();
    if (m_online) {
        m_online = false;
        emit changed();
    }
    _stopRumble();
    _scheduleReconnect();
}

// Without a connection nobody would ever tell the phone to stop.
void WsClient::_stopRumble()
{
    if (m_rumble.stopped())
        return;
    m_rumble = {};
    emit rumbled(m_rumble);
}

void WsClient::_closeChannel(bool polite)
{
    m_handshakeTimer.stop();
    QWebSocket *channel = m_channel;
    if (!channel)
        return;
    // Forgotten and detached before closing, because abort() and close() can emit disconnected at
    // once and would re-enter the handlers.
    m_channel.clear();
    channel->disconnect(this);
    if (polite && channel->state() == QAbstractSocket::ConnectedState) {
        // Let the close frame and anything still buffered go out before the socket goes.
        connect(channel, &QWebSocket::disconnected, channel, &QObject::deleteLater);
        // The socket is the timer's context, so the timer lapses if the socket is deleted within
        // the limit.
        QTimer::singleShot(closeLimit, channel, [channel] {
            channel->abort();
            channel->deleteLater();
        });
        channel->close();
    } else {
        channel->abort();
        channel->deleteLater();
    }
}

void WsClient::_onMessage(const QString &frame)
{
    const std::string text = frame.toStdString();
    // A frame is tried as a rumble first, then as a player number; one that is neither is dropped.
    if (const auto rumble = parseRumble(text)) {
        m_rumble = *rumble;
        emit rumbled(m_rumble);
        return;
    }
    const auto number = parsePlayerNumber(text);
    if (!number)
        return;
    m_number = number;
    emit changed();
}

void WsClient::_goOffline()
{
    _closeChannel(true);
    // Taken before the fields are reset, so that changed() is emitted only if there was something
    // to lose.
    const bool wasShown = m_online || m_number;
    m_online = false;
    m_number.reset();
    if (wasShown)
        emit changed();
    _stopRumble();
}

} // namespace corvane
