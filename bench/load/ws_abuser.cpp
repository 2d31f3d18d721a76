// A misbehaving phone for the load tool, in a process of its own so that its flood costs
// the measuring phones nothing on their side:
//
//   corvane_ws_abuser PORT idle|fragments|nested|pings|hellos
//
// idle: connects and sends nothing. fragments: text messages in 1000 frames of 64 bytes.
// nested: 60 KiB of brackets per message. pings: pings whose answers it never reads.
// hellos: four pages (with Origin), from 127.0.0.31 to .34, that stream hellos nested
// 8,000 deep, never a real one.
// It reconnects whenever the server closes it, and runs until it is terminated.
// Loopback only.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <cstdio>

namespace {

// One client frame, masked as clients must (payloads under 64 KiB).
QByteArray maskedFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    if (payload.size() < 126) {
        frame.append(char(0x80 | payload.size()));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char(payload.size() >> 8)).append(char(payload.size() & 0xff));
    }
    const char key[4] = {1, 2, 3, 4};
    frame.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ key[i % 4]));
    return frame;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString kind = args.value(2);
    const quint16 port = quint16(args.value(1).toUInt());
    if (port == 0 || !QStringList{"idle", "fragments", "nested", "pings", "hellos"}.contains(kind)) {
        std::fprintf(stderr, "usage: corvane_ws_abuser PORT idle|fragments|nested|pings|hellos\n");
        return 2;
    }

    // hellos: handshakes by hand, from addresses of their own, as pages of Corvane's.
    QTcpSocket pages[4];
    QByteArray pageReceived[4];
    const QByteArray hellos = [] {
        const QByteArray deep = R"({"type":"hello","id":)" + QByteArray(8000, '[') + QByteArray(8000, ']') + '}';
        QByteArray b;
        for (int i = 0; i < 16; ++i)
            b += maskedFrame(0x1, deep);
        return b;
    }();
    const QByteArray host = "127.0.0.1:" + QByteArray::number(port);
    const QByteArray pageRequest = "GET / HTTP/1.1\r\nHost: " + host + "\r\nOrigin: http://" + host
                                   + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";

    QWebSocket socket;   // idle, fragments, nested
    QTcpSocket raw;      // pings: handshake by hand, never reads
    socket.setOutgoingFrameSize(64);
    const QByteArray pings = [] {
        QByteArray b;
        for (int i = 0; i < 1000; ++i)
            b += maskedFrame(0x9, QByteArray(125, 'p'));
        return b;
    }();
    const QString fragmented(64 * 1000, QLatin1Char(' '));
    const QString nested = QString(30 * 1024, QLatin1Char('[')) + QString(30 * 1024, QLatin1Char(']'));

    QTimer step;
    step.setInterval(kind == QLatin1String("idle") ? 200 : 0);
    QObject::connect(&step, &QTimer::timeout, [&] {
        if (kind == QLatin1String("hellos")) {
            for (int i = 0; i < 4; ++i) {
                QTcpSocket &page = pages[i];
                if (page.state() == QAbstractSocket::UnconnectedState) {
                    pageReceived[i].clear();
                    page.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(31 + i)), 0);
                    page.connectToHost(QHostAddress::LocalHost, port);
                    page.write(pageRequest);
                } else if (page.state() == QAbstractSocket::ConnectedState) {
                    pageReceived[i] += page.readAll(); // its challenge, "waiting", pings: never answered
                    if (pageReceived[i].contains("\r\n\r\n") && page.bytesToWrite() < (1 << 20))
                        page.write(hellos);
                }
            }
            return;
        }
        if (kind == QLatin1String("pings")) {
            if (raw.state() == QAbstractSocket::UnconnectedState) {
                raw.connectToHost(QHostAddress::LocalHost, port);
                raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
            } else if (raw.state() == QAbstractSocket::ConnectedState && raw.bytesToWrite() < (4 << 20)) {
                raw.write(pings);
            }
            return;
        }
        if (socket.state() == QAbstractSocket::UnconnectedState) {
            socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
            return;
        }
        if (socket.state() != QAbstractSocket::ConnectedState || socket.bytesToWrite() > (1 << 20))
            return;
        if (kind == QLatin1String("fragments"))
            socket.sendTextMessage(fragmented);
        else if (kind == QLatin1String("nested"))
            socket.sendTextMessage(nested);
    });
    step.start();
    return app.exec();
}
