#include "server_gate.h"

#include "http_head.h"
#include "server_platform.h"
#include "ws_connection.h"

#include <QNetworkInterface>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {
// Room for the largest frame a phone may send (64 KiB) and its header, and no more.
constexpr qint64 phoneReadBuffer = 128 * 1024;
// A phone's message is one small frame; a message in more fragments than this is a
// flood, and so is one larger than 64 KiB.
constexpr ws::FrameLimits phoneFrames{64 * 1024, 8};
// Connections the system may hold for us before we accept them: a burst of connections
// that send nothing must not leave a phone's connection waiting outside.
constexpr int listenBacklog = 1024;
// A TLS connection starts with a handshake record.
constexpr char tlsHandshakeRecord = 0x16;

// Hands out sockets that can turn to TLS once the first byte says so; until then (and for
// plain HTTP for good) they pass bytes through as they are.
// Without a secure lane, plain sockets as ever.
class LaneListener : public QTcpServer {
public:
    LaneListener(const std::optional<QSslConfiguration> &secure, QObject *parent) : QTcpServer(parent), m_secure(secure) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = m_secure ? new QSslSocket(this) : new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }

private:
    const std::optional<QSslConfiguration> &m_secure;
};
} // namespace

struct ServerGate::Unsettled {
    enum class Lane { undecided, plain, secure };
    QTcpSocket *socket = nullptr;
    Lane lane = Lane::undecided;
    QString address;
    QHostAddress peer;
    HeadScanner scanner;
    QTimer *timeout = nullptr;
};

ServerGate::ServerGate(Timings timings, RoomCheck hasRoom, OtherRequest otherRequest, QObject *parent)
    : QObject(parent),
      m_timings(timings),
      m_hasRoom(std::move(hasRoom)),
      m_otherRequest(std::move(otherRequest))
{
    // The rest of the descriptors stay for phones, pages and the program itself. Bounds
    // near what an attacker holds keep reopened connections churning through accept,
    // which delays a phone behind them; so they are as large as the descriptors allow.
    if (m_timings.maxUnsettled <= 0)
        m_timings.maxUnsettled = std::clamp(descriptorLimit() / 4, 64, 8192);
    if (m_timings.maxUnsettledPerAddress <= 0)
        m_timings.maxUnsettledPerAddress = std::max(16, m_timings.maxUnsettled / 4);
}

ServerGate::~ServerGate()
{
    close();
}

