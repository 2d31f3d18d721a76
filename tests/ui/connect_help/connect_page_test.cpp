/*
 * Puts a real ConnectPage on top of a WsServer reached over loopback and checks what a user would
 * see: the pairing text and its QR code, the check rows, the player rows, messages and layout. The
 * usual order in a test is to set simulation variables, then call makeServer(), start() and
 * connectPhone(), because each step needs the one before it. Server and phone events reach the
 * page through the Qt event loop, so checks that follow network traffic poll with the QTRY macros.
 * Checks that follow a direct call or a click on the page mostly read the result at once. The last
 * test needs no server and measures an address box by itself.
 */
#include "connect_page.h"
#include "address_box.h"
#include "check_row.h"
#include "copy_button.h"
#include "pill.h"
#include "corvane_sim_paths.h"
#include "desk_button.h"
#include "desk_label.h"
#include "desk_theme.h"
#include "../fake_page_host.h"
#include "fake_system_dir.h"
#include "loopback_server.h"
#include "icon_widgets.h"
#include "key_mapping_service.h"
#include "link_badge.h"
#include "page_shots.h"
#include "other_addresses.h"
#include "palette.h"
#include "player_badge.h"
#include "qr_reader.h"
#include "qr_tile.h"
#include "sim_trace.h"
#include "spinner.h"
#include "test_settings.h"
#include "transient_message.h"
#include "ws_server.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QWebSocket>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corvane;

namespace {

using test::FakeSystemDir;
using EnvVar = test::ScopedEnv;

// Waits for a coroutine on the event loop.
template <typename T>
T await(QCoro::Task<T> task)
{
    // A nested event loop runs until the task is done, so a task that resumes on this very thread
    // can finish; a plain blocking wait would never let it. The task is moved in because it has a
    // single owner.
    return QCoro::waitFor(std::move(task));
}

class ConnectPageTest : public ::testing::Test {
protected:
    // qApp is dereferenced here, so a QApplication must exist before the first test of the suite
    // runs.
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    ConnectPageTest()
    {
        // Port 0 lets the OS pick a free UDP port, so two test runs at the same time do not
        // collide. The socket is bound before makeServer() hands it to the server options.
        beacon.bind(QHostAddress::LocalHost, 0);
        system.answer(QStringLiteral("powershell.exit"), "1"); // elevation declined
    }

    // The order of teardown matters. The page refers to the server, so it goes while the server
    // still exists, and stop() is awaited while everything the server was built from is alive.
    // Member destruction alone would keep the first order but would not wait for the stop.
    ~ConnectPageTest() override
    {
        phones.clear();
        // A test that never calls makeServer() has neither a server nor a page.
        if (server) {
            page.reset();
            await(server->stop());
        }
    }

    // Builds server and page but starts nothing, so a test can look at the stopped state first.
    // Simulation variables and the fake command answers are in place before the server is made. It
    // returns void because ASSERT_TRUE can only be used in a void function.
    void makeServer(bool withInstaller = false, bool firewallRuleExists = true,
                    OutputChoice::Uinput uinput = OutputChoice::Uinput::off,
                    std::chrono::milliseconds pingInterval = WsServerOptions{}.pingInterval)
    {
        if (withInstaller) {
            // The file stays empty: its presence in the program folder is what turns the
            // controller row's button from "Get driver" into "Install driver".
            QFile installer(programDir.filePath(QStringLiteral("ViGEmBus_Setup.exe")));
            ASSERT_TRUE(installer.open(QIODevice::WriteOnly));
        }
        // With a rule, the show command reports it and the firewall row ends up ok. Without one,
        // adding it exits with 1, and the row becomes a warning.
        if (firewallRuleExists)
            system.answer(QStringLiteral("netsh-show.out"), "Rule Name: Corvane Server\n");
        else
            system.answer(QStringLiteral("netsh-add.exit"), "1"); // not an administrator
        // The beacon, the fake system and the program folder are declared before the server, so
        // they outlive it.
        auto options = test::loopbackOptions(beacon, system.path(), programDir.path());
        options.libraries.uinput = uinput;
        options.pingInterval = pingInterval;
        server = std::make_unique<WsServer>(keys, options);
        // Messages from the host appear in this window, which is where the failed install test
        // looks for one.
        host.messagesIn = &screen;
        // The page is declared after screen and is destroyed before it. That lets a unique_ptr own
        // a widget shown inside that window: a child widget deleted before its parent takes itself
        // off the parent's list and is not deleted twice.
        page = std::make_unique<ConnectPage>(*server, keys, host, &screen);
        test::showInScreen(screen, *page, 960);
    }

