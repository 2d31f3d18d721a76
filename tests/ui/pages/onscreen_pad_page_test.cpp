// The Test page against a real connection server and the stand-in device libraries:
// what is held on the page reaches the simulated bus and the simulated SendInput.
#include "onscreen_pad_page.h"

#include "corvane_sim_paths.h"
#include "desk_button.h"
#include "desk_theme.h"
#include "key_catalogue.h"
#include "key_mapping_service.h"
#include "loopback_server.h"
#include "page_test_support.h"
#include "palette.h"
#include "../fake_page_host.h"
#include "rumble_meters.h"
#include "desk_label.h"
#include "metrics.h"
#include "stick_ring.h"
#include "sim_trace.h"
#include "sim_vigem_hooks.h"
#include "onscreen_pad_panel.h"
#include "pad_control.h"
#include "test_settings.h"
#include "ws_server.h"
#include "input_records.h"

#include <QLibrary>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

#include <cstring>

namespace corvane {
namespace {

using test::sendKey;

class OnscreenPadPageTest : public ::testing::Test {
protected:
    void SetUp() override { applyDeskTheme(*qApp); }

    void TearDown() override
    {
        delete window;
        if (server)
            QCoro::waitFor(server->stop());
    }

    WsServer::Options options(const char *vigemLibrary = sim::vigemLibraryPath)
    {
        WsServer::Options o = test::loopbackOptions(beacon, systemDir.path(), systemDir.path());
        o.libraries.vigemClient = QString::fromUtf8(vigemLibrary);
        return o;
    }

    void makeServer(WsServer::Options o) { server = std::make_unique<WsServer>(keyMapping, std::move(o)); }

    void startServer()
    {
        QCoro::waitFor(server->start());
        ASSERT_TRUE(server->running()) << server->setup().startError().toStdString();
    }

    void showPage()
    {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        page = new OnscreenPadPage(server->onscreenPad(), server->setup(), host, window);
        layout->addWidget(page);
        test::showActive(*window, {980, 1000});
        QTRY_VERIFY(page->panel()->hasFocus());
    }

    static std::int16_t thumbLY(const std::vector<std::uint8_t> &report)
    {
        std::int16_t v;
        std::memcpy(&v, report.data() + 6, 2);
        return v;
    }

