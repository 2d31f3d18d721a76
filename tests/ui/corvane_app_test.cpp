#include "app_options.h"
#include "corvane_app.h"
#include "screen_fixture.h"
#include "desk_button.h"
#include "icon_widgets.h"
#include "palette.h"
#include "sidebar.h"
#include "cross_fade.h"

#include <QScrollArea>
#include <QScrollBar>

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
        CorvaneApp::Options o = appOptions(beaconSink, store, folder.path(), QString());
        o.server.systemDir.clear(); // no system folder: no netsh here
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

// The lowest bottom edge of the visible widgets inside the page body, in the coordinates
// of the scrolled content.
int contentBottom(ServerScreen &screen)
{
    QWidget *content = screen.scrollArea()->widget();
    int bottom = 0;
    for (QWidget *w : screen.body()->findChildren<QWidget *>())
        if (w->isVisibleTo(content))
            bottom = std::max(bottom, w->mapTo(content, QPoint(0, w->height())).y());
    return bottom;
}

double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            differing += x.pixel(col, row) != y.pixel(col, row);
    return double(differing) / (double(x.width()) * x.height());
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
    EXPECT_EQ(&contexts[0]->host, &app.screen().host());
}

TEST_F(AppFixture, WindowTitleSizeAndLimits)
{
    CorvaneApp app(options());
    QWidget &window = app.window();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane Server"));
    EXPECT_EQ(window.geometry(), QRect(100, 80, 1200, 800));
    EXPECT_EQ(window.minimumSize(), QSize(820, 600));
    EXPECT_EQ(app.screen().page(), Page::connect);

    // With a frame (a Windows title bar and borders), the frame is 1200 × 800 at (100, 80)
    // and at least 820 × 600; the client area is what is inside it.
    app.fitFrame(QMargins(8, 31, 8, 8));
    EXPECT_EQ(window.geometry(), QRect(108, 111, 1184, 761));
    EXPECT_EQ(window.minimumSize(), QSize(804, 561));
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
    DeskButton *power = app.screen().serverCard()->button();
    QTRY_COMPARE(power->currentFill(), DeskButton::lookOf(power->kind()).fill);
    saveShot(window, QStringLiteral("main-wide-stopped"));
    // What the pictures show: the sidebar, then its 1 px line, 240 wide; 76 when compact.
    const auto colourAt = [&](int x) { return QColor(window.grab().toImage().pixel(x, 400)); };
    EXPECT_EQ(colourAt(239), palette::sidebar);
    EXPECT_EQ(colourAt(240), palette::line);

    window.resize(860, 640);
    QTRY_VERIFY(app.screen().compact());
    saveShot(window, QStringLiteral("main-compact-stopped"));
    EXPECT_EQ(colourAt(75), palette::sidebar);
    EXPECT_EQ(colourAt(76), palette::line);

    app.screen().serverCard()->compactButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    app.screen().go(Page::keys);
    QTRY_VERIFY(!app.screen().fading());
    saveShot(window, QStringLiteral("main-compact-running-keys"));
}

// The cross-fade ends on a picture of the incoming page as it is then shown: laid out,
// title on top, body in place.
TEST_F(AppFixture, FadeEndsOnThePageAsItWillLook)
{
    CorvaneApp app(options(true));
    QWidget &window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    for (Page page : {Page::help, Page::keys, Page::connect}) {
        app.screen().go(page);
        ASSERT_TRUE(app.screen().fading());
        const QImage faded = app.screen().crossFade()->target().toImage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.screen().fading(); }, 2000));
        const QImage live = app.screen().scrollArea()->grab().toImage();
        EXPECT_LT(differingShare(faded, live), 0.01) << pageInfo(page).title.toStdString();
    }
}

// No page scrolls into empty space: the scrolled content ends with the page's last
// widget and the content area's bottom spacing; it scrolls only when that is taller
// than the view by more than the spacing (which gives way first).
TEST_F(AppFixture, PagesScrollOnlyAsFarAsTheirContent)
{
    constexpr int bottomSpacing = 28;
    CorvaneApp app(options(true));
    QWidget &window = app.window();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    for (QSize size : {CorvaneApp::windowSize, CorvaneApp::windowMinimum}) {
        window.resize(size);
        for (Page page : allPages) {
            app.screen().go(page);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !app.screen().fading(); }, 2000));
            QApplication::processEvents();
            QScrollArea *scroll = app.screen().scrollArea();
            const int view = scroll->viewport()->height();
            const int needed = contentBottom(app.screen()) + bottomSpacing;
            const int range = scroll->verticalScrollBar()->maximum();
            // The bottom spacing gives way first: no scrolling for less than it.
            const int over = needed - view;
            EXPECT_NEAR(range, over > bottomSpacing ? over : 0, 2)
                << pageInfo(page).title.toStdString() << " at " << size.width() << "x" << size.height();
        }
    }
}
