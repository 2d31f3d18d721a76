// The window as a desktop program: its tray icon and menu, what closing the window does,
// starting with the session, the port chosen when the usual one is taken, and telling of
// a phone that waits.
#include "app_options.h"
#include "app_settings.h"
#include "connect_page.h"
#include "corvane_app.h"
#include "desk_button.h"
#include "desktop_settings.h"
#include "desktop_shell.h"
#include "fake_page_host.h"
#include "desk_label.h"
#include "desk_theme.h"
#include "session_start.h"
#include "sidebar.h"
#include "toggle_switch.h"
#include "tray.h"
#include "ws_server.h"

#include <QAction>
#include <QScrollArea>
#include <QScrollBar>
#include "transient_message.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

// Where a test's session entry goes: a folder here, a key of the tests' own under Wine.
#ifdef _WIN32
QString sessionLocation(const QTemporaryDir &dir)
{
    return QStringLiteral("HKEY_CURRENT_USER\\Software\\Corvane Tests\\Run\\") + QFileInfo(dir.path()).fileName();
}
#else
QString sessionLocation(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("autostart")); }
#endif

struct DesktopFixture : ::testing::Test {
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    TempSettings store;
    QTemporaryDir folder;
    QUdpSocket beaconSink;
    int quits = 0;

    CorvaneApp::Options options()
    {
        CorvaneApp::Options o = appOptions(beaconSink, store, folder.path(), QString());
        o.server.systemDir.clear();
        o.sessionStart = SessionStart(sessionLocation(folder), QStringLiteral("/opt/corvane/bin/corvane"));
        return o;
    }

    static QStringList texts(const QMenu &menu)
    {
        QStringList out;
        for (QAction *a : menu.actions())
            out << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return out;
    }
    static QMenu &playersMenu(Tray &tray) { return *tray.menu()->actions().at(2)->menu(); }
};

// The entry is written where the session looks, starts this program in the tray, and is
// removed again; the setting reads the entry itself.
TEST_F(DesktopFixture, StartingWithTheSessionWritesAndRemovesTheEntry)
{
    AppSettings settings(store.factory(), SessionStart(sessionLocation(folder), QStringLiteral("/opt/corvane/bin/corvane")));
    ASSERT_TRUE(settings.sessionStartOffered());
    EXPECT_FALSE(settings.startWithSession()); // off by default
    QString error;
    ASSERT_TRUE(settings.setStartWithSession(true, &error)) << error.toStdString();
    EXPECT_TRUE(settings.startWithSession());
#ifndef _WIN32
    QFile entry(sessionLocation(folder) + QStringLiteral("/corvane.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=/opt/corvane/bin/corvane --tray\n"))) << text.toStdString();
#else
    const QSettings key(sessionLocation(folder), QSettings::NativeFormat);
    EXPECT_EQ(key.value(QStringLiteral("Corvane Server")).toString(),
              QStringLiteral("\"\\opt\\corvane\\bin\\corvane\" --tray"));
#endif
    // A second instance of the settings (the next run) sees it on.
    EXPECT_TRUE(AppSettings(store.factory(), SessionStart(sessionLocation(folder), QStringLiteral("x"))).startWithSession());
    ASSERT_TRUE(settings.setStartWithSession(false, &error)) << error.toStdString();
    EXPECT_FALSE(settings.startWithSession());
    EXPECT_TRUE(settings.setStartWithSession(false)); // nothing there: nothing to do
}

