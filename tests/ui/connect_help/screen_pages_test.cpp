// The Connect and Help pages inside the main window, with the app's own page bodies.
#include "app_options.h"
#include "check_row.h"
#include "connect_page.h"
#include "corvane_app.h"
#include "corvane_sim_paths.h"
#include "loopback_server.h"
#include "desk_button.h"
#include "desk_theme.h"
#include "help_page.h"
#include "pairing_cards.h"
#include "qr_tile.h"
#include "palette.h"
#include "sidebar.h"
#include "sim_trace.h"
#include "spinner.h"
#include "test_settings.h"
#include "transient_message.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebSocket>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

using EnvVar = test::ScopedEnv;

// Runs the whole app with its main window while the outside world is played by files and
// recorders. The constructor lays out the answers of the system tools, a test adjusts them and the
// environment, and openWindow() then builds the app and waits for its server. From there clicks
// travel through the real pages to the screen, and the results show in the current page body, in
// the programs and urls lists, or in the player rows that connectPhone() fills. Files in the
// system folder steer the installer: it runs until powershell.hold is withdrawn.
struct ScreenPages : ::testing::Test {
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    test::TempSettings store;
    test::FakeSystemDir system;
    QTemporaryDir programDir;
    QUdpSocket beaconSink;
    std::vector<QStringList> programs;
    std::vector<QUrl> urls;
    std::unique_ptr<CorvaneApp> app;
    std::vector<std::unique_ptr<QWebSocket>> phones;

    ScreenPages()
    {
        // Port 0 lets the system pick a free port, so test runs side by side do not collide.
        beaconSink.bind(QHostAddress::LocalHost, 0);
        // The firewall rule exists; the installer waits until the test lets it end and
        // then answers with the exit code in powershell.exit.
        system.answer(QStringLiteral("netsh-show.out"), "Rule Name: Corvane Server\n");
        system.answer(QStringLiteral("powershell.hold"), "");
        // Opening for writing is enough to create the file; it stays empty and closes when the
        // constructor ends.
        QFile installer(programDir.filePath(QStringLiteral("ViGEmBus_Setup.exe")));
        EXPECT_TRUE(installer.open(QIODevice::WriteOnly));
    }

    ~ScreenPages() override
    {
        // The phones go while the server they are connected to still exists; the app goes next,
        // before the store, the folders and the lists its callbacks write to.
        phones.clear();
        app.reset();
    }

    void openWindow(QSize size = {1200, 800})
    {
        CorvaneApp::Options o = test::appOptions(beaconSink, store, system.path(), programDir.path());
        // Records the call instead of starting anything: the program comes first and its arguments
        // follow, so a test reads programs[0][0] and programs[0].mid(1).
        o.seams.startProgram = [this](const QString &program, const QStringList &args) {
            programs.push_back(QStringList{program} + args);
        };
        o.seams.openUrl = [this](const QUrl &url) { urls.push_back(url); };
        app = std::make_unique<CorvaneApp>(o);
        app->window().resize(size);
        app->window().show();
        // connectPhone() needs the port of a running server, so the window counts as open once the
        // server is up.
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->server().running(); }, 10000));
    }

    ServerScreen &screen() { return app->screen(); }
    // Null while the body is some other page, which lets a test check where it is. Ask again after
    // go() rather than keeping the pointer.
    ConnectPage *connectPage() { return qobject_cast<ConnectPage *>(screen().body()); }
    HelpPage *helpPage() { return qobject_cast<HelpPage *>(screen().body()); }

    // The widget at the end of the controller row changes with the install state, a button or a
    // spinner, so it is looked up at each call. The Connect page must be the current one.
    QWidget *driverEnd() { return connectPage()->checkRows()[size_t(CheckRow::controller)]->endWidget(); }

    // The visible button with that label, once the page has been laid out and shown.
    DeskButton *button(QWidget *in, const QString &label)
    {
        // Polls for up to 2 seconds; if several visible buttons carry the label, the last one
        // found is returned.
        DeskButton *found = nullptr;
        (void)QTest::qWaitFor([&] { // the expectation below reports a miss
            for (DeskButton *b : in->findChildren<DeskButton *>())
                if (b->label() == label && b->isVisible())
                    found = b;
            return found != nullptr;
        }, 2000);
        // An ASSERT macro needs a function that returns void, so a miss is reported here and null
        // is returned.
        EXPECT_NE(found, nullptr) << label.toStdString();
        return found;
    }

    void connectPhone()
    {
        auto socket = std::make_unique<QWebSocket>();
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(app->server().setup().port())));
        // The list keeps the socket alive; destroying it would end the connection.
        phones.push_back(std::move(socket));
        // Counts all phones so far: the second call waits for exactly 2 players, so the earlier
        // phones must still be connected.
        const size_t want = phones.size();
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->server().players().list().size() == want; }, 10000));
    }

    void saveShot(const QString &name)
    {
        const QString dir = qEnvironmentVariable("CORVANE_TEST_BUILD_DIR", QDir::tempPath()) +
                            QStringLiteral("/screenshots");
        QDir().mkpath(dir);
        QTest::qWait(300); // fades and fills have settled
        EXPECT_TRUE(app->window().grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(ScreenPages, ConnectAndHelpLeadWhereTheySay)
{
    system.answer(QStringLiteral("powershell.exit"), "0");
    QFile(system.filePath(QStringLiteral("netsh"))).remove(); // the rule cannot be added
    // Removing a file that is not there just returns false, so both names can be tried on either
    // platform. This comes before openWindow() so that the app never finds the tool.
    QFile(system.filePath(QStringLiteral("netsh.exe"))).remove(); // (the Windows stand-in)
    openWindow();
    ASSERT_NE(connectPage(), nullptr);

    QTest::mouseClick(button(connectPage(), QStringLiteral("How to fix")), Qt::LeftButton);
    EXPECT_EQ(screen().page(), Page::help);
    ASSERT_NE(helpPage(), nullptr);

    QTest::mouseClick(button(helpPage(), QStringLiteral("Open Game Controllers")), Qt::LeftButton);
    ASSERT_EQ(programs.size(), 1u);
    // Accepts a bare name or a full path, with or without .exe.
    EXPECT_TRUE(programs[0][0].contains(QRegularExpression(QStringLiteral("control(\\.exe)?$"))))
        << programs[0][0].toStdString();
    EXPECT_EQ(programs[0].mid(1), QStringList{QStringLiteral("joy.cpl")});
    QTest::mouseClick(button(helpPage(), QStringLiteral("ViGEmBus download page")), Qt::LeftButton);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], QUrl(ServerScreen::defaultDriverPage));

    // "Change" sits on the Connect page, and connectPage() is null while Help is shown.
    screen().go(Page::connect);
    QTest::mouseClick(button(connectPage(), QStringLiteral("Change")), Qt::LeftButton);
    EXPECT_EQ(screen().page(), Page::keys);
}

