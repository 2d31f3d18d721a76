#include "server_gate.h"

#include "http_head.h"
#include "ws_connection.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace corvane {

namespace {
const QString headTimeoutName = QStringLiteral("requestHeadTimeout");
// Room for the largest frame a phone may send (64 KiB) and its header, and no more.
constexpr qint64 phoneReadBuffer = 128 * 1024;
// A phone's message is one small frame; a message in more fragments than this is a
// flood, and so is one larger than 64 KiB.
constexpr ws::FrameLimits phoneFrames{64 * 1024, 8};
} // namespace

ServerGate::ServerGate(Timings timings, RoomCheck hasRoom, OtherRequest otherRequest, QObject *parent)
    : QObject(parent),
      m_timings(timings),
      m_hasRoom(std::move(hasRoom)),
      m_otherRequest(std::move(otherRequest))
{
}

ServerGate::~ServerGate()
{
    close();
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
    listener->pauseAccepting();
    m_listener = listener;
    m_accepting = false;
    connect(listener, &QTcpServer::newConnection, this, &ServerGate::onIncoming);
    connect(listener, &QTcpServer::acceptError, this, &ServerGate::onAcceptError);
    return true;
}

void ServerGate::startAccepting()
{
    if (!m_listener || m_accepting)
        return;
    m_accepting = true;
    m_listener->resumeAccepting();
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
    m_accepting = false;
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
    QTimer::singleShot(m_timings.acceptPause, m_listener, [this, listener = m_listener] {
        if (m_accepting)
            listener->resumeAccepting();
    });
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
        emit refusedForRoom();
        return;
    }
    forgetUnsettled(socket);
    socket->disconnect(this);
    delete socket->findChild<QTimer *>(headTimeoutName);
    // The head is answered here and now; what the phone sent after it is its first frames.
    const QByteArray head = socket->read(received.indexOf("\r\n\r\n") + 4);
    socket->write(handshakeAnswer(head));
    // A bounded read buffer: one phone's flood is taken in slices, turn by turn with the
    // others, and pushes back on the sender instead of piling up here.
    socket->setReadBufferSize(phoneReadBuffer);
    emit admitted(new WsConnection(socket, phoneFrames, m_timings.closeWait, this));
}

} // namespace corvane
