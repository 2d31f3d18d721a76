#pragma once
// The one set-up for tests that need a live connection server on this machine: an
// OS-chosen port, the beacon sent to a local socket, a stand-in system folder, an empty
// program folder, the stand-in device libraries and short waits; and phones that are
// real WebSocket clients on loopback. Link corvane_test_support.
#include "corvane_sim_paths.h"
#include "discovery_broadcaster.h"
#include "fake_system_dir.h"
#include "wire_messages.h"
#include "ws_server.h"

#include <QCoro/QCoroTask>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QUrl>
#include <QWebSocket>

#include <chrono>
#include <string>
#include <vector>

namespace corvane::test {

// The stand-in device libraries built beside the program.
inline OutputChoice simLibraries()
{
    OutputChoice libraries;
    libraries.vigemClient = QString::fromUtf8(sim::vigemLibraryPath);
    libraries.user32 = QString::fromUtf8(sim::inputLibraryPath);
    return libraries;
}

// Server options for this machine: an OS-chosen port, the beacon to the local socket
// `beacon` (bound here when it is not yet), the given folders, the stand-in libraries,
// rates short enough that no test sits them out, and limits long enough that a loaded
// machine (sanitizers, parallel tests) stalling the loop never runs into one: a test of a
// limit sets it itself.
inline WsServerOptions loopbackOptions(QUdpSocket &beacon, const QString &systemDir, const QString &programDir)
{
    using namespace std::chrono_literals;
    if (beacon.state() != QAbstractSocket::BoundState)
        beacon.bind(QHostAddress::LocalHost, 0);
    WsServerOptions o;
    o.port = 0;
    o.beaconHost = QHostAddress::LocalHost;
    o.beaconPort = beacon.localPort();
    o.systemDir = systemDir;
    o.packagedUinputRule = QString(); // the advice does not depend on what this machine has installed
    o.programDir = programDir;
    o.libraries = simLibraries();
    o.requestHeadTimeout = 10s;
    o.closeWait = 2s;
    o.slotSearchInterval = 30ms; // 20 lookups outlast the stand-in bus's slot delay
    o.beaconInterval = 100ms;
    o.pingInterval = 100ms;
    // Long enough that a phone which only listens is never let go while a loaded machine
    // (sanitizers, parallel tests) stalls the loop; the test of silence sets its own.
    o.silenceLimit = 5s;
    o.acceptPause = 50ms;
    // Every phone plays at once, as before approval; the tests of approval turn it on.
    o.approval = Approval::dontAsk;
    return o;
}

// The folders and beacon socket behind loopbackOptions, owned together.
class LoopbackSetup {
public:
    FakeSystemDir system;
    QTemporaryDir programDir;
    QUdpSocket beacon; // where the beacon goes

    WsServerOptions options() { return loopbackOptions(beacon, system.path(), programDir.path()); }
};

// A phone on loopback: a real WebSocket client that keeps what the server sent.
class Phone : public QObject {
public:
    Phone()
    {
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &m) { received << m; });
    }
    bool open(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
        return QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    void send(const std::string &json) { socket.sendTextMessage(QString::fromStdString(json)); }
    void send(const CorvaneState &state) { send(state.toJson()); }
    // The player numbers the server told this phone, in order.
    std::vector<int> numbers() const
    {
        std::vector<int> out;
        for (const QString &m : received)
            if (auto n = parsePlayerNumber(m.toStdString()))
                out.push_back(*n);
        return out;
    }
    bool closedByServer() const { return socket.state() == QAbstractSocket::UnconnectedState; }
    // A barrier: the server answers a ping after everything it sent this phone before, so
    // once the pong is here, so is every earlier message.
    bool roundTrip()
    {
        bool answered = false;
        const auto c = connect(&socket, &QWebSocket::pong, this, [&] { answered = true; });
        socket.ping(QByteArrayLiteral("barrier"));
        const bool ok = QTest::qWaitFor([&] { return answered; }, 5000);
        disconnect(c);
        return ok;
    }
    // How many link messages the server sent: one each time this phone answered its ping.
    int links() const
    {
        int n = 0;
        for (const QString &m : received)
            n += m.contains(QStringLiteral("\"type\":\"link\""));
        return n;
    }

    QWebSocket socket;
    QStringList received;
};

// A barrier for "no beacon came": a second beacon into the same socket, at `interval`.
// Returns the other datagrams that came until its second one, a whole interval after its
// first: a beacon still going at that interval would have sent meanwhile.
inline std::vector<QByteArray> datagramsBeforeMarker(QUdpSocket &socket, std::chrono::milliseconds interval)
{
    DiscoveryBroadcaster marker(QHostAddress::LocalHost, socket.localPort(), interval);
    const QByteArray mark = DiscoveryBroadcaster::payload(1);
    std::vector<QByteArray> others;
    int marks = 0;
    QCoro::waitFor(marker.start(1));
    (void)QTest::qWaitFor(
        [&] {
            while (socket.hasPendingDatagrams()) {
                const QByteArray data = socket.receiveDatagram().data();
                if (data == mark)
                    ++marks;
                else
                    others.push_back(data);
            }
            return marks >= 2;
        },
        10000);
    marker.stop();
    EXPECT_GE(marks, 2) << "the marker beacon did not come";
    return others;
}

} // namespace corvane::test