    void start() { await(server->start()); }

    // Returns once the client side is connected, which can be before the page has a row for the
    // phone; callers therefore wait on playerRows(). The port is known only after start(). The
    // pointer belongs to phones and stays valid until the fixture is torn down, since sockets are
    // only added during a test.
    QWebSocket *connectPhone()
    {
        auto socket = std::make_unique<QWebSocket>();
        // The spy exists before open() is called, so the signal cannot be missed.
        QSignalSpy connected(socket.get(), &QWebSocket::connected);
        socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->setup().port())));
        EXPECT_TRUE(connected.wait(5000));
        phones.push_back(std::move(socket));
        return phones.back().get();
    }

    // The enum value is used as the index, so checkRows() must keep its rows in the order of
    // CheckRow.
    const CheckRowState &row(CheckRow r) const { return page->checkRows()[size_t(r)]->state(); }

    // Gives null when the row ends in another kind of widget, so asking for a DeskButton or a Pill
    // also checks which one is there. The widget can be replaced when the row's state changes, for
    // example from button to spinner and back; ask again after a change instead of keeping the
    // pointer.
    template <typename W>
    W *end(CheckRow r) const
    {
        return qobject_cast<W *>(page->checkRows()[size_t(r)]->endWidget());
    }

    // Rows come in the order Qt finds them, and the tests read index 0 as player 1. Fetch the list
    // again after phones come or go, as removed rows leave stale pointers.
    QList<QWidget *> playerRows() const
    {
        QList<QWidget *> rows;
        for (QWidget *w : page->findChildren<QWidget *>(QStringLiteral("playerRow")))
            rows << w;
        return rows;
    }

    // Each member is declared after those it is built from, so destruction in reverse order takes
    // the users down first.
    test::TempSettings settings;
    KeyMappingService keys{settings.factory()};
    FakeSystemDir system;
    QTemporaryDir programDir;
    QUdpSocket beacon;
    QWidget screen; // the window the page is shown in
    test::FakePageHost host;
    std::unique_ptr<WsServer> server;
    std::unique_ptr<ConnectPage> page;
    std::vector<std::unique_ptr<QWebSocket>> phones;
};

} // namespace

// Before the first start there is nothing to pair with, so the code, the address and the players
// are absent, and the rows tell what the start will do instead of reporting a failure.
TEST_F(ConnectPageTest, NeverStartedServer)
{
    makeServer();
    EXPECT_TRUE(page->qrTile()->text().isEmpty());
    EXPECT_FALSE(page->playersSection()->isVisible());
    EXPECT_FALSE(page->addressBox()->isVisible());

    EXPECT_EQ(row(CheckRow::server).state, Check::warn);
    EXPECT_EQ(row(CheckRow::controller).detail, "Starts with the server");
    EXPECT_EQ(row(CheckRow::firewall).detail, "Checked when the server starts");
    EXPECT_EQ(row(CheckRow::output).state, Check::info);
    auto *startRow = end<DeskButton>(CheckRow::server);
    ASSERT_NE(startRow, nullptr);
    EXPECT_EQ(startRow->label(), "Start");
    EXPECT_EQ(startRow->kind(), DeskButtonKind::primary);
    EXPECT_TRUE(startRow->compact());
    EXPECT_EQ(end<Pill>(CheckRow::controller)->text(), "Off");
    EXPECT_EQ(end<Pill>(CheckRow::firewall)->text(), "Off");

    // Either Start control starts the server; the page follows its notifications.
    auto *startServer = page->findChild<DeskButton *>(QStringLiteral("startServer"));
    ASSERT_NE(startServer, nullptr);
    EXPECT_TRUE(startServer->isVisible());
    QTest::mouseClick(startServer, Qt::LeftButton);
    // The start finishes on the event loop, hence the polling. The checks after it do not wait, so
    // the page has to be up to date by the time running() is seen to be true.
    QTRY_VERIFY(server->running());
    EXPECT_FALSE(startServer->isVisible());
    EXPECT_EQ(row(CheckRow::server).state, Check::ok);
    EXPECT_EQ(end<Pill>(CheckRow::server)->text(), "Ready");
}