    test::SimTrace trace;
    test::TempSettings settings;
    QTemporaryDir systemDir; // no netsh, powershell or control in it
    QUdpSocket beacon;
    KeyMappingService keyMapping{settings.factory()};
    std::unique_ptr<WsServer> server;
    QWidget *window = nullptr;
    OnscreenPadPage *page = nullptr;
    test::FakePageHost host;
};

TEST_F(OnscreenPadPageTest, HeldKeyReachesTheBusAndInKeyboardModeSendInput)
{
    makeServer(options());
    startServer();
    showPage();
    EXPECT_EQ(page->banner(), OnscreenPadPage::Banner::live);
    EXPECT_TRUE(page->joyButton()->isVisible());
    QTest::mouseClick(page->joyButton(), Qt::LeftButton);
    EXPECT_EQ(host.gameControllers, 1);
    trace.clear();

    // Controller mode: W on the panel pushes the test pad's left stick up.
    sendKey(QEvent::KeyPress, Qt::Key_W, 0);
    auto reports = trace.reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(thumbLY(reports.back()), 32767);
    EXPECT_TRUE(trace.calls("SendInput").empty());
    sendKey(QEvent::KeyRelease, Qt::Key_W, 0);
    EXPECT_EQ(thumbLY(trace.reports().back()), 0);

    // Keyboard mode: the same key presses the key bound to L-Stick Up (W by default).
    keyMapping.setMode(OutputMode::keyboard);
    trace.clear();
    sendKey(QEvent::KeyPress, Qt::Key_W, 0);
    const auto w = keysById("w");
    const auto down = win32::keyboardInput(w->scanCode, w->extended, false);
    const auto up = win32::keyboardInput(w->scanCode, w->extended, true);
    auto inputs = trace.sendInputRecords();
    ASSERT_EQ(inputs.size(), 1u);
    ASSERT_EQ(inputs[0].size(), 1u);
    EXPECT_TRUE(std::equal(inputs[0][0].begin(), inputs[0][0].end(), down.bytes.begin()));
    EXPECT_TRUE(trace.reports().empty()); // the pad gets nothing in keyboard mode

    // The pointer is another way to the same key, and it is held until both let go.
    QTest::mousePress(page->panel()->control(QStringLiteral("ls_up")), Qt::LeftButton, {},
                      page->panel()->control(QStringLiteral("ls_up"))->controlRect().center());
    sendKey(QEvent::KeyRelease, Qt::Key_W, 0);
    EXPECT_EQ(trace.sendInputRecords().size(), 1u);
    QTest::mouseRelease(page->panel()->control(QStringLiteral("ls_up")), Qt::LeftButton, {},
                        page->panel()->control(QStringLiteral("ls_up"))->controlRect().center());
    inputs = trace.sendInputRecords();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(std::equal(inputs[1][0].begin(), inputs[1][0].end(), up.bytes.begin()));
}

static std::int16_t thumbLX(const std::vector<std::uint8_t> &report)
{
    std::int16_t v;
    std::memcpy(&v, report.data() + 4, 2);
    return v;
}

// A stick dragged with the mouse moves the test pad's stick by as much (analog), and
// comes back to the centre when let go.
TEST_F(OnscreenPadPageTest, ADraggedStickReachesTheBusAsAnalogValuesAndRecentres)
{
    makeServer(options());
    startServer();
    showPage();
    trace.clear();
    StickRing *ring = page->panel()->stickRing(Stick::left);
    const QPoint centre(ring->width() / 2, ring->height() / 2);
    const int travel = qRound(metrics::testStickRing / 2.0 * 0.7);
    QTest::mousePress(ring, Qt::LeftButton, {}, centre);
    QTest::mouseMove(ring, centre + QPoint(travel / 2, 0));
    // Half way to the right: the state says so, and the pad's stick is part way, not at
    // full tilt as a key puts it.
    EXPECT_NEAR(composeTestState(page->panel()->inputs()).lx, 0.5, 0.05);
    EXPECT_DOUBLE_EQ(composeTestState(page->panel()->inputs()).ly, 0.0);
    ASSERT_FALSE(trace.reports().empty());
    const int halfRight = thumbLX(trace.reports().back());
    EXPECT_GT(halfRight, 32767 / 5);
    EXPECT_LT(halfRight, 32767 * 4 / 5);
    EXPECT_EQ(thumbLY(trace.reports().back()), 0);
    // Beyond the ring's edge it stays at the edge.
    QTest::mouseMove(ring, centre + QPoint(0, -3 * travel));
    EXPECT_DOUBLE_EQ(composeTestState(page->panel()->inputs()).ly, -1.0);
    EXPECT_DOUBLE_EQ(composeTestState(page->panel()->inputs()).lx, 0.0);
    EXPECT_EQ(thumbLY(trace.reports().back()), 32767); // up: positive on the pad
    EXPECT_EQ(page->panel()->stickRing(Stick::left)->isActive(), true);
    QTest::mouseRelease(ring, Qt::LeftButton, {}, centre + QPoint(0, -3 * travel));
    EXPECT_EQ(thumbLX(trace.reports().back()), 0);
    EXPECT_EQ(thumbLY(trace.reports().back()), 0);
    EXPECT_FALSE(ring->dragging());
}

// What the page says goes out follows the output mode.
TEST_F(OnscreenPadPageTest, TheBannerAndTheLiveBarFollowTheOutputMode)
{
    makeServer(options());
    startServer();
    showPage();
    const QString controller = page->bannerText();
    page->setOutputMode(OutputMode::keyboard);
    EXPECT_EQ(page->bannerText(),
              QStringLiteral("Keyboard mode: the test controller presses the keys bound on Key Mapping, as a phone would."));
    sendKey(QEvent::KeyPress, Qt::Key_W, 0);
    EXPECT_EQ(page->panel()->liveText(), QStringLiteral("Pressing the bound keys…"));
    page->setOutputMode(OutputMode::both);
    EXPECT_EQ(page->panel()->liveText(), QStringLiteral("Sending to virtual controller and bound keys…"));
    EXPECT_TRUE(page->bannerText().startsWith(controller));
    sendKey(QEvent::KeyRelease, Qt::Key_W, 0);
    // While it has the focus the panel says how to leave it.
    ASSERT_TRUE(page->panel()->hasFocus());
    EXPECT_TRUE(page->panel()->findChild<DeskLabel *>(QStringLiteral("focusText"))->text().contains(QStringLiteral("Ctrl+Tab")));
}

TEST_F(OnscreenPadPageTest, BannerFollowsTheServerAndTheBridge)
{
    makeServer(options());
    showPage();
    // Stopped: the warning, and the bridge is not loaded yet, so no joy.cpl button.
    EXPECT_EQ(page->banner(), OnscreenPadPage::Banner::stopped);
    EXPECT_EQ(page->bannerText(), QStringLiteral("Start the server first, then use the test controller."));
    EXPECT_FALSE(page->joyButton()->isVisible());

    // States composed while stopped are dropped by the server: nothing reaches a device,
    // though the controls light.
    sendKey(QEvent::KeyPress, Qt::Key_Space, 0);
    EXPECT_TRUE(page->panel()->control(QStringLiteral("a"))->isLit());
    EXPECT_TRUE(trace.reports().empty());
    sendKey(QEvent::KeyRelease, Qt::Key_Space, 0);

    startServer();
    QTRY_COMPARE(page->banner(), OnscreenPadPage::Banner::live);
    EXPECT_EQ(page->bannerText(), QStringLiteral(
        "Virtual Xbox 360 controller is live. Open Game Controllers (joy.cpl) to watch it respond."));
    EXPECT_TRUE(page->joyButton()->isVisible());
}

TEST_F(OnscreenPadPageTest, MissingDriverShowsTheDangerBannerWithoutJoyCpl)
{
    test::ScopedEnv noDriver("CORVANE_SIM_DRIVER", "missing");
    makeServer(options());
    startServer();
    showPage();
    EXPECT_EQ(page->banner(), OnscreenPadPage::Banner::bridgeDown);
    EXPECT_EQ(page->bannerText(), QString::fromUtf8("The virtual controller isn’t active. Fix it on the Connect page first."));
    EXPECT_FALSE(page->joyButton()->isVisible());

    // The keys still follow the test controller in keyboard mode.
    keyMapping.setMode(OutputMode::both);
    trace.clear();
    sendKey(QEvent::KeyPress, Qt::Key_Space, 0);
    const auto space = keysById("space");
    const auto inputs = trace.sendInputRecords();
    ASSERT_EQ(inputs.size(), 1u);
    const auto down = win32::keyboardInput(space->scanCode, space->extended, false);
    EXPECT_TRUE(std::equal(inputs[0][0].begin(), inputs[0][0].end(), down.bytes.begin()));
}

#ifndef _WIN32
// The Linux outputs: the test pad is a uinput device, and joy.cpl has no place there.
// (uinput is Linux's own: the Windows build has no such output.)
TEST_F(OnscreenPadPageTest, OnUinputTheLivePadIsAUinputDeviceWithoutJoyCpl)
{
    WsServer::Options o = options();
    o.libraries.uinput = OutputChoice::Uinput::simulated;
    makeServer(std::move(o));
    startServer();
    showPage();
    EXPECT_EQ(page->banner(), OnscreenPadPage::Banner::live);
    EXPECT_EQ(page->bannerText(), QString::fromUtf8("Virtual Xbox 360 controller is live. Watch it respond with "
                                                    "evtest, jstest or a browser’s gamepad tester."));
    EXPECT_FALSE(page->joyButton()->isVisible());

    trace.clear();
    sendKey(QEvent::KeyPress, Qt::Key_Space, 0); // the test pad's A
    const auto batches = trace.uinputBatches();
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches[0], (std::vector<std::array<int, 3>>{{1, 304, 1}, {0, 0, 0}}));
}

// The fix for a /dev/uinput that cannot be used is on the Help page, and the banner says so.
TEST_F(OnscreenPadPageTest, OnUinputWithoutAccessTheBannerLeadsToHelp)
{
    test::ScopedEnv denied("CORVANE_SIM_UINPUT", "denied");
    WsServer::Options o = options();
    o.libraries.uinput = OutputChoice::Uinput::simulated;
    makeServer(std::move(o));
    startServer();
    showPage();
    EXPECT_EQ(page->banner(), OnscreenPadPage::Banner::bridgeDown);
    EXPECT_TRUE(page->bannerText().contains(QStringLiteral("Help page"))) << page->bannerText().toStdString();
    EXPECT_FALSE(page->joyButton()->isVisible());
    ASSERT_TRUE(page->fixButton()->isVisible());
    QTest::mouseClick(page->fixButton(), Qt::LeftButton);
    EXPECT_EQ(host.visitsTo(Page::help), 1);
}
#endif

// Four phones hold all four virtual controllers: the page says that the test controller
// has none to drive, until a phone leaves.
TEST_F(OnscreenPadPageTest, BannerSaysWhenPhonesHoldEveryController)
{
    makeServer(options());
    startServer();
    showPage();
    EXPECT_FALSE(page->fixButton()->isVisible()); // Windows: the fix is on the Connect page
    std::vector<std::unique_ptr<QWebSocket>> phones;
    for (int i = 0; i < 4; ++i) {
        phones.push_back(std::make_unique<QWebSocket>());
        phones.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->setup().port())));
    }
    QTRY_COMPARE(int(server->players().list().size()), 4);
    QTRY_COMPARE(page->banner(), OnscreenPadPage::Banner::noTestPad);
    EXPECT_TRUE(page->bannerText().contains(QStringLiteral("Disconnect a phone"))) << page->bannerText().toStdString();
    phones.pop_back();
    QTRY_COMPARE(page->banner(), OnscreenPadPage::Banner::live);
}