#ifndef _WIN32
// Program paths that need quoting in a desktop entry's Exec line.
TEST(SessionStartCommand, QuotesWhatTheExecLineReserves)
{
    const struct {
        const char *program;
        const char *command;
    } cases[] = {
        {"/usr/bin/corvane", "/usr/bin/corvane --tray"},
        {"/home/a b/corvane", "\"/home/a b/corvane\" --tray"},
        {"/home/$x/100%/corvane", "\"/home/\\\\$x/100%%/corvane\" --tray"},
        {"/home/q\"uote/corvane", "\"/home/q\\\\\"uote/corvane\" --tray"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SessionStart(QStringLiteral("/tmp"), QString::fromUtf8(c.program)).command(), QString::fromUtf8(c.command))
            << c.program;
}
#endif

// The window's settings are kept across a restart; the chosen port is used by the next
// run's server unless the command line named one.
TEST_F(DesktopFixture, SettingsAndTheChosenPortAreKeptAcrossARestart)
{
    {
        AppSettings settings(store.factory());
        settings.setKeepInTray(true);
        settings.setChosenPort(7790);
    }
    AppSettings again(store.factory());
    EXPECT_TRUE(again.keepInTray());
    EXPECT_EQ(again.chosenPort(), 7790);

    CorvaneApp app(options());
    EXPECT_EQ(app.server().setup().requestedPort(), 7790);
    CorvaneApp::Options told = options();
    told.server.port = 0;
    told.portFromCommandLine = true; // --port 0
    CorvaneApp app2(std::move(told));
    EXPECT_EQ(app2.server().setup().requestedPort(), 0);
}

// The icon and its menu follow the server: stopped, a failed start, running, players, a
// phone waiting.
TEST_F(DesktopFixture, TheTrayFollowsTheServer)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    CorvaneApp::Options o = options();
    o.server.port = occupant.serverPort();
    o.server.approval = Approval::ask;
    CorvaneApp app(std::move(o));
    DesktopShell shell(app);
    QObject::connect(&shell, &DesktopShell::quitRequested, [this] { ++quits; });
    Tray &tray = shell.tray();
    if (!Tray::available())
        std::printf("[ note ] no system tray on this desktop: the icon is not shown, its menu is checked\n");
    EXPECT_EQ(tray.visible(), Tray::available());

    EXPECT_EQ(tray.state(), Tray::State::stopped);
    EXPECT_EQ(texts(*tray.menu()),
              (QStringList{"Show Corvane", "—", "Players", "Start server", "—", "Quit Corvane"}));

    QCoro::waitFor(app.server().start());
    EXPECT_EQ(tray.state(), Tray::State::failed);
    EXPECT_TRUE(tray.toolTip().contains(QStringLiteral("Couldn’t start: Port %1 is in use").arg(occupant.serverPort())))
        << tray.toolTip().toStdString();

    occupant.close();
    tray.menu()->actions().at(3)->trigger(); // Start server
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(app.server().running()); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.state() == Tray::State::running; }, 5000));
    EXPECT_EQ(texts(*tray.menu()).at(3), QStringLiteral("Stop server"));
    EXPECT_EQ(texts(playersMenu(tray)), QStringList{"No phone connected"});

    // A phone that waits: the icon says so, and the menu takes the owner to it.
    QWebSocket phone;
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(app.server().setup().port())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.state() == Tray::State::waiting; }, 10000));
    EXPECT_TRUE(tray.toolTip().endsWith(QStringLiteral("\n1 phone waiting to join")));
    const QString address = app.server().admission().waitingPhones().at(0).address;
    ASSERT_EQ(texts(playersMenu(tray)), QStringList{QStringLiteral("Waiting to join · ") + address});
    app.screen().go(Page::help);
    playersMenu(tray).actions().at(0)->trigger();
    EXPECT_EQ(app.screen().page(), Page::connect);
    EXPECT_TRUE(app.window().isVisible());

    app.server().admission().allowPhone(app.server().admission().waitingPhones().at(0).id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.state() == Tray::State::playing; }, 5000));
    EXPECT_EQ(texts(playersMenu(tray)), QStringList{QStringLiteral("Player 1 · ") + address});
    EXPECT_TRUE(tray.toolTip().endsWith(QStringLiteral("1 phone connected")));

    tray.menu()->actions().at(5)->trigger(); // Quit
    EXPECT_EQ(quits, 1);
    app.server().dispose();
}

