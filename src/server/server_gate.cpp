#include "server_gate.h"

#include "http_head.h"
#include "player_roster.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace corvane {

namespace {
// The close code a surplus phone gets when handshakes raced past the player limit.
constexpr auto closeCodeTryAgainLater = static_cast<QWebSocketProtocol::CloseCode>(1013);
const QString headTimeoutName = QStringLiteral("requestHeadTimeout");
// Room for the largest frame a phone may send (64 KiB) and its header, and no more.
constexpr qint64 phoneReadBuffer = 128 * 1024;
} // namespace

ServerGate::ServerGate(Timings timings, RoomCheck hasRoom, OtherRequest otherRequest, QObject *parent)
    : QObject(parent),
      m_timings(timings),
      m_hasRoom(std::move(hasRoom)),
      m_otherRequest(std::move(otherRequest)),
      m_handshaker(new QWebSocketServer(QStringLiteral("Corvane Server"), QWebSocketServer::NonSecureMode, this))
{

    m_handshaker->setMaxPendingConnections(PlayerRoster::maxPlayers * 2);
    m_handshaker->setHandshakeTimeout(m_timings.requestHead);
    connect(m_handshaker, &QWebSocketServer::newConnection, this, &ServerGate::onHandshakeDone);
}

ServerGate::~ServerGate()
{
    close();
    // WebSockets before the TCP sockets they were made from (both are children here).
    qDeleteAll(findChildren<QWebSocket *>(Qt::FindDirectChildrenOnly));
}

bool ServerGate::listen(quint16 port, QString *error)
{
    auto *listener = new QTcpServer(this);
    if (!listener->listen(QHostAddress::AnyIPv4, port)) {
        const QString number = QString::number(port);
        if (error)
            *error = listener->serverError() == QAbstractSocket::AddressInUseError
                         ? QStringLiteral("port %1 is already in use").arg(number)
                         : QStringLiteral("port %1 could not be opened: %2").arg(number, listener->errorString());
        delete listener;
        return false;
    }
    m_listener = listener;
    connect(listener, &QTcpServer::newConnection, this, &ServerGate::onIncoming);
    connect(listener, &QTcpServer::acceptError, this, &ServerGate::onAcceptError);
    return true;
}

quint16 ServerGate::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void ServerGate::close()
{
    if (m_listener) {
        m_listener->close();
        delete m_listener;
        m_listener = nullptr;
    }
    for (const QPointer<QTcpSocket> &socket : std::exchange(m_unsettled, {}))
        if (socket) {
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
}

void ServerGate::onIncoming()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A second net under the pings for phones that vanish from the network.
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        // The head must fit in this; a longer one is refused without buffering more.
        socket->setReadBufferSize(maxRequestHead + 1);
        m_unsettled.emplace_back(socket);
        auto *timeout = new QTimer(socket);
        timeout->setObjectName(headTimeoutName);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [this, socket] { dropUnsettled(socket); });
        timeout->start(m_timings.requestHead);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropUnsettled(socket); });
        if (socket->bytesAvailable() > 0)
            readHead(socket);
    }
}

// accept failed, typically because the process has no descriptor left. Retrying at once
// would fail again at once, spinning a core; phones already playing are not affected.
void ServerGate::onAcceptError()
{
    if (!m_listener)
        return;
    m_listener->pauseAccepting();
    QTimer::singleShot(m_timings.acceptPause, m_listener, [listener = m_listener] { listener->resumeAccepting(); });
}

void ServerGate::forgetUnsettled(QTcpSocket *socket)
{
    std::erase_if(m_unsettled, [socket](const QPointer<QTcpSocket> &s) { return !s || s == socket; });
}

void ServerGate::dropUnsettled(QTcpSocket *socket)
{
    forgetUnsettled(socket);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ServerGate::refuse(QTcpSocket *socket, int status) { answer(socket, emptyResponse(status)); }

void ServerGate::answer(QTcpSocket *socket, const QByteArray &response)
{
    forgetUnsettled(socket);
    socket->disconnect(this);
    delete socket->findChild<QTimer *>(headTimeoutName);
    // Read what was sent, so closing does not reset the connection before the
    // client has read the answer.
    socket->readAll();
    socket->write(response);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->readAll(); });
    QTimer::singleShot(m_timings.requestHead, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    socket->disconnectFromHost();
}

void ServerGate::answerOtherRequest(QTcpSocket *socket, const QByteArray &received)
{
    // Only the head is looked at; a body (none is expected) is read and dropped.
    const QByteArray head = received.left(received.indexOf("\r\n\r\n") + 4);
    if (m_otherRequest) {
        if (std::optional<QByteArray> response = m_otherRequest(head)) {
            answer(socket, *response);
            return;
        }
    }
    refuse(socket, 400);
}

// _handleRequest: the 400 and 503 answers come before any handshake.
void ServerGate::readHead(QTcpSocket *socket)
{
    const QByteArray received = socket->peek(maxRequestHead + 1);
    switch (classifyRequestHead(received)) {
    case RequestHead::incomplete:
        return;
    case RequestHead::tooLarge:
    case RequestHead::malformed:
    case RequestHead::badUpgrade:
        refuse(socket, 400);
        return;
    case RequestHead::notUpgrade:
        answerOtherRequest(socket, received);
        return;
    case RequestHead::upgrade:
        break;
    }
    if (!m_hasRoom()) {
        refuse(socket, 503);
        return;
    }
    forgetUnsettled(socket);
    socket->disconnect(this);
    delete socket->findChild<QTimer *>(headTimeoutName);
    // A bounded read buffer: one phone's flood is taken in slices, turn by turn with the
    // others, and pushes back on the sender instead of piling up here.
    socket->setReadBufferSize(phoneReadBuffer);
    m_handshaker->handleConnection(socket);
}

void ServerGate::onHandshakeDone()
{
    while (m_handshaker->hasPendingConnections()) {
        QWebSocket *socket = m_handshaker->nextPendingConnection();
        socket->setParent(this);
        if (!m_listener || !m_hasRoom()) {
            // Handshakes raced past the limit (or the server is stopping): the
            // player list never grows beyond four.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(closeCodeTryAgainLater, QStringLiteral("server full"));
            QTimer::singleShot(m_timings.closeWait, socket, [socket] {
                socket->abort();
                socket->deleteLater();
            });
            continue;
        }
        emit admitted(socket);
    }
}

} // namespace corvane