TEST_F(OnscreenPadPageTest, PhoneStateLightsThePanelLive)
{
    makeServer(options());
    startServer();
    showPage();
    QWebSocket phone;
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->setup().port())));
    QTRY_COMPARE(phone.state(), QAbstractSocket::ConnectedState);
    CorvaneState state;
    state.x = true;
    state.rt = 0.9;
    phone.sendTextMessage(QString::fromStdString(state.toJson()));
    QTRY_VERIFY(page->panel()->control(QStringLiteral("x"))->isLit());
    EXPECT_TRUE(page->panel()->control(QStringLiteral("rt_btn"))->isLit());
    EXPECT_EQ(page->panel()->liveText(), QString::fromUtf8("Receiving input from your phone…"));

    // When the phone leaves, the server resets its state and the panel goes idle.
    phone.close();
    QTRY_VERIFY(!page->panel()->control(QStringLiteral("x"))->isLit());
    EXPECT_EQ(page->panel()->liveText(), QString::fromUtf8("Idle — press a button here or on your phone"));
}

TEST_F(OnscreenPadPageTest, AGamesRumbleOnTheTestControllerShowsItsTwoMotors)
{
    QLibrary bus(QString::fromUtf8(sim::vigemLibraryPath));
    const auto fire = reinterpret_cast<sim::FireX360Notification::Fn>(bus.resolve(sim::FireX360Notification::name));
    ASSERT_NE(fire, nullptr);
    makeServer(options());
    startServer();
    showPage();
    RumbleMeters *meters = page->panel()->rumbleMeters();
    EXPECT_FALSE(meters->isVisible());
    sendKey(QEvent::KeyPress, Qt::Key_W, 0); // the test controller is plugged in
    sendKey(QEvent::KeyRelease, Qt::Key_W, 0);
    const auto target = trace.calls("vigem_target_add").back().at("target").get<std::uint64_t>();
    fire(target, 255, 64, 0);
    QTRY_VERIFY(meters->isVisible());
    EXPECT_EQ(meters->largeText(), "100 %");
    EXPECT_EQ(meters->smallText(), "25 %");
    fire(target, 0, 0, 0);
    QTRY_VERIFY(!meters->isVisible());
}

TEST_F(OnscreenPadPageTest, Screenshot)
{
    makeServer(options());
    startServer();
    showPage();
    sendKey(QEvent::KeyPress, Qt::Key_L, 0);
    QTRY_VERIFY(test::panelSettled(*page->panel()));
    ASSERT_TRUE(window->grab().save(test::screenshotDir() + QStringLiteral("/onscreen_pad_page.png")));
    // What the picture shows: the held L lights the right stick's right key (cyan border
    // and letter); the left key stays unlit.
    const auto cyanPixels = [](QWidget *w) {
        const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == palette::cyan.rgb();
        return count;
    };
    EXPECT_GT(cyanPixels(page->panel()->control(QStringLiteral("rs_right"))), 50);
    EXPECT_EQ(cyanPixels(page->panel()->control(QStringLiteral("rs_left"))), 0);
    sendKey(QEvent::KeyRelease, Qt::Key_L, 0);
}

} // namespace
} // namespace corvane