TEST_F(ScreenPages, InstallKeepsItsSpinnerAcrossPagesAndEndsWithTheMessage)
{
    // Stays set to the end of the test, so the driver is still missing when the failed install is
    // over.
    EnvVar missing("CORVANE_SIM_DRIVER", "missing");
    system.answer(QStringLiteral("powershell.exit"), "1"); // elevation declined
    openWindow();
    QTest::mouseClick(button(connectPage(), QStringLiteral("Install driver")), Qt::LeftButton);
    // powershell.hold is still in place, so the installer cannot end before the spinner has been
    // checked.
    EXPECT_TRUE(screen().installingDriver());
    EXPECT_NE(qobject_cast<Spinner *>(driverEnd()), nullptr);

    // The spinner belongs to the screen's state: it is there again after a visit to Help.
    screen().go(Page::help);
    screen().go(Page::connect);
    EXPECT_NE(qobject_cast<Spinner *>(driverEnd()), nullptr);
    saveShot(QStringLiteral("connect-installing"));

    // Lets the installer end, now with the exit code 1 set above.
    system.withdraw(QStringLiteral("powershell.hold"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen().installingDriver(); }, 10000));
    TransientMessage *message = TransientMessage::visibleIn(&screen());
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Driver installation failed or was cancelled.");
    // The button has replaced the spinner, so the owner can try again.
    auto *install = qobject_cast<DeskButton *>(driverEnd());
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->label(), "Install driver");
    saveShot(QStringLiteral("connect-install-failed"));
}

TEST_F(ScreenPages, SuccessfulInstallBringsTheDriverRowToReadyWithoutAMessage)
{
    // Held by pointer so that the variable can be ended in the middle of the test.
    auto missing = std::make_unique<EnvVar>("CORVANE_SIM_DRIVER", "missing");
    system.answer(QStringLiteral("powershell.exit"), "0");
    openWindow();
    // The phones join while the driver is missing, so the controllers checked at the end can only
    // have come after the install.
    connectPhone();
    connectPhone();
    QTest::mouseClick(button(connectPage(), QStringLiteral("Install driver")), Qt::LeftButton);
    // Must come before the hold is withdrawn: once the installer ends, the driver has to be found
    // already.
    missing.reset(); // the installer put the driver in place
    system.withdraw(QStringLiteral("powershell.hold"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen().installingDriver(); }, 10000));
    EXPECT_EQ(connectPage()->checkRows()[size_t(CheckRow::controller)]->state().state, Check::ok);
    EXPECT_EQ(TransientMessage::visibleIn(&screen()), nullptr);
    // Both phones got a virtual controller.
    QStringList details;
    // Rows and details are found by object name, and the text is read as a property, so the test
    // needs no knowledge of their classes.
    for (QWidget *row : connectPage()->findChildren<QWidget *>(QStringLiteral("playerRow")))
        details << row->findChild<QWidget *>(QStringLiteral("playerDetail"))->property("text").toString();
    EXPECT_EQ(details, (QStringList{"Phone 127.0.0.1 · Xbox controller 1",
                                    "Phone 127.0.0.1 · Xbox controller 2"}));
}

