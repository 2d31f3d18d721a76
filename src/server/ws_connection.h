#pragma once
// One phone's WebSocket connection over the TCP socket the gate accepted and answered the
// handshake on: frames in and out, pings and pongs, and the closing handshake. Messages
// are handed on the moment the socket's bytes are read, with no further event-loop pass.
#include "ws_frames.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QTcpSocket;
class QTimer;

namespace corvane {

class WsConnection : public QObject {
    Q_OBJECT
public:
    // Takes the socket (it becomes a child). Nothing is read before start(); then
    // alreadyRead (what came with the request head) goes first.
    WsConnection(QTcpSocket *socket, ws::FrameLimits limits, std::chrono::milliseconds closeWait,
                 QObject *parent = nullptr, QByteArray alreadyRead = {});
    ~WsConnection() override;

    // Reads what already waits in the socket and then whatever comes; the receivers are
    // connected by then.
    void start();

    // Open: messages may be sent; no close frame was sent or received yet.
    bool isOpen() const;
    // Not over yet: over once both sides sent their close frames, the protocol was
    // broken, or the TCP connection ended.
    bool isConnected() const;
    QHostAddress peerAddress() const;
    qint64 bytesToWrite() const;
    // The most the connection takes in at one turn (the socket's read buffer); the rest
    // waits in the system, which holds back the sender.
    qint64 readShare() const;
    void setReadShare(qint64 bytes);
    // At most this many bytes taken in a second (0: no limit); beyond it, reading waits
    // for the next second and the rest waits in the system.
    void setReadRate(qint64 bytesPerSecond);

    void sendText(std::string_view text);
    // A ping carrying a number of its own: its pong tells the round trip (roundTrip). A
    // pong for an older ping, or one never asked for, tells nothing.
    void ping();
    // Whether the last ping is still waiting for its pong, and for how long.
    bool pingOutstanding() const { return m_pingOutstanding; }
    std::chrono::milliseconds pingAge() const;
    // Sends a close frame; the connection is over when the phone answers with its own,
    // or after closeWait.
    void close(std::uint16_t code = ws::close_code::normal, std::string_view reason = {});
    // Ends the connection now, without a close frame.
    void abort();
    // Writes what waits to be sent, as far as the system takes it now.
    void flush();
    // The owner is done with it: no more signals. A close under way gets closeWait to
    // finish (the phone's answering close frame, read past whatever it sent before);
    // then the TCP connection ends and the object deletes itself.
    void dispose();

signals:
    void textMessage(std::string_view text);
    // At least one frame (a message of either kind, a ping, a pong) came in a read.
    void heard();
    // The pong of the last ping came, this long after the ping went.
    void roundTrip(std::chrono::microseconds time);
    // The connection is over, for whatever reason; emitted once.
    void disconnected();

private:
    void _onReadyRead();
    void _consume(const char *data, std::size_t size);
    void _handle(ws::FrameEvent &event);
    void _send(ws::Opcode opcode, std::string_view payload);
    // Writes a close frame unless one was sent already.
    void _sendClose(std::uint16_t code, std::string_view reason);
    // Ends the TCP connection once what was written has gone, or after closeWait.
    void _endSoon();
    void _armEndTimer();
    void _ended();
    void _tcpEnded();
    bool _listening() const;

    QTcpSocket *m_socket;
    ws::FrameParser m_parser;
    std::chrono::milliseconds m_closeWait;
    std::vector<char> m_readBuffer;
    qint64 m_readRate = 0;
    qint64 m_readThisSecond = 0;
    QElapsedTimer m_readSecond;
    QTimer *m_readResume = nullptr;
    QByteArray m_alreadyRead;
    std::vector<ws::FrameEvent> m_events;
    QTimer *m_endTimer = nullptr;
    bool m_started = false;
    bool m_closeSent = false;
    bool m_ended = false;
    bool m_disposed = false;
    std::uint32_t m_pingNumber = 0;
    std::string m_pingPayload;
    bool m_pingOutstanding = false;
    std::chrono::steady_clock::time_point m_pingSent;
};

} // namespace corvane
