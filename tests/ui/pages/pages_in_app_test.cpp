// The Key Mapping and Test pages inside the application's window, as the user meets them.
#include "corvane_app.h"

#include "app_options.h"
#include "corvane_sim_paths.h"
#include "loopback_server.h"
#include "desk_button.h"
#include "desk_theme.h"
#include "key_catalogue.h"
#include "key_cap.h"
#include "key_mapping_panel.h"
#include "mode_tile.h"
#include "page_test_support.h"
#include "physical_key.h"
#include "sim_trace.h"
#include "onscreen_pad_panel.h"
#include "pad_control.h"
#include "onscreen_pad_page.h"
#include "test_settings.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cstring>

namespace corvane {
namespace {

struct PagesInApp : ::testing::Test {
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    test::SimTrace trace;
    test::TempSettings store;
    QTemporaryDir folder; // no programs in it: nothing outside runs
    QUdpSocket beaconSink;
    std::vector<QStringList> started;

    CorvaneApp::Options options()
    {
        beaconSink.bind(QHostAddress::LocalHost, 0);
        CorvaneApp::Options o = test::appOptions(beaconSink, store, folder.path(), folder.path());
        o.seams.startProgram = [this](const QString &program, const QStringList &args) {
            started.push_back(QStringList{program} + args);
        };
        return o;
    }

    static void shot(QWidget &window, const char *name)
    {
        QTest::qWait(250); // the page fade and the highlights settle
        EXPECT_TRUE(window.grab().save(test::screenshotDir() + QLatin1Char('/') + QLatin1String(name)));
    }
};

TEST_F(PagesInApp, KeysAndTestPagesDriveTheSharedObjects)
{
    CorvaneApp app(options());
    QWidget &window = app.window();
    test::showActive(window, CorvaneApp::windowSize);
    QTRY_VERIFY_WITH_TIMEOUT(app.server().running(), 10000);

    // Key Mapping: a capture in the real window binds through the shared service.
    app.screen().go(Page::keys);
    QTRY_VERIFY(!app.screen().fading());
    auto *keys = qobject_cast<KeyMappingPanel *>(app.screen().body());
    ASSERT_NE(keys, nullptr);
    QTest::mouseClick(keys->keyCap(PadInput::rt), Qt::LeftButton);
    ASSERT_EQ(keys->listening(), PadInput::rt);
    test::sendKey(QEvent::KeyPress, Qt::Key_E, nativeScanCodeOf(0x08).value(), QStringLiteral("e"));
    EXPECT_EQ(app.keyMapping().keyFor(PadInput::rt), keysById("e"));
    QTest::mouseClick(keys->keyCap(PadInput::rs), Qt::LeftButton);
    test::sendKey(QEvent::KeyPress, Qt::Key_NumLock, nativeScanCodeOf(0x53).value());
    shot(window, "app_keys.png");
    QTest::mouseClick(keys->modeTile(OutputMode::both), Qt::LeftButton);
    EXPECT_EQ(app.keyMapping().mode(), OutputMode::both);

    // Test Controller: the panel has the focus at once and drives the test pad and keys.
    app.screen().go(Page::test);
    QTRY_VERIFY(!app.screen().fading());
    auto *test = qobject_cast<OnscreenPadPage *>(app.screen().body());
    ASSERT_NE(test, nullptr);
    QTRY_VERIFY(test->panel()->hasFocus());
    EXPECT_EQ(test->banner(), OnscreenPadPage::Banner::live);
    QTest::mouseClick(test->joyButton(), Qt::LeftButton);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(started[0].first().contains(QRegularExpression(QStringLiteral("control(\\.exe)?$"))))
        << started[0].first().toStdString();
    EXPECT_EQ(started[0].mid(1), QStringList{QStringLiteral("joy.cpl")});
    // The button took the focus; the banner gives it back to the panel.
    QTest::mouseClick(test->panel()->focusBanner(), Qt::LeftButton);
    ASSERT_TRUE(test->panel()->hasFocus());
    trace.clear();
    test::sendKey(QEvent::KeyPress, Qt::Key_W, 0);
    const auto reports = trace.reports();
    ASSERT_FALSE(reports.empty());
    std::int16_t thumbLY;
    std::memcpy(&thumbLY, reports.back().data() + 6, 2);
    EXPECT_EQ(thumbLY, 32767);
    EXPECT_EQ(trace.sendInputRecords().size(), 1u); // W bound to L-Stick Up, mode both
    QTest::mousePress(test->panel()->control(QStringLiteral("rt_btn")), Qt::LeftButton, {},
                      test->panel()->control(QStringLiteral("rt_btn"))->controlRect().center());
    shot(window, "app_test.png");
    QTest::mouseRelease(test->panel()->control(QStringLiteral("rt_btn")), Qt::LeftButton, {},
                        test->panel()->control(QStringLiteral("rt_btn"))->controlRect().center());

    // Leaving the page releases the test pad and its keys; the panel sends nothing after.
    trace.clear();
    app.screen().go(Page::help);
    // Wait for the removal itself, and for the page change to end, before looking for
    // what must not have come.
    QTRY_VERIFY(!trace.calls("vigem_target_remove").empty());
    QTRY_VERIFY(!app.screen().fading());
    EXPECT_TRUE(trace.reports().empty());
    const auto inputs = trace.sendInputRecords();
    ASSERT_EQ(inputs.size(), 1u); // the key-up of W
}

} // namespace
} // namespace corvane