TEST_F(ScreenPages, WindowScreenshots)
{
    system.answer(QStringLiteral("powershell.exit"), "1");
    openWindow();
    connectPhone();
    // What each picture shows: the page's navigation item filled as the selected one,
    // the others not. The fills animate, so first wait until they are where they go.
    const auto filled = [&](Page p) {
        // One pixel stands for the fill: 4 px in from the left edge, at half the item's height.
        const QImage item = screen().navItem(p)->grab().toImage();
        return QColor(item.pixel(4, item.height() / 2)) == palette::raised;
    };
    const auto shows = [&](Page page) {
        (void)QTest::qWaitFor([&] {
            // Each item's fill must match its role: for Connect, filled(connect) is true and
            // filled(p) is false for the others.
            return !screen().fading() &&
                   std::all_of(allPages.begin(), allPages.end(), [&](Page p) { return filled(p) == (p == page); });
        }, 5000);
        // The wait's result is dropped on purpose; checking item by item here names the one that
        // is wrong.
        for (Page p : allPages)
            EXPECT_EQ(filled(p), p == page) << pageInfo(p).label.toStdString();
    };
    shows(Page::connect);
    saveShot(QStringLiteral("window-connect-wide"));
    screen().go(Page::help);
    shows(Page::help);
    saveShot(QStringLiteral("window-help-wide"));
    // Narrow enough for the compact sidebar; the page stays on Help, so the same selection must
    // survive the resize.
    app->window().resize(860, 700);
    shows(Page::help);
    saveShot(QStringLiteral("window-help-compact"));
    screen().go(Page::connect);
    shows(Page::connect);
    saveShot(QStringLiteral("window-connect-compact"));
}

// The window's texts use the typographic apostrophe (phone’s, can’t), never the straight
// one; only commands to copy keep theirs.
TEST_F(ScreenPages, TextsUseTheTypographicApostrophe)
{
    openWindow();
    connectPhone();
    for (Page page : allPages) {
        screen().go(page);
        // Texts are collected after the fade, when the incoming page is the one shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen().fading(); }, 2000));
        QStringList texts;
        // Labels count when they are visible within the window; the buttons below are all checked,
        // hidden ones included.
        for (QLabel *label : app->window().findChildren<QLabel *>())
            if (label->isVisibleTo(&app->window()))
                texts << label->text();
        for (DeskButton *b : app->window().findChildren<DeskButton *>())
            texts << b->label();
        // Without this an empty list would pass the loop below unnoticed.
        ASSERT_FALSE(texts.isEmpty());
        for (const QString &text : texts)
            EXPECT_FALSE(text.contains(QLatin1Char('\''))) << pageInfo(page).label.toStdString() << ": "
                                                           << text.toStdString();
    }
}

// At the window's default size both ways to pair (the app's code and the browser's) and
// the first players show without scrolling: the two cards stand side by side.
TEST_F(ScreenPages, BothCodesAndThePlayersFitTheDefaultWindow)
{
    openWindow(CorvaneApp::windowSize);
    // Pins the default size, since the claim about fitting and the picture's name both rest on it.
    ASSERT_EQ(app->window().size(), QSize(1200, 800));
    connectPhone();
    connectPhone();
    ASSERT_NE(connectPage(), nullptr);
    QTRY_COMPARE(connectPage()->findChildren<QWidget *>(QStringLiteral("playerRow")).size(), 2);
    // Lets pending layout work finish before positions are read.
    QApplication::processEvents();
    QWidget *view = screen().scrollArea()->viewport();
    // The whole widget must lie inside the viewport. In a view 700 px high, a row 60 px high at y
    // = 660 would end at 720 and fail, though most of it shows.
    const auto inView = [&](QWidget *w) {
        return w->isVisible() && view->rect().contains(QRect(w->mapTo(view, QPoint(0, 0)), w->size()));
    };
    const QList<QrTile *> codes = connectPage()->findChildren<QrTile *>();
    ASSERT_EQ(codes.size(), 2);
    for (QrTile *code : codes)
        EXPECT_TRUE(inView(code)) << code->text().toStdString();
    EXPECT_TRUE(connectPage()->pairingCards()->sideBySide());
    // Equal top edges confirm from the geometry that the cards stand side by side.
    EXPECT_EQ(codes[0]->mapTo(view, QPoint(0, 0)).y(), codes[1]->mapTo(view, QPoint(0, 0)).y());
    for (QWidget *row : connectPage()->findChildren<QWidget *>(QStringLiteral("playerRow")))
        EXPECT_TRUE(inView(row));
    // A view that had scrolled could also contain the widgets, so the position must still be at
    // the top.
    EXPECT_EQ(screen().scrollArea()->verticalScrollBar()->value(), 0);
    saveShot(QStringLiteral("window-connect-1200x800"));
}
