#include "ws_client.h"
#include "phone_test_support.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;

using test::NumberingServer;
using test::waitFor;

// The wire form of what the client sends; numbering and reconnection against the real
// server are in ws_client_server_test.cpp.
TEST(WsClient, SendsOneTextFramePerMessage)
{
    NumberingServer server;
    ASSERT_TRUE(server.start());
    WsClient client;
    QSignalSpy changed(&client, &WsClient::changed);
    client.connectTo(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_EQ(client.url().toString(), QStringLiteral("ws://127.0.0.1:%1").arg(server.port()));

    ASSERT_TRUE(waitFor([&] { return client.number().has_value(); }));
    EXPECT_TRUE(client.online());
    EXPECT_EQ(client.number(), 1);
    EXPECT_EQ(changed.count(), 2); // online, then the number

    MouseDelta delta;
    delta.dx = 3;
    delta.ld = true;
    client.sendMouse(delta);
    CorvaneState state;
    state.rt = 0.5;
    client.sendState(state);
    ASSERT_TRUE(waitFor([&] { return server.received.size() == 2; }));
    EXPECT_EQ(server.received[0].toStdString(), delta.toJson());
    EXPECT_EQ(server.received[1].toStdString(), state.toJson());
}

// The server's word on the game's rumble is kept and told; losing the server is a stop.
TEST(WsClient, HearsTheGamesRumbleAndStopsWhenTheServerIsGone)
{
    NumberingServer server;
    ASSERT_TRUE(server.start());
    WsClient client(nullptr, WsClient::defaultHandshakeLimit, 10s);
    std::vector<Rumble> heard;
    QObject::connect(&client, &WsClient::rumbled, [&](const Rumble &r) { heard.push_back(r); });
    client.connectTo(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(waitFor([&] { return client.number().has_value(); }));

    server.sendToAll(QStringLiteral(R"({"type":"rumble","large":1,"small":0.25})"));
    server.sendToAll(QStringLiteral(R"({"type":"rumble","large":"loud","small":0})")); // not one: ignored
    server.sendToAll(QString::fromStdString(playerNumberMessage(3)));
    ASSERT_TRUE(waitFor([&] { return client.number() == 3; }));
    EXPECT_EQ(heard, (std::vector<Rumble>{{1.0, 0.25}}));
    EXPECT_EQ(client.rumble(), (Rumble{1.0, 0.25}));

    server.stop();
    ASSERT_TRUE(waitFor([&] { return heard.size() == 2; }));
    EXPECT_TRUE(heard[1].stopped());
    EXPECT_TRUE(client.rumble().stopped());
}

// A server that accepts the TCP connection and then never says a word.
TEST(WsClient, GivesUpOnASilentServerAfterFiveSecondsAndTriesAgain)
{
    std::vector<QTcpSocket *> accepted;
    std::vector<qint64> acceptedAt, droppedAt;
    QElapsedTimer clock;
    QTcpServer silent; // after the records: its sockets still report as they go
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection()) {
            accepted.push_back(socket);
            acceptedAt.push_back(clock.elapsed());
            QObject::connect(socket, &QTcpSocket::disconnected, [&] { droppedAt.push_back(clock.elapsed()); });
        }
    });

    WsClient client; // the real limits
    QSignalSpy changed(&client, &WsClient::changed);
    clock.start();
    client.connectTo(QStringLiteral("127.0.0.1"), silent.serverPort());

    ASSERT_TRUE(waitFor([&] { return droppedAt.size() == 1; }, 10s));
    EXPECT_GE(droppedAt[0], 5000);
    ASSERT_TRUE(waitFor([&] { return accepted.size() == 2; }, 10s));
    EXPECT_GE(acceptedAt[1], 8000);
    EXPECT_GE(acceptedAt[1] - droppedAt[0], 2900); // the 3-second pause, less the time to see the drop
    EXPECT_FALSE(client.online());
    EXPECT_EQ(changed.count(), 0);
}

TEST(WsClient, DisconnectingClosesAndStopsRetrying)
{
    NumberingServer server;
    ASSERT_TRUE(server.start());
    WsClient client(nullptr, WsClient::defaultHandshakeLimit, 50ms);
    client.connectTo(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(waitFor([&] { return client.number().has_value(); }));

    QSignalSpy closed(&client, &WsClient::closed);
    client.disconnectFromServer();
    EXPECT_FALSE(client.online());
    EXPECT_EQ(client.number(), std::nullopt);
    EXPECT_FALSE(client.wantConnected());
    ASSERT_TRUE(closed.wait(3000));
}

} // namespace
} // namespace corvane