TEST_F(ConnectPageTest, RunningServerPairingAndChecks)
{
    makeServer();
    start();
    // Everything shown follows the port actually bound (an OS-chosen one here).
    const QString port = QString::number(server->setup().port());
    const QString pairing = server->setup().ip() + QLatin1Char(':') + port;
    EXPECT_EQ(page->qrTile()->text(), pairing);
    EXPECT_EQ(page->addressBox()->text(), pairing);
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("headline"))->text(), "Waiting for your phone…");

    // The code as painted decodes back to the pairing text.
    EXPECT_EQ(test::readQrCodes(page->qrTile()->grab().toImage()), QStringList{pairing});

    // The address box copies exactly the pairing text.
    QGuiApplication::clipboard()->clear();
    // The clipboard was emptied just before, so text left by an earlier copy cannot make the check
    // pass.
    QTest::mouseClick(page->addressBox()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), pairing);
    // How many addresses there are depends on the machine running the test, so the expectation is
    // computed: one address hides the list, two or more show it.
    EXPECT_EQ(page->otherAddresses()->isVisible(), server->setup().allIps().size() > 1);

    EXPECT_EQ(row(CheckRow::server).detail, "Listening for your phone on port " + port);
    EXPECT_EQ(row(CheckRow::controller).state, Check::ok);
    EXPECT_EQ(row(CheckRow::firewall).state, Check::ok);
    EXPECT_EQ(row(CheckRow::firewall).detail, "Port " + port + " is allowed");

    // Stopping keeps the firewall's answer; the driver row goes back to off.
    await(server->stop());
    EXPECT_TRUE(page->qrTile()->text().isEmpty());
    EXPECT_EQ(row(CheckRow::firewall).state, Check::ok);
    EXPECT_EQ(row(CheckRow::controller).state, Check::off);
}

TEST_F(ConnectPageTest, FirewallRuleThatCouldNotBeAddedLeadsToHelp)
{
    // No rule is reported, adding one fails, and the fixture's elevation answer is a refusal too,
    // so the start ends without a rule.
    makeServer(false, /*firewallRuleExists=*/false);
    start();
    EXPECT_EQ(row(CheckRow::firewall).state, Check::warn);
    auto *fix = end<DeskButton>(CheckRow::firewall);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->label(), "How to fix");
    EXPECT_EQ(fix->kind(), DeskButtonKind::secondary);
    QTest::mouseClick(fix, Qt::LeftButton);
    EXPECT_EQ(host.visitsTo(Page::help), 1);
}

// The Linux outputs without access to /dev/uinput: the controller row leads to the fix on
// the Help page, the firewall row is Linux's, and phones still join.
TEST_F(ConnectPageTest, UinputWithoutAccessLeadsToHelpAndFirewallIsLinuxs)
{
    // Set before the server is made. As a local it is restored at the end of the test body, before
    // the fixture's destructor stops the server.
    test::ScopedEnv denied("CORVANE_SIM_UINPUT", "denied");
    // The installer is present and the firewall rule is missing on purpose. With the Windows
    // outputs these would give "Install driver" and a firewall warning; here neither may show.
    makeServer(/*withInstaller=*/true, /*firewallRuleExists=*/false, OutputChoice::Uinput::simulated);
    start();
    EXPECT_EQ(row(CheckRow::controller).state, Check::warn);
    EXPECT_EQ(row(CheckRow::controller).detail, "Can’t open /dev/uinput — give your user access once (a udev rule)");
    auto *fix = end<DeskButton>(CheckRow::controller);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(fix->label(), "How to fix");
    QTest::mouseClick(fix, Qt::LeftButton);
    EXPECT_EQ(host.visitsTo(Page::help), 1);
    // Said at the top of the page as well, above the pairing card; gone in Keyboard mode,
    // which needs no virtual controller.
    ASSERT_TRUE(page->topProblem()->isVisible());
    // Both corners are mapped into the page's coordinates, since y values taken in different
    // parents could not be compared.
    EXPECT_LT(page->topProblem()->mapTo(page.get(), QPoint()).y(), page->pairPanel()->mapTo(page.get(), QPoint()).y());
    EXPECT_EQ(row(CheckRow::output).state, Check::warn);
    keys.setMode(OutputMode::keyboard);
    EXPECT_FALSE(page->topProblem()->isVisible());
    // Goes back to the mode that needs a virtual controller, so the rest of the test is checked in
    // it.
    keys.setMode(OutputMode::controller);

    // Not "Windows Firewall", not a grey "Off": what a firewall here would need, with the
    // port the server listens on.
    EXPECT_EQ(row(CheckRow::firewall).title, "Firewall");
    EXPECT_EQ(row(CheckRow::firewall).state, Check::info);
    EXPECT_EQ(row(CheckRow::firewall).detail,
              QStringLiteral("Not checked on Linux — if this PC runs a firewall, it must allow TCP port %1")
                  .arg(server->setup().port()));
    EXPECT_NE(end<Pill>(CheckRow::firewall), nullptr);

    connectPhone();
    QTRY_COMPARE(playerRows().size(), 1);
    auto *detail = playerRows()[0]->findChild<DeskLabel *>(QStringLiteral("playerDetail"));
    ASSERT_NE(detail, nullptr);
    // Unlike the missing driver case on Windows, the text has no "(driver missing)" at its end.
    EXPECT_EQ(detail->text(), "Phone 127.0.0.1 · no virtual controller");
}

