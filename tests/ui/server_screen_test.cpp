#include "screen_fixture.h"

#include "desk_button.h"
#include "desk_label.h"
#include "icon_widgets.h"
#include "palette.h"
#include "pulse_dot.h"
#include "sidebar.h"
#include "transient_message.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>

using namespace corvane;
using namespace corvane::test;

namespace {

// A file that cannot be opened counts as zero, so a trace that has not been created yet reads as
// "no such call".
int countInFile(const QString &path, const QByteArray &what)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return static_cast<int>(f.readAll().count(what));
}

} // namespace

// Only running without players pulses, since that is the state that waits for something. One
// player takes the singular, three the plural.
TEST(ServerStatusRule, ByRunningAndPlayers)
{
    struct Case {
        bool running;
        int players;
        QColor color;
        const char *label;
        bool pulse;
    } cases[] = {
        {true, 0, palette::warning, "Waiting for phone", true},
        {false, 0, palette::textFaint, "Server stopped", false},
        {true, 1, palette::success, "1 phone connected", false},
        {true, 3, palette::success, "3 phones connected", false},
        {true, 4, palette::success, "4 phones connected", false},
    };
    for (const auto &c : cases) {
        const ServerStatus s = serverStatusFor(c.running, c.players);
        EXPECT_EQ(s.color, c.color) << c.label;
        EXPECT_EQ(s.label, QString::fromUtf8(c.label));
        EXPECT_EQ(s.pulse, c.pulse) << c.label;
    }
}

// 900 is the first full width: 899 gives the 76 pixel sidebar, 900 the 240 pixel one. The page
// name moves into a tooltip only while compact.
TEST_F(ScreenFixture, SidebarIsCompactBelow900)
{
    showScreen(899);
    EXPECT_TRUE(screen->compact());
    EXPECT_EQ(screen->sidebar()->width(), 76);
    EXPECT_EQ(screen->navItem(Page::keys)->toolTip(), QStringLiteral("Key Mapping"));
    EXPECT_FALSE(screen->serverCard()->button()->isVisible());
    EXPECT_TRUE(screen->serverCard()->compactButton()->isVisible());

    screen->resize(900, 700);
    // Waiting for the new width lets the layout settle, and the plain checks after it rely on
    // that.
    QTRY_COMPARE(screen->sidebar()->width(), 240);
    EXPECT_FALSE(screen->compact());
    EXPECT_TRUE(screen->navItem(Page::keys)->toolTip().isEmpty());
    EXPECT_TRUE(screen->serverCard()->button()->isVisible());
    EXPECT_FALSE(screen->serverCard()->compactButton()->isVisible());
}

TEST_F(ScreenFixture, ServerCardWhileStoppedAndRunning)
{
    // Not shown yet: no first frame, no start.
    screen = std::make_unique<ServerScreen>(*server, keyMapping, settings, PageFactory{}, seams());
    screen->resize(1200, 800);
    ServerCard *card = screen->serverCard();
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Server stopped"));
    EXPECT_EQ(card->detailLabel()->text(), QStringLiteral("Phones can’t connect"));
    EXPECT_EQ(card->button()->label(), QStringLiteral("Start server"));
    EXPECT_EQ(card->button()->kind(), DeskButtonKind::primary);
    EXPECT_EQ(card->dot()->color(), palette::textFaint);
    EXPECT_FALSE(card->dot()->pulse());

    screen->show(); // the first frame starts the server
    ASSERT_TRUE(waitRunning());
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Waiting for phone"));
    EXPECT_EQ(card->detailLabel()->text(), server->setup().ip() + QLatin1Char(':') + QString::number(server->setup().port()));
    EXPECT_EQ(card->button()->label(), QStringLiteral("Stop server"));
    EXPECT_EQ(card->button()->kind(), DeskButtonKind::secondary);
    EXPECT_EQ(card->dot()->color(), palette::warning);
    EXPECT_TRUE(card->dot()->animating());

    QTest::mouseClick(card->button(), Qt::LeftButton);
    QTRY_VERIFY(!server->running());
    QTRY_COMPARE(card->statusLabel()->text(), QStringLiteral("Server stopped"));
    EXPECT_EQ(card->button()->label(), QStringLiteral("Start server"));
    EXPECT_FALSE(card->dot()->animating());

    // Compact: the power button follows the same state.
    screen->resize(800, 700);
    IconButton *power = card->compactButton();
    EXPECT_EQ(power->toolTip(), QStringLiteral("Start server"));
    EXPECT_EQ(power->color(), palette::accent);
    EXPECT_EQ(card->dot()->toolTip(), QStringLiteral("Server stopped"));
    QTest::mouseClick(power, Qt::LeftButton);
    ASSERT_TRUE(waitRunning());
    QTRY_COMPARE(power->toolTip(), QStringLiteral("Stop server"));
    EXPECT_EQ(power->color(), palette::textMuted);
}

