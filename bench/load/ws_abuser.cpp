// A misbehaving phone for the load tool, in a process of its own so that its flood costs
// the measuring phones nothing on their side:
//
//   corvane_ws_abuser PORT idle|fragments|nested|pings
//
// idle: connects and sends nothing. fragments: text messages in 1000 frames of 64 bytes.
// nested: 60 KiB of brackets per message. pings: pings whose answers it never reads.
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

// One client frame, masked as clients must (payloads under 126 bytes).
QByteArray maskedFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    frame.append(char(0x80 | payload.size()));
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
    if (port == 0 || !QStringList{"idle", "fragments", "nested", "pings"}.contains(kind)) {
        std::fprintf(stderr, "usage: corvane_ws_abuser PORT idle|fragments|nested|pings\n");
        return 2;
    }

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
