#pragma once
// The gate: the listener, the first look at each request head, the answers to requests
// that are not let in, and the WebSocket handshake. It hands each phone on as a connection.
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace corvane {

class WsConnection;

class ServerGate : public QObject {
    Q_OBJECT
public:
    struct Timings {
        std::chrono::milliseconds requestHead{5000}; // a head must be complete by then
        std::chrono::milliseconds closeWait{2000};   // a refused or closing client gets this long
        std::chrono::milliseconds acceptPause{250};  // no accepting for this long after accept failed
    };
    // Asked at each upgrade: whether one more phone may come in now.
    using RoomCheck = std::function<bool()>;
    // Asked for a complete request head that is not an upgrade: the whole response to
    // send (the browser controller's pages), or nothing for a 400.
    using OtherRequest = std::function<std::optional<QByteArray>(const QByteArray &head)>;

    ServerGate(Timings timings, RoomCheck hasRoom, OtherRequest otherRequest = {}, QObject *parent = nullptr);
    ~ServerGate() override;

    // Binds the any-IPv4 address, without taking connections yet (they wait in the
    // system's queue until startAccepting); on failure says why ("port 7777 is already
    // in use").
    bool listen(quint16 port, QString *error);
    void startAccepting();
    // Stops listening and drops every connection still in the gate.
    void close();
    bool listening() const { return m_listener != nullptr; }
    quint16 port() const;

signals:
    // A phone completed its handshake and may play; the receiver takes the connection
    // and starts it.
    void admitted(corvane::WsConnection *connection);
    // An upgrade was turned away because there was no room (503).
    void refusedForRoom();

private:
    void onIncoming();
    void onAcceptError();
    void readHead(QTcpSocket *socket);
    // Every complete head that is not a WebSocket upgrade ends here.
    void answerOtherRequest(QTcpSocket *socket, const QByteArray &head);
    void refuse(QTcpSocket *socket, int status);
    // Writes a whole response and closes once the client has read it.
    void answer(QTcpSocket *socket, const QByteArray &response);
    void forgetUnsettled(QTcpSocket *socket);
    void dropUnsettled(QTcpSocket *socket);

    Timings m_timings;
    RoomCheck m_hasRoom;
    OtherRequest m_otherRequest;
    QTcpServer *m_listener = nullptr;
    bool m_accepting = false;
    std::vector<QPointer<QTcpSocket>> m_unsettled; // connections still sending their request head
};

} // namespace corvane
