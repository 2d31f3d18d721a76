#pragma once
// A real connection server on loopback (OS-chosen port, beacon to 127.0.0.1, stand-in
// output libraries) with the main screen on top of it, and phones to connect.
#include "app_settings.h"
#include "loopback_server.h"
#include "desk_theme.h"
#include "key_mapping_service.h"
#include "screen_seams.h"
#include "server_screen.h"
#include "test_settings.h"
#include "ws_server.h"

#include <QApplication>
#include <QTest>
#include <QUdpSocket>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace corvane::test {

struct ScreenFixture : ::testing::Test {
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    TempSettings store;
    FakeSystemDir folder; // the system and program folder
    QUdpSocket beaconSink;
    KeyMappingService keyMapping{store.factory()};
    AppSettings settings;
    std::unique_ptr<WsServer> server;
    std::unique_ptr<ServerScreen> screen;
    std::vector<std::unique_ptr<QWebSocket>> phones;
    std::vector<Page> built; // pages the factory was asked for

    void SetUp() override
    {
        // netsh finds the firewall rule: the start does not wait on it.
        folder.answer(QStringLiteral("netsh-show.out"), "Rule Name: Corvane Server\n");
        server = std::make_unique<WsServer>(keyMapping, loopbackOptions(beaconSink, folder.path(), folder.path()));
    }

    void TearDown() override
    {
        phones.clear();
        screen.reset();
        server->dispose();
    }

    ServerScreen::Seams seams() { return screenSeams(store, folder.path()); }

    // The screen at width × 700, shown (so the server starts after its first frame).
    void showScreen(int width, ServerScreen::Seams s = {})
    {
        if (!s.openSettings)
            s = seams();
        PageFactory pages = [this](Page page, PageContext &) {
            built.push_back(page);
            auto *body = new QWidget;
            body->setObjectName(QStringLiteral("body"));
            body->setMinimumHeight(200);
            return body;
        };
        screen = std::make_unique<ServerScreen>(*server, keyMapping, settings, pages, s);
        screen->resize(width, 700);
        screen->show();
    }

    bool waitRunning() { return QTest::qWaitFor([&] { return server->running(); }, 10000); }

    void connectPhones(int n)
    {
        for (int i = 0; i < n; ++i) {
            auto socket = std::make_unique<QWebSocket>();
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->setup().port())));
            phones.push_back(std::move(socket));
        }
        const size_t want = phones.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == want; }, 10000));
    }
};

} // namespace corvane::test
