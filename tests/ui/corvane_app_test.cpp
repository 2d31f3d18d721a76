#include "corvane_app.h"
#include "screen_fixture.h"
#include "desk_button.h"
#include "icon_widgets.h"
#include "sidebar.h"

#include <QDir>

using namespace corvane;
using namespace corvane::test;

namespace {

struct AppFixture : ::testing::Test {
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    TempSettings store;
    QTemporaryDir folder;
    QUdpSocket beaconSink;
    std::vector<PageContext *> contexts;

    CorvaneApp::Options options(bool realPages = false)
    {
        CorvaneApp::Options o;
        o.server = loopbackOptions(beaconSink, QString()); // no system folder: no netsh here
        o.store = store.factory();
        o.seams.systemDir = folder.path();
        o.seams.startProgram = [](const QString &, const QStringList &) { ADD_FAILURE() << "program started"; };
        o.seams.openUrl = [](const QUrl &) { ADD_FAILURE() << "browser opened"; };
        o.seams.openSettings = store.factory();
        if (!realPages)
            o.pages = [this](Page, PageContext &context) -> QWidget * {
                contexts.push_back(&context);
                return nullptr;
            };
        return o;
    }
};

// Saves a picture of the window into the build folder, for looking at.
void saveShot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("CORVANE_TEST_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

TEST_F(AppFixture, SharedObjectsAreCreatedOnceAndHandedToThePages)
{
    CorvaneApp app(options());
    KeyMappingService &keyMapping = app.keyMapping();
    EXPECT_EQ(&app.keyMapping(), &keyMapping);
    EXPECT_EQ(&app.server(), &app.server());
    EXPECT_EQ(&app.settings(), &app.settings());
    EXPECT_DOUBLE_EQ(app.settings().touchpadSensitivity(), 1.5);

    app.window();
    ASSERT_EQ(contexts.size(), 1u);
    EXPECT_EQ(&contexts[0]->keyMapping, &keyMapping);
    EXPECT_EQ(&contexts[0]->server, &app.server());
    EXPECT_EQ(&contexts[0]->settings, &app.settings());
    EXPECT_EQ(&contexts[0]->screen, &app.screen());
}

TEST_F(AppFixture, WindowTitleSizeAndLimits)
{
    CorvaneApp app(options());
    QWidget &window = app.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Server"));
    EXPECT_EQ(window.geometry(), QRect(100, 80, 1200, 800));
    EXPECT_EQ(window.minimumSize(), QSize(820, 600));
    EXPECT_EQ(app.screen().page(), Page::connect);
}

TEST_F(AppFixture, ScreenshotsWideAndCompactRunningAndStopped)
{
    CorvaneApp app(options(true));
    QWidget &window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    QTest::qWait(400); // the dot's halo is mid-pulse
    saveShot(window, QStringLiteral("main-wide-running"));

    app.screen().serverCard()->button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.server().running(); }, 10000));
    QTest::qWait(300); // the button's fill has settled
    saveShot(window, QStringLiteral("main-wide-stopped"));

    window.resize(860, 640);
    QTest::qWait(50);
    EXPECT_TRUE(app.screen().compact());
    saveShot(window, QStringLiteral("main-compact-stopped"));

    app.screen().serverCard()->compactButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    app.screen().go(Page::keys);
    QTest::qWait(300);
    saveShot(window, QStringLiteral("main-compact-running-keys"));
}
