// The Connect page's side of who may play: waiting phones with Allow and Deny, the
// setting, the phones remembered with Forget, and a new pairing code.
#include "approval_settings.h"
#include "address_box.h"
#include "copy_button.h"
#include "browser_play.h"
#include "connect_page.h"
#include "desk_button.h"
#include "desk_label.h"
#include "desk_theme.h"
#include "../fake_page_host.h"
#include "loopback_server.h"
#include "page_shots.h"
#include "pairing_renew.h"
#include "qr_reader.h"
#include "qr_tile.h"
#include "player_row.h"
#include "test_settings.h"
#include "toggle_switch.h"
#include "waiting_phones.h"
#include "ws_server.h"

#include <QApplication>
#include <QLineEdit>
#include <QWebSocket>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;

namespace {

class ApprovalPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    ApprovalPageTest()
    {
        // The page is built and shown before the server starts, so whatever it shows of the
        // running server it has picked up afterwards.
        auto options = loopback.options();
        options.approval = Approval::fromSettings; // as the window: asks unless turned off
        options.settingsStore = settings.factory();
        options.helloWait = std::chrono::milliseconds(200);
        server = std::make_unique<WsServer>(keys, options);
        page = std::make_unique<ConnectPage>(*server, keys, host, &screen);
        test::showInScreen(screen, *page, 960);
        // Runs the event loop until the start has finished. The port in setup() is read only after
        // this, by the tests and by connectPhone.
        QCoro::waitFor(server->start());
    }
    ~ApprovalPageTest() override
    {
        // The sockets go first, then the page, which was given a reference to the server, and only
        // then is the server shut down. Disposing the server first would leave the page showing
        // one that is already closed.
        phones.clear();
        page.reset();
        server->dispose();
    }

    // Only begins the connection: open() returns before the handshake, so a test has to wait for
    // the page to change. The reference stays good when more phones are added, because the vector
    // moves the pointers and not the sockets.
    QWebSocket &connectPhone()
    {
        phones.push_back(std::make_unique<QWebSocket>());
        phones.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(server->setup().port())));
        return *phones.back();
    }
    // Looked up afresh at each call and null if the page has no such panel, which is why the first
    // test asserts on it before using it.
    WaitingPhonesPanel *waiting() const { return page->findChild<WaitingPhonesPanel *>(); }
    ApprovalSettings *approval() const { return page->findChild<ApprovalSettings *>(); }

    // Declared first because the factories handed to the key mapping and the server hold a pointer
    // to this object. Members are destroyed in reverse order, so the folder outlives both of them.
    test::TempSettings settings;
    KeyMappingService keys{settings.factory()};
    test::LoopbackSetup loopback;
    QWidget screen;
    test::FakePageHost host;
    std::unique_ptr<WsServer> server;
    std::unique_ptr<ConnectPage> page;
    std::vector<std::unique_ptr<QWebSocket>> phones;
};

} // namespace

