#pragma once
// A WebSocket client written by hand, for what a well-behaved client never sends:
// unmasked or endlessly fragmented frames, pings it never reads the answers to, silence.
#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

#include <optional>
#include <utility>
#include <vector>

namespace corvane::test {

// Connects to the server on loopback and sends request; false when it cannot connect.
inline bool sendRaw(QTcpSocket &socket, quint16 port, const QByteArray &request)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(3000))
        return false;
    socket.write(request);
    return true;
}

// Sends raw bytes to the server and returns everything it answered until it closed.
inline QByteArray rawExchange(quint16 port, const QByteArray &request, int waitMs = 3000)
{
    QTcpSocket socket;
    if (!sendRaw(socket, port, request))
        return "not connected";
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    answer += socket.readAll();
    return answer;
}

// Sends a request and returns what the server answered up to the end of its head (a
// head that times out is dropped without an answer: then nothing).
inline QByteArray answerHead(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    if (!sendRaw(socket, port, request))
        return "not connected";
    QByteArray answer;
    (void)QTest::qWaitFor([&] { return (answer += socket.readAll()).contains("\r\n\r\n"); }, 3000);
    socket.abort();
    return answer;
}

inline const QByteArray upgradeRequest = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                         "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                         "Sec-WebSocket-Version: 13\r\n\r\n";

// An upgrade with the given Host and, unless empty, Origin (what a page in a browser sends).
inline QByteArray upgradeWith(const QByteArray &host, const QByteArray &origin = {})
{
    return "GET / HTTP/1.1\r\nHost: " + host + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           + (origin.isEmpty() ? QByteArray() : "Origin: " + origin + "\r\n")
           + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// What the gate answers a request head with, case by case, on the lane whose pages have
// the origin `scheme`://… (http on the plain lane, https on the secure one): the rules are
// the same on both, and a page of the other lane is refused.
struct GateCase {
    const char *what;
    QByteArray request;
    QByteArray status;
};

inline std::vector<GateCase> gateCases(const QByteArray &scheme, const QByteArray &port)
{
    const QByteArray own = "127.0.0.1:" + port;
    const QByteArray other = scheme == "https" ? "http" : "https";
    const QByteArray lines = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    const QByteArray page = scheme + "://";
    return {
        {"app: no Origin", upgradeWith(own), "101"},
        {"own page", upgradeWith(own, page + own), "101"},
        {"localhost page", upgradeWith("localhost:" + port, page + "localhost:" + port), "101"},
        {"Host without port", upgradeWith("127.0.0.1", page + "127.0.0.1"), "101"},
        {"another site", upgradeWith(own, page + "evil.example"), "403"},
        {"Origin null", upgradeWith(own, "null"), "403"},
        {"the other lane's page", upgradeWith(own, other + "://" + own), "403"},
        {"Origin names another port", upgradeWith(own, page + "127.0.0.1:1"), "403"},
        {"two Origins", upgradeWith(own, page + own).replace("Origin:", "Origin: x\r\nOrigin:"), "403"},
        {"rebound name", upgradeWith("evil.example:" + port, page + "evil.example:" + port), "400"},
        {"app with a name", upgradeWith("corvane-pc.local:" + port), "400"},
        {"not this PC's address", upgradeWith("203.0.113.9:" + port), "400"},
        {"short IPv4 form", upgradeWith("127.1:" + port), "400"},
        {"port not a number", upgradeWith("127.0.0.1:x"), "400"},
        {"Host names another port", upgradeWith("127.0.0.1:1", page + "127.0.0.1:1"), "400"},
        {"app, Host names another port", upgradeWith("127.0.0.1:80"), "400"},
        {"two Hosts", upgradeWith(own).replace("Host:", "Host: 127.0.0.1\r\nHost:"), "400"},
        {"no Host", "GET / HTTP/1.1\r\n" + lines + "Sec-WebSocket-Version: 13\r\n\r\n", "400"},
        {"other path", "GET /ws HTTP/1.1\r\nHost: " + own + "\r\n" + lines + "Sec-WebSocket-Version: 13\r\n\r\n", "404"},
        {"version 8", "GET / HTTP/1.1\r\nHost: " + own + "\r\n" + lines + "Sec-WebSocket-Version: 8\r\n\r\n", "426"},
        {"page, rebound name", "GET / HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n", "400"},
        {"status, rebound name", "GET /status HTTP/1.1\r\nHost: evil.example\r\n\r\n", "400"},
        {"page, no Host", "GET / HTTP/1.1\r\n\r\n", "400"},
        {"page", "GET / HTTP/1.1\r\nHost: " + own + "\r\n\r\n", "200"},
    };
}

namespace opcode {
inline constexpr quint8 continuation = 0x0, text = 0x1, close = 0x8, ping = 0x9;
}

// One client frame: FIN as given, masked unless told otherwise.
inline QByteArray clientFrame(quint8 op, const QByteArray &payload, bool fin = true, bool masked = true)
{
    QByteArray frame;
    frame.append(char((fin ? 0x80 : 0) | op));
    const quint8 maskBit = masked ? 0x80 : 0;
    const qsizetype n = payload.size();
    if (n < 126) {
        frame.append(char(maskBit | n));
    } else if (n < 65536) {
        frame.append(char(maskBit | 126));
        frame.append(char(n >> 8)).append(char(n & 0xff));
    } else {
        frame.append(char(maskBit | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(n) >> shift) & 0xff));
    }
    if (!masked)
        return frame + payload;
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(key, 4);
    for (qsizetype i = 0; i < n; ++i)
        frame.append(char(payload[i] ^ key[i % 4]));
    return frame;
}