TEST_F(ScreenFixture, StatusFollowsPlayers)
{
    showScreen(1200);
    ASSERT_TRUE(waitRunning());
    ServerCard *card = screen->serverCard();
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Waiting for phone"));
    EXPECT_TRUE(card->dot()->pulse());

    connectPhones(1);
    QTRY_COMPARE(card->statusLabel()->text(), QStringLiteral("1 phone connected"));
    EXPECT_EQ(card->dot()->color(), palette::success);
    EXPECT_FALSE(card->dot()->pulse());
    EXPECT_FALSE(card->dot()->animating());

    connectPhones(2);
    QTRY_COMPARE(card->statusLabel()->text(), QStringLiteral("3 phones connected"));
    EXPECT_EQ(card->dot()->color(), palette::success);
    EXPECT_FALSE(card->dot()->animating());
}

TEST_F(ScreenFixture, LeavingTheTestPageReleasesTheTestPad)
{
    QTemporaryDir traceDir;
    const QString trace = traceDir.filePath(QStringLiteral("trace.jsonl"));
    qputenv("CORVANE_SIM_TRACE", trace.toUtf8());
    showScreen(1200);
    ASSERT_TRUE(waitRunning());
    ASSERT_TRUE(server->setup().vigemAvailable());
    const QByteArray removed = "\"vigem_target_remove\"";

    // Connect → Help: nothing to release.
    screen->go(Page::help);
    screen->go(Page::test);
    CorvaneState pressed;
    pressed.a = true;
    server->onscreenPad().apply(pressed); // the test page's controller creates the pad
    EXPECT_EQ(countInFile(trace, removed), 0);

    screen->go(Page::test); // clicking the page shown keeps the pad
    EXPECT_EQ(countInFile(trace, removed), 0);
    EXPECT_EQ(screen->page(), Page::test);

    screen->go(Page::help);
    EXPECT_EQ(countInFile(trace, removed), 1);
    EXPECT_EQ(screen->page(), Page::help);
    qunsetenv("CORVANE_SIM_TRACE");
}

TEST_F(ScreenFixture, PagesFadeOnChangeOnly)
{
    showScreen(1200);
    ASSERT_TRUE(waitRunning());
    EXPECT_EQ(built, std::vector<Page>{Page::connect});
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Connect your phone"));
    // QPointer turns null when its widget is deleted, so the test can ask whether the old body is
    // gone without touching freed memory.
    QPointer<QWidget> connectBody = screen->body();

    // A phone joining refreshes without a fade and keeps the body.
    connectPhones(1);
    QTRY_COMPARE(screen->serverCard()->statusLabel()->text(), QStringLiteral("1 phone connected"));
    EXPECT_FALSE(screen->fading());
    EXPECT_EQ(screen->body(), connectBody.data());

    screen->go(Page::help);
    // No event loop turn lies between go() and these checks, so the fade must begin and the old
    // body must be deleted within the call itself.
    EXPECT_TRUE(screen->fading());
    EXPECT_TRUE(connectBody.isNull()); // the old body is gone, only its picture fades
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Help & troubleshooting"));
    EXPECT_EQ(screen->subtitleLabel()->text(), QStringLiteral("Fixes for the most common setup problems."));
    EXPECT_TRUE(screen->navItem(Page::help)->selected());
    EXPECT_FALSE(screen->navItem(Page::connect)->selected());
    QTRY_VERIFY_WITH_TIMEOUT(!screen->fading(), 1000);

    screen->go(Page::help); // same page: no fade, no new body
    EXPECT_FALSE(screen->fading());
    // The factory was asked for Help once although go() was called twice with it.
    EXPECT_EQ(built, (std::vector<Page>{Page::connect, Page::help}));

    // The navigation items switch pages too.
    QTest::mouseClick(screen->navItem(Page::keys), Qt::LeftButton);
    EXPECT_EQ(screen->page(), Page::keys);
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Key Mapping"));
}

// A start that fails stays visible until one succeeds: in the card, and, on another page,
// in a message on every failed Start.
TEST_F(ScreenFixture, AFailedStartStaysInTheCardAndEachFailedStartIsTold)
{
    QTcpServer occupant;
    ASSERT_TRUE(occupant.listen(QHostAddress::Any, 0));
    WsServer::Options o = loopbackOptions(beaconSink, folder.path(), folder.path());
    o.port = occupant.serverPort();
    server->dispose();
    server = std::make_unique<WsServer>(keyMapping, o);
    showScreen(1200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->setup().startFailures() == 1; }, 10000));
    const QString port = QString::number(o.port);
    ServerCard *card = screen->serverCard();
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Couldn’t start"));
    EXPECT_EQ(card->detailLabel()->text(), QStringLiteral("Port %1 is in use").arg(port));
    EXPECT_EQ(card->detailLabel()->toolTip(),
              QStringLiteral("Port %1 is in use by another program — close it, or use another port.").arg(port));
    // On Connect the page itself says so at its top: no message over it.
    EXPECT_EQ(TransientMessage::visibleIn(screen.get()), nullptr);

    screen->go(Page::help);
    for (int attempt = 2; attempt <= 3; ++attempt) {
        if (auto *shown = TransientMessage::visibleIn(screen.get()))
            shown->hide();
        QTest::mouseClick(card->button(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->setup().startFailures() == attempt; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return TransientMessage::visibleIn(screen.get()) != nullptr; }, 5000));
        EXPECT_TRUE(TransientMessage::visibleIn(screen.get())->text().contains(QStringLiteral("close it, or use another port")));
    }

    // Once the port is free, the next start clears it all.
    occupant.close();
    QTest::mouseClick(card->button(), Qt::LeftButton);
    ASSERT_TRUE(waitRunning());
    EXPECT_EQ(card->statusLabel()->text(), QStringLiteral("Waiting for phone"));
    EXPECT_TRUE(card->detailLabel()->toolTip().isEmpty());
}