// One long story in which each step needs the one before: the phones share one address, so what
// was decided about an earlier phone has to be undone before a later one can be asked about.
TEST_F(ApprovalPageTest, AWaitingPhoneIsShownAtOnceAllowedRememberedForgottenAndDenied)
{
    ASSERT_NE(waiting(), nullptr);
    EXPECT_FALSE(waiting()->isVisible());
    EXPECT_NE(approval()->findChild<DeskLabel *>(QStringLiteral("noneRemembered")), nullptr);

    QWebSocket &first = connectPhone();
    // Server and socket live in this thread, so the handshake only moves on while the event loop
    // runs; the QTRY macros run it until the condition holds or their time is up.
    QTRY_VERIFY(waiting()->isVisible());
    ASSERT_EQ(waiting()->rows().size(), 1u);
    WaitingPhoneRow *row = waiting()->rows()[0];
    EXPECT_EQ(row->findChild<DeskLabel *>(QStringLiteral("waitingDetail"))->text(), "Corvane app · 127.0.0.1 · just now");
    EXPECT_FALSE(page->playersSection()->isVisible());

    // The row belongs to the panel and may go once its phone is let in, so it isn't touched after
    // this click.
    QTest::mouseClick(row->allowButton(), Qt::LeftButton);
    QTRY_VERIFY(page->playersSection()->isVisible());
    EXPECT_FALSE(waiting()->isVisible());
    ASSERT_EQ(approval()->rememberedRows().size(), 1u);
    const QString detail =
        approval()->rememberedRows()[0]->findChild<DeskLabel *>(QStringLiteral("rememberedDetail"))->text();
    // Only the start is compared, since the end of the text tells when the phone was allowed.
    EXPECT_TRUE(detail.startsWith("127.0.0.1 · allowed ")) << detail.toStdString();

    // A page in a browser that gives no device key waits too (a picture of both lists).
    phones.push_back(std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(server->setup().port())));
    // The origin given to the socket above is what a page served from this address would send. The
    // first phone gave none and was described as the Corvane app.
    phones.back()->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->setup().port())));
    // The allowed phone has left this list, so the single row is the browser's, although its
    // address is already among the remembered ones.
    QTRY_COMPARE(waiting()->rows().size(), 1u);
    EXPECT_EQ(waiting()->rows()[0]->findChild<DeskLabel *>(QStringLiteral("waitingDetail"))->text(),
              "Phone in a browser · 127.0.0.1 · just now");
    test::showAtWidth(screen, 960);
    EXPECT_TRUE(test::saveShot(screen, QStringLiteral("connect_approval_960.png")));
    // Deny asks first; Keep waiting leaves the phone waiting.
    WaitingPhoneRow *browserRow = waiting()->rows()[0];
    QTest::mouseClick(browserRow->denyButton(), Qt::LeftButton);
    ASSERT_TRUE(browserRow->confirming());
    EXPECT_FALSE(browserRow->allowButton()->isVisible());
    QTest::mouseClick(browserRow->keepWaitingButton(), Qt::LeftButton);
    EXPECT_FALSE(browserRow->confirming());
    // Asks the server and not the page: backing out of Deny must not have decided anything there.
    EXPECT_EQ(server->admission().waitingPhones().size(), 1u);
    QTest::mouseClick(browserRow->denyButton(), Qt::LeftButton);
    QTest::mouseClick(browserRow->confirmDenyButton(), Qt::LeftButton);
    // The rows are fetched again on each try. browserRow must not be used from here on, as its row
    // is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting()->rows().empty(); }, 5000));

    // The No holds the address for a while; it can be taken back from here.
    ASSERT_EQ(waiting()->noRows().size(), 1u);
    // No phone waits any more, but the panel stays for as long as it has a No to take back.
    EXPECT_TRUE(waiting()->isVisible());
    EXPECT_EQ(waiting()->noRows()[0]->findChild<DeskLabel *>(QStringLiteral("saidNoDetail"))->text(),
              "Not asked about again for a minute");
    test::showAtWidth(screen, 960);
    EXPECT_TRUE(test::saveShot(screen, QStringLiteral("connect_said_no_960.png")));
    QTest::mouseClick(waiting()->noRows()[0]->takeBackButton(), Qt::LeftButton);
    // With no phone waiting and no No left, the panel has nothing to show. This step also clears
    // the way for the last phone, which comes from the same address.
    QTRY_VERIFY(!waiting()->isVisible());
    EXPECT_TRUE(server->admission().saidNo().empty());

    // Forgotten: once it has gone, the phone from there is asked about again, and this
    // time denied.
    QTest::mouseClick(approval()->rememberedRows()[0]->forgetButton(), Qt::LeftButton);
    QTRY_VERIFY(approval()->rememberedRows().empty());
    first.close();
    // The first phone stayed connected when it was forgotten; waiting for the players section to
    // hide makes sure that it has left before the next one connects.
    QTRY_VERIFY(!page->playersSection()->isVisible());
    QWebSocket &second = connectPhone();
    // A row here proves the forgetting: a phone still remembered would have joined without being
    // asked about.
    QTRY_COMPARE(waiting()->rows().size(), 1u);
    QTest::mouseClick(waiting()->rows()[0]->denyButton(), Qt::LeftButton);
    QTest::mouseClick(waiting()->rows()[0]->confirmDenyButton(), Qt::LeftButton);
    // A denied phone is told so by the close code 1008 and not by a plain disconnect.
    QTRY_COMPARE(second.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    EXPECT_TRUE(waiting()->rows().empty());
}