struct RawClient {
    QTcpSocket socket;
    QByteArray received;

    // Connects (from the given loopback address, when one is given) and completes the
    // handshake; true on "101".
    bool handshake(quint16 port, const QByteArray &request = upgradeRequest, const QHostAddress &from = {})
    {
        if (!from.isNull())
            socket.bind(from, 0);
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(3000))
            return false;
        socket.write(request);
        (void)QTest::qWaitFor([&] { return pump().contains("\r\n\r\n"); }, 3000);
        return received.startsWith("HTTP/1.1 101");
    }
    const QByteArray &pump()
    {
        received += socket.readAll();
        return received;
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        socket.flush();
    }
    bool closed() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // The server's frames after the handshake, as (opcode, payload); the server never masks.
    std::vector<std::pair<int, QByteArray>> frames()
    {
        pump();
        std::vector<std::pair<int, QByteArray>> out;
        qsizetype at = received.indexOf("\r\n\r\n");
        if (at < 0)
            return out;
        at += 4;
        while (at + 2 <= received.size()) {
            const int op = quint8(received[at]) & 0x0f;
            qsizetype length = quint8(received[at + 1]) & 0x7f;
            qsizetype start = at + 2;
            if (length == 126) {
                if (start + 2 > received.size())
                    break;
                length = (quint8(received[start]) << 8) | quint8(received[start + 1]);
                start += 2;
            }
            if (start + length > received.size())
                break;
            out.emplace_back(op, received.mid(start, length));
            at = start + length;
        }
        return out;
    }
    // The text messages the server sent.
    QList<QByteArray> texts()
    {
        QList<QByteArray> out;
        for (const auto &[op, payload] : frames())
            if (op == opcode::text)
                out << payload;
        return out;
    }
    // Sends a ping and waits for its pong: everything sent before has been read.
    bool roundTrip(const QByteArray &marker = "marker")
    {
        send(clientFrame(opcode::ping, marker));
        return QTest::qWaitFor(
            [&] {
                for (const auto &[op, payload] : frames())
                    if (op == 0xA && payload == marker)
                        return true;
                return false;
            },
            3000);
    }
    // The code of the first close frame the server sent, if any.
    std::optional<int> closeCode()
    {
        pump();
        const qsizetype at = received.indexOf(QByteArray("\x88", 1), received.indexOf("\r\n\r\n"));
        if (at < 0 || received.size() < at + 4)
            return std::nullopt;
        return (quint8(received[at + 2]) << 8) | quint8(received[at + 3]);
    }
};

} // namespace corvane::test