// Each player row shows its link as the pongs come ("N ms" in the band's colour),
// updated in place.
TEST_F(ConnectPageTest, PlayerRowShowsItsLink)
{
    // A ping every 100 ms instead of the default interval lets several pongs arrive well within
    // the 5 second waits below.
    makeServer(false, true, OutputChoice::Uinput::off, std::chrono::milliseconds(100));
    start();
    connectPhone();
    QTRY_COMPARE(playerRows().size(), 1);
    QWidget *row = playerRows()[0];
    auto *link = row->findChild<LinkBadge *>(QStringLiteral("link"));
    ASSERT_NE(link, nullptr);
    // The badge stays hidden until a first round trip has been measured.
    QTRY_VERIFY_WITH_TIMEOUT(link->isVisible(), 5000);
    // No events are processed between the wait above and the colour check, so the badge and this
    // copy show the same measurement.
    const PlayerLink now = server->players().list()[0]->link();
    ASSERT_TRUE(now.ms.has_value());
    EXPECT_TRUE(link->text().endsWith(QStringLiteral(" ms"))) << link->text().toStdString();
    EXPECT_EQ(link->color(), linkColor(now.band));
    // The spy counts from here on, so two more updates must pass while the row pointer stays the
    // same.
    QSignalSpy updates(&server->players(), &PlayersView::linkChanged);
    QTRY_VERIFY_WITH_TIMEOUT(updates.count() >= 2, 5000);
    EXPECT_EQ(playerRows()[0], row); // the same row, not rebuilt
}

