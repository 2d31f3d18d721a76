// WsClient against the real connection server on loopback.
#include "loopback_server.h"
#include "phone_test_support.h"
#include "test_settings.h"
#include "ws_client.h"
#include "ws_server.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUdpSocket>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace corvane {
namespace {

using namespace std::chrono_literals;
using test::waitFor;

// A WsServer on the shared loopback set-up.
class LoopbackServer {
public:
    // Stops a running server while the members are still alive. After that m_server, declared
    // last, is destroyed first, ahead of the m_keyMapping it was given.
    ~LoopbackServer() { stop(); }

    bool start(quint16 port = 0)
    {
        WsServer::Options options = m_setup.options();
        options.port = port;
        m_server = std::make_unique<WsServer>(m_keyMapping, options);
        QCoro::waitFor(m_server->start());
        return m_server->running();
    }
    void stop()
    {
        if (m_server && m_server->running())
            QCoro::waitFor(m_server->stop());
    }
    WsServer &server() { return *m_server; }
    quint16 port() const { return m_server->setup().port(); }

private:
    test::TempSettings m_settings;
    test::LoopbackSetup m_setup;
    KeyMappingService m_keyMapping{m_settings.factory()};
    std::unique_ptr<WsServer> m_server;
};

TEST(WsClientWithServer, LearnsItsNumberAndIsHeard)
{
    LoopbackServer server;
    ASSERT_TRUE(server.start());
    WsClient first, second;
    first.connectTo(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(waitFor([&] { return first.number().has_value(); }));
    second.connectTo(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(waitFor([&] { return second.number().has_value(); }));
    EXPECT_EQ(first.number(), 1);
    EXPECT_EQ(second.number(), 2);

    CorvaneState state;
    state.a = true;
    state.ly = -1.0;
    second.sendState(state);
    ASSERT_TRUE(waitFor([&] { return server.server().onscreenPad().lastState() == state; }));
}

TEST(WsClientWithServer, ReconnectsWhenTheServerStartsAgainAndWaitsToBeToldItsNumber)
{
    LoopbackServer first;
    ASSERT_TRUE(first.start());
    const quint16 port = first.port();

    WsClient client(nullptr, WsClient::defaultHandshakeLimit, 200ms);
    std::vector<std::pair<bool, std::optional<int>>> seen; // (online, number) at each change
    QObject::connect(&client, &WsClient::changed, [&] { seen.emplace_back(client.online(), client.number()); });
    client.connectTo(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(waitFor([&] { return client.number() == 1; }));

    first.stop();
    ASSERT_TRUE(waitFor([&] { return !client.online(); }));
    EXPECT_EQ(client.number(), std::nullopt);
    const std::size_t lost = seen.size();

    // Attempts fail while nobody listens; then a server comes up on the same port.
    LoopbackServer again;
    ASSERT_TRUE(again.start(port));
    ASSERT_TRUE(waitFor([&] { return client.number() == 1; }, 10s));

    using Seen = std::pair<bool, std::optional<int>>;
    const std::vector<Seen> afterLoss(seen.begin() + std::ptrdiff_t(lost) - 1, seen.end());
    const std::vector<Seen> expected{{false, std::nullopt}, {true, std::nullopt}, {true, 1}};
    EXPECT_EQ(afterLoss, expected);
}

} // namespace
} // namespace corvane
