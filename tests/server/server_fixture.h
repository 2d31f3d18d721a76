#pragma once
// A live server on loopback for the connection-server tests, with phones to connect.
#include "key_catalogue.h"
#include "key_mapping_service.h"
#include "loopback_server.h"
#include "sim_trace.h"
#include "test_settings.h"
#include "ws_server.h"

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

namespace corvane::test {

struct ServerFixture : ::testing::Test {
    TempSettings settings;
    LoopbackSetup loopback;
    FakeSystemDir &system = loopback.system;
    QTemporaryDir &programDir = loopback.programDir;
    QUdpSocket &beaconReceiver = loopback.beacon;
    KeyMappingService keyMapping{settings.factory()};
    std::unique_ptr<WsServer> server;

    WsServer::Options options() { return loopback.options(); }

    void startServer(WsServer::Options o)
    {
        server = std::make_unique<WsServer>(keyMapping, std::move(o));
        QCoro::waitFor(server->start());
        ASSERT_TRUE(server->running()) << server->setup().startError().toStdString();
    }
    void startServer() { startServer(options()); }
    std::unique_ptr<Phone> connectPhone()
    {
        auto phone = std::make_unique<Phone>();
        const std::size_t before = server->players().list().size();
        EXPECT_TRUE(phone->open(server->setup().port()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == before + 1; }, 5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !phone->numbers().empty(); }, 5000));
        return phone;
    }
    void TearDown() override
    {
        if (server)
            server->dispose();
    }
};

// The same, with A bound to Space in both output modes and the stand-ins' trace: what a
// phone sends shows as keys and pad reports.
struct MappedServerFixture : ServerFixture {
    SimTrace trace;

    void SetUp() override
    {
        keyMapping.clearAll();
        keyMapping.bind(PadInput::a, keysById("space"));
        keyMapping.setMode(OutputMode::both);
    }
};

} // namespace corvane::test