// Follows the card from nobody to four phones, through one freed and refilled slot, and back to
// nobody.
TEST_F(ConnectPageTest, PlayersCardFollowsThePhones)
{
    makeServer();
    start();
    EXPECT_FALSE(page->playersSection()->isVisible());

    QWebSocket *first = connectPhone();
    QTRY_COMPARE(playerRows().size(), 1);
    EXPECT_TRUE(page->playersSection()->isVisible());
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("playersCaption"))->text(), "PLAYERS  1/4");
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("headline"))->text(),
              "Phone connected — you’re ready to play");

    connectPhone();
    connectPhone();
    QTRY_COMPARE(playerRows().size(), 3);
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("hint"))->text(),
              "Friends can join too: up to 4 phones, each its own controller.");
    connectPhone();
    QTRY_COMPARE(playerRows().size(), 4);
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("hint"))->text(), "All 4 player slots are in use.");
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("headline"))->text(),
              "4 phones connected — ready to play");

    // Badges in the player colours, rows in player order, details with the pad. The pads'
    // slots may move the numbers, so wait until the server has settled.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The rows are fetched anew at each try, because they may change while the server
            // settles. Numbers 1, 3, 2, 4 fail at index 1, where 2 is expected, and the wait goes
            // on. Four rows were already waited for, so the loop never runs over an empty list.
            const auto rows = playerRows();
            for (int i = 0; i < rows.size(); ++i)
                if (rows[i]->findChild<PlayerBadge *>()->number() != i + 1)
                    return false;
            return true;
        }(),
        5000);
    const auto rows = playerRows();
    for (int i = 0; i < rows.size(); ++i) {
        auto *badge = rows[i]->findChild<PlayerBadge *>();
        EXPECT_EQ(badge->text(), QStringLiteral("P%1").arg(i + 1));
        EXPECT_EQ(badge->color(), palette::playerColor(i + 1));
        EXPECT_EQ(rows[i]->findChild<DeskLabel *>(QStringLiteral("playerDetail"))->text(),
                  QStringLiteral("Phone 127.0.0.1 · Xbox controller %1").arg(i + 1));
    }
    // The loop above accepts whatever playerColor() returns; these two lines tie players 3 and 4
    // to fixed palette colours.
    EXPECT_EQ(rows[2]->findChild<PlayerBadge *>()->color(), palette::warning);
    EXPECT_EQ(rows[3]->findChild<PlayerBadge *>()->color(), palette::pink);

    // Disconnect from the PC frees the slot: the next phone takes number 2 again.
    auto *disconnect = rows[1]->findChild<IconButton *>(QStringLiteral("disconnect"));
    ASSERT_NE(disconnect, nullptr);
    EXPECT_EQ(disconnect->toolTip(), "Disconnect this phone");
    // rows[1] is player 2. Once the row is gone the pointers in rows must not be used, so the code
    // below asks playerRows() again.
    QTest::mouseClick(disconnect, Qt::LeftButton);
    QTRY_COMPARE(playerRows().size(), 3);
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("playersCaption"))->text(), "PLAYERS  3/4");
    connectPhone();
    QTRY_COMPARE(playerRows().size(), 4);
    // Players 1, 3 and 4 remain, so the new phone gets the free number 2, and its row stands at
    // index 1 instead of at the end.
    EXPECT_EQ(playerRows()[1]->findChild<PlayerBadge *>()->number(), 2);

    // The card vanishes with the last phone.
    for (auto &phone : phones)
        phone->close();
    // Closing is a handshake on the event loop, hence the wait. The loop above goes over five
    // sockets, including the one the PC disconnected earlier.
    QTRY_VERIFY(!page->playersSection()->isVisible());
    EXPECT_EQ(page->findChild<DeskLabel *>(QStringLiteral("headline"))->text(), "Waiting for your phone…");
    (void)first;
}

TEST_F(ConnectPageTest, BuzzMakesThatPhoneVibrateForAMoment)
{
    makeServer();
    start();
    connectPhone();
    // The buzz goes to the second of two phones, so a message sent to the first one instead would
    // not be heard here.
    QWebSocket *second = connectPhone();
    QStringList heard;
    // Other messages from the server are dropped; only those that parse as rumble are kept. The
    // handler is in place before the click, so none is missed.
    QObject::connect(second, &QWebSocket::textMessageReceived, [&](const QString &m) {
        if (parseRumble(m.toStdString()))
            heard << m;
    });
    QTRY_COMPARE(playerRows().size(), 2);
    auto *buzz = playerRows()[1]->findChild<DeskButton *>(QStringLiteral("buzz"));
    ASSERT_NE(buzz, nullptr);
    EXPECT_EQ(buzz->label(), "Buzz");
    QTest::mouseClick(buzz, Qt::LeftButton);
    QTRY_COMPARE(heard.size(), 2);
    // The order counts: the first message switches both motors on, the one with zeros ends the
    // buzz.
    EXPECT_EQ(heard, (QStringList{R"({"type":"rumble","large":1,"small":1})", R"({"type":"rumble","large":0,"small":0})"}));
}