bool ServerGate::listen(quint16 port, QString *error)
{
    auto *listener = new LaneListener(m_secure, this);
    listener->setListenBacklogSize(listenBacklog);
    m_lastListenInUse = false;
    if (!listener->listen(QHostAddress::AnyIPv4, port)) {
        const QString number = QString::number(port);
        m_lastListenInUse = listener->serverError() == QAbstractSocket::AddressInUseError;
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
    connect(listener, &QTcpServer::newConnection, this, &ServerGate::_onIncoming);
    connect(listener, &QTcpServer::acceptError, this, &ServerGate::_onAcceptError);
    return true;
}

void ServerGate::startAccepting()
{
    if (!m_listener || m_accepting)
        return;
    m_accepting = true;
    m_listener->resumeAccepting();
}

bool ServerGate::tlsAvailable()
{
    static const bool available = QSslSocket::supportsSsl();
    return available;
}

void ServerGate::setSecureLane(const QSslConfiguration &configuration)
{
    if (configuration.localCertificate().isNull() || configuration.privateKey().isNull() || !tlsAvailable())
        m_secure.reset();
    else
        m_secure = configuration;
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
    for (const Unsettled &entry : std::exchange(m_unsettled, {})) {
        entry.socket->disconnect(this);
        entry.socket->abort();
        entry.socket->deleteLater();
    }
    m_bySocket.clear();
    m_perAddress.clear();
}

void ServerGate::_makeRoomFor(const QString &address)
{
    // An address over its share gives up its oldest connection: the newest is the one
    // that may be a phone (behind the same router as the one that floods, or the same
    // phone trying again). When all are taken, the oldest of the address that holds most
    // goes, so a phone from anywhere else always finds room.
    QString from;
    const auto held = m_perAddress.find(address);
    if (held != m_perAddress.end() && held->second >= m_timings.maxUnsettledPerAddress)
        from = address;
    else if (int(m_unsettled.size()) >= m_timings.maxUnsettled)
        from = std::max_element(m_perAddress.begin(), m_perAddress.end(),
                                [](const auto &a, const auto &b) { return a.second < b.second; })
                   ->first;
    else
        return;
    const auto oldest = std::find_if(m_unsettled.begin(), m_unsettled.end(),
                                     [&](const Unsettled &entry) { return entry.address == from; });
    if (oldest != m_unsettled.end())
        _dropUnsettled(oldest->socket);
}

void ServerGate::_onIncoming()
{
    while (m_listener && m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        const QHostAddress peer = socket->peerAddress();
        const QString address = peer.toString();
        _makeRoomFor(address);
        socket->setParent(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // A second net under the pings for phones that vanish from the network.
        socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        // The head must fit in this; a longer one is refused without buffering more.
        socket->setReadBufferSize(maxRequestHead + 1);
        Unsettled &entry = m_unsettled.emplace_back();
        entry.socket = socket;
        entry.address = address;
        entry.peer = peer;
        entry.timeout = new QTimer(socket);
        entry.timeout->setSingleShot(true);
        m_bySocket.emplace(socket, std::prev(m_unsettled.end()));
        ++m_perAddress[address];
        connect(entry.timeout, &QTimer::timeout, socket, [this, socket] { _dropUnsettled(socket); });
        entry.timeout->start(m_timings.requestHead);
        // The entry stays where it is until _release(), which cuts these connections.
        connect(socket, &QTcpSocket::readyRead, this, [this, e = &entry] { _readHead(*e); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { _dropUnsettled(socket); });
        if (socket->bytesAvailable() > 0)
            _readHead(entry);
    }
}

// accept failed, typically because the process has no descriptor left. Retrying at once
// would fail again at once, spinning a core; phones already playing are not affected.
void ServerGate::_onAcceptError()
{
    if (!m_listener)
        return;
    m_listener->pauseAccepting();
    QTimer::singleShot(m_timings.acceptPause, m_listener, [this, listener = m_listener] {
        if (m_accepting)
            listener->resumeAccepting();
    });
}

void ServerGate::_release(QTcpSocket *socket)
{
    const auto found = m_bySocket.find(socket);
    if (found == m_bySocket.end())
        return;
    const auto entry = found->second;
    m_bySocket.erase(found);
    if (const auto held = m_perAddress.find(entry->address); held != m_perAddress.end() && --held->second <= 0)
        m_perAddress.erase(held);
    // Possibly from inside its own timeout.
    entry->timeout->stop();
    entry->timeout->deleteLater();
    m_unsettled.erase(entry);
    socket->disconnect(this);
}

void ServerGate::_dropUnsettled(QTcpSocket *socket)
{
    _release(socket);
    socket->abort();
    socket->deleteLater();
}

void ServerGate::_refuse(QTcpSocket *socket, int status) { _answer(socket, emptyResponse(status)); }

void ServerGate::_answer(QTcpSocket *socket, const QByteArray &response)
{
    _release(socket);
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

bool ServerGate::_isOwnAddress(const QTcpSocket &socket, const QHostAddress &address) const
{
    return address.isEqual(socket.localAddress(), QHostAddress::TolerantConversion)
           || QNetworkInterface::allAddresses().contains(address);
}

bool ServerGate::_chooseLane(Unsettled &entry)
{
    char first = 0;
    if (entry.socket->peek(&first, 1) != 1)
        return false;
    auto *tls = qobject_cast<QSslSocket *>(entry.socket);
    if (first != tlsHandshakeRecord || !tls) {
        entry.lane = Unsettled::Lane::plain;
        return true;
    }
    if (!m_secure || (m_handshakeCheck && !m_handshakeCheck(entry.peer))) {
        _dropUnsettled(entry.socket); // no identity to answer with, or no attempt left
        return false;
    }
    // The handshake, like the head after it, must be done before the head's time is up;
    // the connection counts as unsettled all along.
    entry.lane = Unsettled::Lane::secure;
    tls->setSslConfiguration(*m_secure);
    connect(tls, &QSslSocket::errorOccurred, this, [this, tls] { _dropUnsettled(tls); });
    tls->startServerEncryption();
    return false; // what comes next is read once decrypted
}

// _handleRequest: every refusal comes before any handshake.
void ServerGate::_readHead(Unsettled &entry)
{
    QTcpSocket *socket = entry.socket;
    if (entry.lane == Unsettled::Lane::undecided && !_chooseLane(entry))
        return;
    const bool secure = entry.lane == Unsettled::Lane::secure;
    switch (entry.scanner.feed(socket->read(entry.scanner.room()))) {
    case HeadScanner::State::incomplete:
        return;
    case HeadScanner::State::malformed:
    case HeadScanner::State::tooLarge:
        _refuse(socket, 400);
        return;
    case HeadScanner::State::complete:
        break;
    }
    const QByteArray head = entry.scanner.head();
    const HeadVerdict verdict =
        vetRequestHead(head, [this, socket](const QHostAddress &address) { return _isOwnAddress(*socket, address); },
                       socket->localPort(), secure);
    switch (verdict.kind) {
    case HeadVerdict::Kind::refuse:
        _refuse(socket, verdict.status);
        return;
    case HeadVerdict::Kind::request:
        if (m_otherRequest)
            if (std::optional<QByteArray> response = m_otherRequest(head, verdict.authority, secure)) {
                _answer(socket, *response);
                return;
            }
        _refuse(socket, 400);
        return;
    case HeadVerdict::Kind::upgrade:
        break;
    }
    const QHostAddress peer = entry.peer;
    if (const int status = m_hasRoom({peer, verdict.origin, secure})) {
        _refuse(socket, status);
        if (status == 503)
            emit refusedForRoom();
        return;
    }
    // What the phone sent after its head are its first frames.
    const QByteArray rest = entry.scanner.rest();
    _release(socket); // entry is gone from here on
    socket->write(handshakeAnswer(head));
    // A bounded read buffer: one phone's flood is taken in slices, turn by turn with the
    // others, and pushes back on the sender instead of piling up here.
    socket->setReadBufferSize(phoneReadBuffer);
    emit admitted(new WsConnection(socket, phoneFrames, m_timings.closeWait, this, rest), verdict.origin);
}

} // namespace corvane