TEST(WaitedText, SaysHowLongInTheLargestUnit)
{
    // Times are rounded down: 42 s reads as 40 s, 3599 s as 59 min (59.98) and 7300 s as 2 h
    // (2.03). Exactly 60 s already counts as a minute.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{0, "just now"}, {4, "just now"}, {42, "waiting 40 s"}, {60, "waiting 1 min"},
                 {3599, "waiting 59 min"}, {7300, "waiting 2 h"}};
    for (const auto &c : cases)
        EXPECT_EQ(waitedText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

// Begins with an empty store, so the first check also pins the default: asking is on.
TEST_F(ApprovalPageTest, TheSwitchTurnsAskingOffAndIsKept)
{
    ToggleSwitch *ask = approval()->askSwitch();
    EXPECT_TRUE(ask->isChecked());
    QWebSocket &phone = connectPhone();
    QTRY_VERIFY(waiting()->isVisible());

    QTest::mouseClick(ask, Qt::LeftButton);
    // Checked without waiting, because the click is delivered and handled before mouseClick
    // returns.
    EXPECT_FALSE(server->admission().askBeforeJoining());
    QTRY_VERIFY(page->playersSection()->isVisible()); // the waiting phone joined
    EXPECT_FALSE(waiting()->isVisible());
    EXPECT_EQ(approval()->findChild<DeskLabel *>(QStringLiteral("askDetail"))->text(),
              "Any phone on your network joins as soon as it connects.");
    // Read through a second QSettings on the same file, so it is the stored value that is checked
    // and not the switch's own state.
    EXPECT_EQ(settings.open()->value(QStringLiteral("ask_new_phones_v1")).toString(), "false");
    // The phone was let in on the connection it already had, without having to connect again.
    QTRY_COMPARE(phone.state(), QAbstractSocket::ConnectedState);
}

TEST_F(ApprovalPageTest, TheBrowserCodeCarriesThePairingKeyAndANewCodeReplacesIt)
{
    auto *browser = page->findChild<BrowserPlaySection *>();
    ASSERT_NE(browser, nullptr);
    const QString before = browser->addressBox()->text();
    // The key stands after the #, a part that a browser keeps to itself and does not send with its
    // request for the page.
    EXPECT_EQ(before, QStringLiteral("http://%1:%2/#pair=%3")
                          .arg(server->setup().ip())
                          .arg(server->setup().port())
                          .arg(QString::fromLatin1(server->admission().pairingKey())));
    // Comparing whole lists also requires that exactly one code is found in the picture.
    EXPECT_EQ(test::readQrCodes(browser->qrTile()->grab().toImage()), QStringList{before});

    QTest::mouseClick(page->findChild<PairingRenew *>()->button(), Qt::LeftButton);
    const QString after = browser->addressBox()->text();
    EXPECT_NE(after, before);
    // Being different is not enough: the new address must carry the key the server now accepts.
    EXPECT_TRUE(after.endsWith(QString::fromLatin1(server->admission().pairingKey())));
    EXPECT_EQ(test::readQrCodes(browser->qrTile()->grab().toImage()), QStringList{after});

    // Without asking, the bare address is all a phone needs.
    server->admission().setAskBeforeJoining(false);
    // Asking was turned off on the server and not with the switch, so this also shows that the
    // page follows the server.
    EXPECT_EQ(browser->addressBox()->text(), QStringLiteral("http://%1:%2/").arg(server->setup().ip()).arg(server->setup().port()));
}

// The owner names a phone in its player row; the name stays with the phone's identity:
// in the list of allowed phones, and after a restart of the server.
TEST_F(ApprovalPageTest, APhoneCanBeNamedInItsRow)
{
    connectPhone();
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting() && waiting()->rows().size() == 1; }, 5000));
    QTest::mouseClick(waiting()->rows()[0]->allowButton(), Qt::LeftButton);
    // The row shown (one being replaced is hidden until it goes).
    const auto shownRow = [&]() -> PlayerRow * {
        // Giving a name rebuilds the row, and for a moment findChildren returns both the old row
        // and the new one.
        for (PlayerRow *r : page->findChildren<PlayerRow *>())
            if (r->isVisible())
                return r;
        return nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow() != nullptr; }, 5000));
    PlayerRow *row = shownRow();
    ASSERT_TRUE(row->renameButton()->isVisible());
    EXPECT_EQ(row->findChild<DeskLabel *>(QStringLiteral("playerTitle"))->text(), QStringLiteral("Player 1"));
    // Tab reaches the new row after the pairing card above it and before the setting
    // below it, as the page reads.
    QWidget *from = page->addressBox()->copyButton();
    // Places in the focus chain, -1 until met. The chain is a ring, so the walk ends back at the
    // copy button; the limit of 1000 steps keeps a broken chain from hanging the test.
    int toRow = -1, toSwitch = -1;
    int step = 0;
    for (QWidget *w = from->nextInFocusChain(); w != from && step < 1000; w = w->nextInFocusChain(), ++step) {
        if (w == row->renameButton() && toRow < 0)
            toRow = step;
        if (w == approval()->askSwitch() && toSwitch < 0)
            toSwitch = step;
    }
    ASSERT_GE(toRow, 0);
    ASSERT_GE(toSwitch, 0);
    EXPECT_LT(toRow, toSwitch);

    QTest::mouseClick(row->renameButton(), Qt::LeftButton);
    ASSERT_TRUE(row->naming());
    row->nameField()->setText(QStringLiteral("Anna’s phone")); // typed (keyClicks takes ASCII only)
    QTest::keyClick(row->nameField(), Qt::Key_Return);
    // This phone gave no device key, so its name is kept under its address.
    EXPECT_EQ(server->players().names().nameOf(QStringLiteral("127.0.0.1")), QStringLiteral("Anna’s phone"));
    // Rebuilt with the name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownRow() && shownRow() != row; }, 5000));
    // The old row may be deleted at any time now, so the pointer moves to the new one before it is
    // used again.
    row = shownRow();
    EXPECT_EQ(row->findChild<DeskLabel *>(QStringLiteral("playerTitle"))->text(),
              QStringLiteral("Player 1 · Anna’s phone"));
    ASSERT_EQ(approval()->rememberedRows().size(), 1u);
    // Collects the text of each label in the row, so the test doesn't depend on which of them
    // shows the name.
    QStringList rememberedTexts;
    for (DeskLabel *label : approval()->rememberedRows()[0]->findChildren<DeskLabel *>())
        rememberedTexts << label->text();
    EXPECT_TRUE(rememberedTexts.contains(QStringLiteral("Anna’s phone"))) << rememberedTexts.join('|').toStdString();

    // Escape leaves the name as it was.
    QTest::mouseClick(row->renameButton(), Qt::LeftButton);
    QTest::keyClicks(row->nameField(), QStringLiteral("x"));
    QTest::keyClick(row->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(row->naming());
    EXPECT_EQ(server->players().names().nameOf(QStringLiteral("127.0.0.1")), QStringLiteral("Anna’s phone"));

    // The next run's server reads it from the same settings.
    auto options = loopback.options();
    options.settingsStore = settings.factory();
    // Built while the first server still runs, which works because this one is never started and
    // so needs no port. It finds the name only if it was stored when given, not at shutdown.
    WsServer next(keys, options);
    EXPECT_EQ(next.players().names().nameOf(QStringLiteral("127.0.0.1")), QStringLiteral("Anna’s phone"));
    next.dispose();
}