TEST_F(ConnectPageTest, MissingDriverWithoutInstallerOffersTheDownloadPage)
{
    EnvVar missing("CORVANE_SIM_DRIVER", "missing");
    // With no installer in the program folder the row can only offer the download page. The fake
    // host counts that request.
    makeServer(/*withInstaller=*/false);
    start();
    EXPECT_EQ(row(CheckRow::controller).state, Check::warn);
    EXPECT_EQ(row(CheckRow::controller).detail, "Needs the free ViGEmBus driver (one-time install)");
    auto *get = end<DeskButton>(CheckRow::controller);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->label(), "Get driver");
    EXPECT_EQ(get->icon(), Icon::openInNew);
    QTest::mouseClick(get, Qt::LeftButton);
    EXPECT_EQ(host.driverPages, 1);

    // A phone without a virtual controller says so.
    connectPhone();
    QTRY_COMPARE(playerRows().size(), 1);
    EXPECT_EQ(playerRows()[0]->findChild<DeskLabel *>(QStringLiteral("playerDetail"))->text(),
              "Phone 127.0.0.1 · no virtual controller (driver missing)");
}

TEST_F(ConnectPageTest, FailedInstallShowsTheSpinnerThenTheMessage)
{
    EnvVar missing("CORVANE_SIM_DRIVER", "missing");
    makeServer(/*withInstaller=*/true);
    start();
    auto *install = end<DeskButton>(CheckRow::controller);
    ASSERT_NE(install, nullptr);
    EXPECT_EQ(install->label(), "Install driver");
    EXPECT_EQ(install->icon(), Icon::download);

    QTest::mouseClick(install, Qt::LeftButton);
    // The host is told within the click itself, so no wait is needed here.
    EXPECT_TRUE(host.installing);
    // The spinner has taken the button's place, so install must not be used from here on.
    auto *spinner = end<Spinner>(CheckRow::controller);
    ASSERT_NE(spinner, nullptr);
    EXPECT_TRUE(spinner->spinning());
    // The page stays usable meanwhile: the output row still leads to Key Mapping.
    QTest::mouseClick(end<DeskButton>(CheckRow::output), Qt::LeftButton);
    EXPECT_EQ(host.visitsTo(Page::keys), 1);

    // The installation ends on the event loop. Only then is there a message, and the row gets a
    // button again, which is fetched anew below.
    QTRY_VERIFY_WITH_TIMEOUT(!host.installing, 5000);
    TransientMessage *message = TransientMessage::visibleIn(&screen);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Driver installation failed or was cancelled.");
    ASSERT_NE(end<DeskButton>(CheckRow::controller), nullptr);
    EXPECT_EQ(end<DeskButton>(CheckRow::controller)->label(), "Install driver");
    // Asked for 4 seconds (how a message goes is the message's own affair).
    EXPECT_EQ(host.messageDurations, std::vector<int>{4000});
}

TEST_F(ConnectPageTest, BridgeFailingForAnotherReasonIsAnError)
{
    // Any failure other than a missing driver must not offer an installation: the row ends in a
    // Pill, so there is nothing to click.
    EnvVar code("CORVANE_SIM_CONNECT_CODE", "E0000003");
    makeServer();
    start();
    EXPECT_EQ(row(CheckRow::controller).state, Check::error);
    EXPECT_EQ(row(CheckRow::controller).detail, "Couldn’t start the virtual controller — restart the app");
    EXPECT_EQ(end<Pill>(CheckRow::controller)->text(), "Error");
}

TEST_F(ConnectPageTest, OutputRowFollowsTheKeyMappingWithoutAServerEvent)
{
    makeServer();
    // The count of 0 at the end proves that the row listens to the key mapping itself and not to a
    // server notification that happens to come along. The server is not even started.
    QSignalSpy serverChanged(&server->setup(), &SetupView::changed);
    keys.setMode(OutputMode::keyboard);
    EXPECT_EQ(row(CheckRow::output).detail, "Input is sent as keyboard keys");
    keys.setMode(OutputMode::both);
    EXPECT_EQ(row(CheckRow::output).detail, "Input is sent as an Xbox controller and keyboard keys");
    EXPECT_EQ(serverChanged.count(), 0);
}

TEST_F(ConnectPageTest, PairCardSideBySideFrom620)
{
    makeServer();
    start();
    // The card's inset is 24 on each side.
    test::showAtWidth(screen, 620 + 48);
    EXPECT_EQ(page->pairPanel()->width(), 620);
    EXPECT_TRUE(page->pairPanel()->sideBySide());
    // The tile's geometry is relative to its parent, the box's corner is mapped into the panel;
    // the comparison holds as long as the panel is the tile's parent.
    EXPECT_LT(page->qrTile()->geometry().right(), page->addressBox()->mapTo(page->pairPanel(), QPoint()).x());
    test::showAtWidth(screen, 619 + 48);
    EXPECT_FALSE(page->pairPanel()->sideBySide());
    EXPECT_LT(page->qrTile()->geometry().bottom(), page->addressBox()->mapTo(page->pairPanel(), QPoint()).y());
}

