#pragma once
// The gate: the listener, the first look at each request head, the answers to requests
// that are not let in, and the WebSocket handshake. It hands each phone on as a connection.
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <optional>
#include <unordered_map>

class QTcpServer;
class QTcpSocket;

namespace corvane {

class WsConnection;

class ServerGate : public QObject {
    Q_OBJECT
public:
    // The values are WsServerOptions'.
    struct Timings {
        std::chrono::milliseconds requestHead; // a head must be complete by then
        std::chrono::milliseconds closeWait;   // a refused or closing client gets this long
        std::chrono::milliseconds acceptPause; // no accepting for this long after accept failed
        // Connections still sending their head, in all and from one address. Beyond
        // either, the oldest such connection (from the address holding most) makes room:
        // connections that send nothing cannot keep a phone out. 0: a quarter of the
        // descriptors the process may open (at most 8192), and a quarter of that.
        int maxUnsettled;
        int maxUnsettledPerAddress;
    };
    // Asked at each upgrade whose head passed: 0 to let the phone in now, or the status
    // to refuse it with (503: no room; 429: too many attempts from there).
    struct Upgrade {
        QHostAddress peer;
        bool origin = false; // a page in a browser (apps send no Origin)
        bool secure = false; // it came over TLS
    };
    using RoomCheck = std::function<int(const Upgrade &)>;
    // Asked when a connection opens a TLS handshake, before any work on it: false drops it
    // at once. A handshake costs this PC a signature, so it spends a share of the
    // address's attempts (its upgrade, if any, then spends one as a plain one does): TLS
    // connections are no cheaper to open than plain ones.
    using HandshakeCheck = std::function<bool(const QHostAddress &peer)>;
    // Asked for a complete, checked head that is not an upgrade: the whole response to
    // send (the browser controller's pages), or nothing for a 400. authority: the
    // request's Host as checked; secure: the request came over TLS.
    using OtherRequest =
        std::function<std::optional<QByteArray>(const QByteArray &head, const QByteArray &authority, bool secure)>;

    ServerGate(Timings timings, RoomCheck hasRoom, OtherRequest otherRequest = {}, QObject *parent = nullptr);
    ~ServerGate() override;

    // Binds the any-IPv4 address, without taking connections yet (they wait in the
    // system's queue until startAccepting); on failure says why ("port 7777 is already
    // in use").
    bool listen(quint16 port, QString *error);
    void startAccepting();
    // The secure lane: a connection whose first byte opens a TLS handshake (0x16) is
    // served with TLS under this identity (certificate and key set); everything else as
    // plain HTTP. Without one (or without a TLS backend) TLS handshakes are dropped.
    void setSecureLane(const QSslConfiguration &configuration);
    void setHandshakeCheck(HandshakeCheck check) { m_handshakeCheck = std::move(check); }
    bool secureLane() const { return m_secure.has_value(); }
    // Whether this build can serve TLS at all (a TLS backend was found).
    static bool tlsAvailable();
    // Stops listening and drops every connection still in the gate.
    void close();
    bool listening() const { return m_listener != nullptr; }
    // The last listen failed because another program holds the port.
    bool lastListenInUse() const { return m_lastListenInUse; }
    quint16 port() const;
    // Connections still sending their request head.
    int unsettled() const { return int(m_unsettled.size()); }

signals:
    // A phone completed its handshake; the receiver takes the connection. origin: it
    // came from a page in a browser.
    void admitted(corvane::WsConnection *connection, bool origin);
    // An upgrade was turned away because there was no room (503).
    void refusedForRoom();

private:
    struct Unsettled;
    void _onIncoming();
    void _onAcceptError();
    void _readHead(Unsettled &entry);
    // Looks at the first byte: false while none came, or when the connection went.
    bool _chooseLane(Unsettled &entry);
    void _makeRoomFor(const QString &address);
    void _refuse(QTcpSocket *socket, int status);
    // Writes a whole response and closes once the client has read it.
    void _answer(QTcpSocket *socket, const QByteArray &response);
    // Takes the socket out of the gate's list, without touching it otherwise.
    void _release(QTcpSocket *socket);
    void _dropUnsettled(QTcpSocket *socket);
    bool _isOwnAddress(const QTcpSocket &socket, const QHostAddress &address) const;

    Timings m_timings;
    RoomCheck m_hasRoom;
    OtherRequest m_otherRequest;
    HandshakeCheck m_handshakeCheck;
    QTcpServer *m_listener = nullptr;
    bool m_accepting = false;
    std::optional<QSslConfiguration> m_secure;
    bool m_lastListenInUse = false;
    // Connections still sending their head, oldest first; found by socket, counted by
    // address, each in constant time (thousands may be held at once).
    std::list<Unsettled> m_unsettled;
    std::unordered_map<const QTcpSocket *, std::list<Unsettled>::iterator> m_bySocket;
    std::unordered_map<QString, int> m_perAddress;
};

} // namespace corvane