// Closing the window ends the program unless it is kept in the tray (and there is one).
TEST_F(DesktopFixture, ClosingTheWindowEndsTheProgramUnlessKeptInTheTray)
{
    CorvaneApp app(options());
    DesktopShell shell(app);
    QObject::connect(&shell, &DesktopShell::quitRequested, [this] { ++quits; });
    shell.start(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    app.window().close();
    EXPECT_EQ(quits, 1);

    app.settings().setKeepInTray(true);
    app.window().show();
    app.window().close();
    if (!Tray::available()) {
        // Nowhere to keep it: closing still ends the program, and the setting is not offered.
        EXPECT_EQ(quits, 2);
        EXPECT_FALSE(app.settings().trayAvailable());
        GTEST_SKIP() << "no system tray on this desktop";
    }
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(app.window().isVisible());
    EXPECT_TRUE(app.settings().trayAvailable());
    app.server().dispose();
}

// A phone that waits while the window is not in front is told outside the window; one
// that waits while the owner looks at the window is not.
TEST_F(DesktopFixture, AWaitingPhoneIsToldWhenTheWindowIsNotInFront)
{
    CorvaneApp::Options o = options();
    o.server.approval = Approval::ask;
    CorvaneApp app(std::move(o));
    DesktopShell shell(app);
    QObject::connect(&shell, &DesktopShell::quitRequested, [this] { ++quits; });
    QSignalSpy told(&shell.tray(), &Tray::told);
    shell.start(true); // started with the session: no window, the server runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(app.server().running()); }, 10000));
    EXPECT_EQ(app.window().isVisible(), !Tray::available()); // else shown minimised

    QWebSocket phone;
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(app.server().setup().port())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return told.size() == 1; }, 10000));
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("A phone wants to join"));
    EXPECT_EQ(told.at(0).at(1).toString(), QStringLiteral("The Corvane app at %1 — open Corvane to allow or deny it.")
                                               .arg(app.server().admission().waitingPhones().at(0).address));
    // The sidebar's Connect item carries the count.
    EXPECT_EQ(app.screen().navItem(Page::connect)->badge(), 1);

    // With the window in front, the next one is shown there only.
    shell.bringToFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.window()));
    QWebSocket second;
    second.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(app.server().setup().port())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.screen().navItem(Page::connect)->badge() == 2; }, 10000));
    EXPECT_EQ(told.size(), 1);
    app.server().dispose();
}

// A card that appears at the top of a page scrolled down does not move what is in view;
// the message says where the card is.
TEST_F(DesktopFixture, AWaitingCardDoesNotMoveWhatIsInView)
{
    CorvaneApp::Options o = options();
    o.server.approval = Approval::ask;
    CorvaneApp app(std::move(o));
    DesktopShell shell(app);
    QObject::connect(&shell, &DesktopShell::quitRequested, [this] { ++quits; });
    app.window().resize(820, 600);
    shell.start(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    QScrollArea *scroll = app.screen().scrollArea();
    QScrollBar *bar = scroll->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->maximum() > 200; }, 5000));
    // The page's layout settles level by level before it is scrolled.
    for (int turn = 0; turn < 8; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    QWidget *content = scroll->widget();
    QWidget *looked =
        content->childAt(content->mapFrom(scroll->viewport(), scroll->viewport()->rect().center()));
    ASSERT_NE(looked, nullptr);
    const QPoint before = looked->mapTo(scroll->viewport(), QPoint());

    QWebSocket phone;
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(app.server().setup().port())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return TransientMessage::visibleIn(&app.screen()) != nullptr; }, 10000));
    EXPECT_EQ(TransientMessage::visibleIn(&app.screen())->text(),
              QStringLiteral("A phone wants to join — its card is at the top of this page."));
    EXPECT_EQ(looked->mapTo(scroll->viewport(), QPoint()), before);
    EXPECT_TRUE(content->findChild<QWidget *>(QStringLiteral("waitingPhones"))->isVisible());
    app.server().dispose();
}

// A fifth phone turned away is said under the players on Connect, not over them.
TEST_F(DesktopFixture, AFifthPhoneIsSaidUnderThePlayers)
{
    CorvaneApp app(options());
    DesktopShell shell(app);
    QObject::connect(&shell, &DesktopShell::quitRequested, [this] { ++quits; });
    shell.start(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.server().running(); }, 10000));
    std::vector<std::unique_ptr<QWebSocket>> phones;
    for (int i = 0; i < 5; ++i) {
        phones.push_back(std::make_unique<QWebSocket>());
        phones.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(app.server().setup().port())));
        if (i < 4) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return int(app.server().players().list().size()) == i + 1; }, 5000));
        }
    }
    auto *note = app.screen().body()->findChild<QWidget *>(QStringLiteral("refusedNote"));
    ASSERT_NE(note, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return note->isVisible(); }, 5000));
    EXPECT_EQ(TransientMessage::visibleIn(&app.screen()), nullptr);
    app.server().dispose();
}

