#pragma once
// Shared pieces of the connection-server tests: a system folder of stand-in programs,
// a phone client on loopback, and a server wired to both.
#include "corvane_sim_paths.h"
#include "fake_system_dir.h"
#include "key_mapping_service.h"
#include "test_settings.h"
#include "ws_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebSocket>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace corvane::test {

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

    QWebSocket socket;
    QStringList received;
};

inline QCoro::Task<> noop() { co_return; }

struct ServerFixture : ::testing::Test {
    TempSettings settings;
    FakeSystemDir system;
    QTemporaryDir programDir;
    KeyMappingService keyMapping{settings.factory()};
    QUdpSocket beaconReceiver;
    std::unique_ptr<WsServer> server;

    WsServer::Options options()
    {
        WsServer::Options o;
        o.port = 0;
        if (beaconReceiver.state() != QAbstractSocket::BoundState)
            beaconReceiver.bind(QHostAddress::LocalHost, 0);
        o.beaconHost = QHostAddress::LocalHost;
        o.beaconPort = beaconReceiver.localPort();
        o.systemDir = system.path();
        o.programDir = programDir.path();
        o.libraries = testLibraries();
        return o;
    }
    static OutputLibraries testLibraries();

    void startServer()
    {
        server = std::make_unique<WsServer>(keyMapping, options());
        QCoro::waitFor(server->start());
        ASSERT_TRUE(server->running()) << server->startError().toStdString();
    }
    std::unique_ptr<Phone> connectPhone()
    {
        auto phone = std::make_unique<Phone>();
        const std::size_t before = server->players().size();
        EXPECT_TRUE(phone->open(server->port()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().size() == before + 1; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !phone->numbers().empty(); }, 5000));
        return phone;
    }
    void TearDown() override
    {
        if (server)
            server->dispose();
    }
};

// The stand-in device libraries built beside the program.
inline OutputLibraries ServerFixture::testLibraries()
{
    OutputLibraries libraries;
    libraries.vigemClient = QString::fromUtf8(sim::vigemLibraryPath);
    libraries.user32 = QString::fromUtf8(sim::inputLibraryPath);
    return libraries;
}

} // namespace corvane::test