// A fifth phone turned away leaves a trace in the window: a message, said once while it
// keeps trying.
TEST_F(ScreenFixture, AFifthPhoneTurnedAwayIsSaid)
{
    showScreen(1200);
    ASSERT_TRUE(waitRunning());
    connectPhones(4);
    EXPECT_EQ(TransientMessage::visibleIn(screen.get()), nullptr);
    QSignalSpy refused(&server->players(), &PlayersView::phoneRefused);
    for (int attempt = 0; attempt < 2; ++attempt) {
        QWebSocket fifth;
        QSignalSpy gone(&fifth, &QWebSocket::disconnected);
        fifth.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->setup().port())));
        ASSERT_TRUE(gone.wait(5000));
    }
    EXPECT_EQ(refused.count(), 2);
    QTRY_VERIFY(TransientMessage::visibleIn(screen.get()) != nullptr);
    EXPECT_EQ(TransientMessage::visibleIn(screen.get())->text(),
              QStringLiteral("A phone couldn’t join: all 4 player slots are taken."));
    EXPECT_EQ(screen->findChildren<TransientMessage *>().size(), 1);
}

// A copied identity refused while its phone plays (approval_test has the real one): the
// window names the player, once while the claimant keeps trying.
TEST_F(ScreenFixture, AnotherDeviceClaimingAPlayersIdentityIsSaid)
{
    showScreen(1200);
    ASSERT_TRUE(waitRunning());
    emit server->players().identityClaimed(2);
    emit server->players().identityClaimed(2);
    QTRY_VERIFY(TransientMessage::visibleIn(screen.get()) != nullptr);
    EXPECT_EQ(TransientMessage::visibleIn(screen.get())->text(),
              QStringLiteral("Refused: another device claims to be Player 2’s phone. Player 2 plays on."));
    EXPECT_EQ(screen->findChildren<TransientMessage *>().size(), 1);
}

TEST_F(ScreenFixture, OutsideProgramsGoThroughTheSeams)
{
    std::vector<std::pair<QString, QStringList>> programs;
    std::vector<QUrl> urls;
    // Starting from the full set matters: showScreen replaces any seams whose openSettings is
    // empty, and the two recorders set below would be lost with them.
    ServerScreen::Seams s = seams();
    s.startProgram = [&](const QString &program, const QStringList &arguments) {
        programs.emplace_back(program, arguments);
    };
    s.openUrl = [&](const QUrl &url) { urls.push_back(url); };
    showScreen(1200, s);

    screen->openGameControllers();
    ASSERT_EQ(programs.size(), 1u);
    // Both sides are made absolute before comparing. The program must come from the given system
    // folder, not from a search of PATH.
    EXPECT_EQ(QFileInfo(programs[0].first).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(programs[0].first).fileName().startsWith(QStringLiteral("control")));
    EXPECT_EQ(programs[0].second, QStringList{QStringLiteral("joy.cpl")});

    screen->openDriverPage();
    // The address is written between two calls on the same screen, so it has to be read at each
    // call: the first opens the default, the second this one.
    store.open()->setValue(ServerScreen::driverPageKey, QStringLiteral("https://example.invalid/driver"));
    screen->openDriverPage();
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[0], QUrl(ServerScreen::defaultDriverPage));
    EXPECT_EQ(urls[1], QUrl(QStringLiteral("https://example.invalid/driver")));
}

TEST_F(ScreenFixture, GameControllersStartsControlFromTheSystemFolderWithoutAShell)
{
    // The real starter, with a stand-in `control` that writes down its arguments.
    QFile control(folder.filePath(QStringLiteral("control")));
    ASSERT_TRUE(control.open(QIODevice::WriteOnly));
    // The script writes one argument per line into a log beside itself, so an argument that was
    // split or added would show as an extra line.
    control.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/control.log\"\n");
    // Closing flushes the script and is needed before it runs: Linux refuses to execute a file
    // that is still open for writing.
    control.close();
    control.setPermissions(control.permissions() | QFile::ExeOwner);
    ServerScreen::Seams s = seams();
    // An empty startProgram leaves the screen to use its real starter, while the other seams stay
    // in place.
    s.startProgram = {};
    showScreen(1200, s);
    screen->openGameControllers();
    const QString logPath = folder.filePath(QStringLiteral("control.log"));
    // The shell creates the log before printf fills it, so waiting for the file to exist could
    // read it empty. Waiting for a size above zero avoids that.
    QTRY_VERIFY(QFileInfo(logPath).size() > 0);
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), QByteArray("joy.cpl\n"));
}