// The Connect page says why a start failed and what to do, offers another port, and
// the port it started on is remembered.
TEST_F(DesktopFixture, AnotherPortCanBeChosenWhenTheUsualOneIsTaken)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    QTcpServer freePort;
    ASSERT_TRUE(freePort.listen(QHostAddress::Any, 0));
    const quint16 other = freePort.serverPort();
    freePort.close();

    CorvaneApp::Options o = options();
    o.server.port = occupant.serverPort();
    o.portFromCommandLine = true;
    CorvaneApp app(std::move(o));
    DesktopShell shell(app);
    QObject::connect(&shell, &DesktopShell::quitRequested, [this] { ++quits; });
    shell.start(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(app.server().setup().startFailures() == 1); }, 10000));
    auto *page = app.screen().body()->findChild<ConnectPage *>() ? app.screen().body()->findChild<ConnectPage *>()
                                                                   : qobject_cast<ConnectPage *>(app.screen().body());
    ASSERT_NE(page, nullptr);
    auto *title = page->findChild<DeskLabel *>(QStringLiteral("stoppedTitle"));
    auto *text = page->findChild<DeskLabel *>(QStringLiteral("stoppedText"));
    EXPECT_EQ(title->text(), QStringLiteral("The server couldn’t start"));
    EXPECT_EQ(text->text(), QStringLiteral("Port %1 is in use by another program — close it, or use another port.")
                                .arg(occupant.serverPort()));
    ASSERT_TRUE(page->portField()->isVisible());
    EXPECT_EQ(page->portField()->text(), QString::number(occupant.serverPort() + 1));

    // What is not a port is refused with a word, and nothing starts.
    page->portField()->setText(QStringLiteral("0"));
    auto *startOnPort = page->findChild<DeskButton *>(QStringLiteral("startOnPort"));
    QTest::mouseClick(startOnPort, Qt::LeftButton);
    EXPECT_EQ(app.server().setup().requestedPort(), occupant.serverPort());

    page->portField()->setText(QString::number(other));
    QTest::mouseClick(startOnPort, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(app.server().running()); }, 10000));
    EXPECT_EQ(app.server().setup().port(), other);
    EXPECT_EQ(app.settings().chosenPort(), other);
    EXPECT_EQ(AppSettings(store.factory()).chosenPort(), other); // the next run's
    app.server().dispose();
}

// The settings section offers only what this desktop has, and its switches change the
// settings.
TEST_F(DesktopFixture, TheSettingsSectionOffersWhatTheDesktopHas)
{
    AppSettings settings(store.factory(), SessionStart(sessionLocation(folder), QStringLiteral("/opt/corvane")));
    FakePageHost host;
    DesktopSettings section(settings, host);
    section.resize(800, 300);
    section.show();
    EXPECT_FALSE(section.traySwitch()->isVisibleTo(&section));
    EXPECT_TRUE(section.sessionSwitch()->isVisibleTo(&section));
    settings.setTrayAvailable(true);
    EXPECT_TRUE(section.traySwitch()->isVisibleTo(&section));

    QTest::mouseClick(section.traySwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings.keepInTray());
    QTest::mouseClick(section.sessionSwitch(), Qt::LeftButton);
    EXPECT_TRUE(settings.startWithSession());
    QTest::mouseClick(section.sessionSwitch(), Qt::LeftButton);
    EXPECT_FALSE(settings.startWithSession());
    EXPECT_TRUE(host.messages.isEmpty());

    AppSettings none; // no session entry and no tray: nothing to offer
    DesktopSettings empty(none, host);
    EXPECT_TRUE(empty.isHidden());
}

} // namespace