TEST_F(ConnectPageTest, OtherAddressesAsChips)
{
    OtherAddresses others;
    // The first address never becomes a chip, so one address leaves nothing to show and three give
    // two chips.
    others.setAddresses({QStringLiteral("192.168.1.20")}, 7777);
    EXPECT_TRUE(others.isHidden());
    others.setAddresses({QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7"),
                         QStringLiteral("172.16.0.3")}, 7777);
    EXPECT_FALSE(others.isHidden());
    EXPECT_EQ(others.chipTexts(), (QStringList{"10.0.0.7:7777", "172.16.0.3:7777"}));
    test::showAtWidth(others, 500);
    QGuiApplication::clipboard()->clear();
    // Index 1 is the second chip and so the third address; a chip that copied the first one's text
    // would fail here.
    QTest::mouseClick(others.findChildren<Pill *>().at(1), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "172.16.0.3:7777");
}

TEST_F(ConnectPageTest, Screenshots)
{
    EnvVar missing("CORVANE_SIM_DRIVER", "missing");
    makeServer(/*withInstaller=*/true, /*firewallRuleExists=*/false);
    // The stopped state has to come first, because nothing stops the server again. The four shots
    // are stopped at 960 and 560, then running at 960 and 560.
    for (bool running : {false, true})
        for (int width : {960, 560}) {
            if (running && !server->running())
                start();
            // True only in the first running round; the second width reuses the same two phones,
            // so the row count stays at 2.
            if (running && phones.empty()) {
                connectPhone();
                connectPhone();
                QTRY_COMPARE(playerRows().size(), 2);
            }
            test::showAtWidth(screen, width);
            EXPECT_TRUE(test::saveShot(screen, QStringLiteral("connect_%1_%2.png")
                                                   .arg(width)
                                                   .arg(running ? "running" : "stopped")));
            // What the picture shows: while running, the app's code and the browser's,
            // both sending the phone to the address and port the server listens on;
            // while stopped, none.
            QStringList codes = test::readQrCodes(screen.grab().toImage());
            // The reader's order depends on where the codes lie, which changes with the width.
            // Sorted, the bare address comes first, as digits sort before the "h" of "http".
            codes.sort();
            const QString address = server->setup().ip() + QLatin1Char(':') + QString::number(server->setup().port());
            if (running)
                EXPECT_EQ(codes, (QStringList{address, QStringLiteral("http://") + address + QLatin1Char('/')}));
            else
                EXPECT_TRUE(codes.isEmpty());
        }
}

// The address is shown whole at every width: smaller first, then on two lines.
TEST(AddressBoxFit, ShowsTheWholeAddressAtEveryWidth)
{
    // A plain TEST has no fixture to apply the theme, and the text sizes below depend on it.
    applyDeskTheme(*qApp);
    const QString address = QStringLiteral("http://192.168.100.200:7777/#pair=Ab3dEf6hIj9lMn2pQr5tUv");
    // Each case names the means of fitting in use: at 900 neither, at 560 a smaller font on one
    // line, at 300 a smaller font and a second line.
    const struct {
        int width;
        bool smaller;
        bool wrapped;
    } cases[] = {{900, false, false}, {560, true, false}, {300, true, true}};
    for (const auto &c : cases) {
        AddressBox box;
        box.setText(address);
        box.resize(c.width, 60);
        box.show();
        // Lets the pending show and resize events through, so the box has fitted its text before
        // it is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(box.shownTextSize() < 20.0, c.smaller) << c.width;
        EXPECT_EQ(box.wrapped(), c.wrapped) << c.width;
        EXPECT_EQ(box.text(), address);
        // On one line the text must be no wider than its label, or it would be cut off. Wrapped
        // text is left out, since its full length is spread over two lines.
        if (!c.wrapped) {
            auto *label = box.findChild<DeskLabel *>(QStringLiteral("addressText"));
            EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(address), label->width()) << c.width;
        }
    }
}
