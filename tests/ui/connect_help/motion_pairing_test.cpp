// The browser card's Motion aim (Android): switched on, the card's code and address are
// the secure ones (with the pairing key), and it says what the phone will warn about and
// the fingerprint to tell this PC by.
#include "address_box.h"
#include "browser_play.h"
#include "connect_page.h"
#include "desk_button.h"
#include "desk_label.h"
#include "desk_theme.h"
#include "../fake_page_host.h"
#include "loopback_server.h"
#include "motion_pairing.h"
#include "page_shots.h"
#include "pairing_renew.h"
#include "qr_reader.h"
#include "qr_tile.h"
#include "test_settings.h"
#include "toggle_switch.h"
#include "ws_server.h"

#include <QApplication>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;

namespace {

// Drives the browser card of a Connect page against a running server, then reads back what the
// owner would see and scan. A test calls open() once, which builds the server with or without the
// secure lane, puts the page into an off-screen widget and waits for the start. Clicks then go
// through the page's own widgets, and the address box, the QR picture and the labels are compared
// with what the server's setup() and admission() report.
struct MotionPairingTest : ::testing::Test {
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    void open(bool secureLane)
    {
        auto options = loopback.options();
        options.approval = Approval::ask;
        options.secureLane = secureLane;
        server = std::make_unique<WsServer>(keys, options);
        page = std::make_unique<ConnectPage>(*server, keys, host, &screen);
        test::showInScreen(screen, *page, 960);
        // Runs the event loop until start() has finished, so the port that goes into the expected
        // address is settled.
        QCoro::waitFor(server->start());
    }
    ~MotionPairingTest() override
    {
        // The page was built on *server, so it goes before the server is disposed of; server is
        // null when open() was not called.
        page.reset();
        if (server)
            server->dispose();
    }
    MotionPairing *card() const { return page->findChild<MotionPairing *>(); }
    // The text without the marks that steer its line breaks.
    static QString shown(const DeskLabel *label) { return label->text().remove(QChar(0x2060)).remove(QChar(0x200B)); }

    test::TempSettings settings;
    test::LoopbackSetup loopback;
    KeyMappingService keys{settings.factory()};
    test::FakePageHost host;
    QWidget screen;
    std::unique_ptr<WsServer> server;
    std::unique_ptr<ConnectPage> page;
};

} // namespace

TEST_F(MotionPairingTest, SwitchedOnTheCardOpensTheSecureAddressAndShowsTheFingerprint)
{
    open(true);
    ASSERT_TRUE(server->admission().secureLane());
    auto *browser = page->findChild<BrowserPlaySection *>();
    MotionPairing *motion = card();
    ASSERT_NE(motion, nullptr);
    EXPECT_TRUE(motion->isVisible());
    // Reads the port and the key at each call, so after a renewal it expects the new key, not the
    // one seen at the start.
    const auto address = [&](const char *scheme) {
        return QStringLiteral("%1://%2:%3/#pair=%4")
            .arg(QLatin1String(scheme), server->setup().ip())
            .arg(server->setup().port())
            .arg(QString::fromLatin1(server->admission().pairingKey()));
    };
    // Plain http is the default path.
    EXPECT_FALSE(motion->toggle()->isChecked());
    EXPECT_EQ(browser->addressBox()->text(), address("http"));
    EXPECT_FALSE(motion->warningLabel()->isVisible());

    QTest::mouseClick(motion->toggle(), Qt::LeftButton);
    EXPECT_EQ(browser->addressBox()->text(), address("https"));
    // Comparing whole lists also checks that the picture holds exactly one readable code.
    EXPECT_EQ(test::readQrCodes(browser->qrTile()->grab().toImage()), QStringList{address("https")});
    const QString fingerprint = server->admission().certificateFingerprint();
    // A SHA-256 digest has 32 bytes: 64 hex digits and 31 separators make 95 characters.
    ASSERT_EQ(fingerprint.size(), 95);
    EXPECT_TRUE(motion->warningLabel()->isVisible());
    const QString warning = shown(motion->warningLabel());
    EXPECT_TRUE(warning.contains(QStringLiteral("Tap Advanced, then Proceed."))) << warning.toStdString();
    // The first 17 characters are six bytes: 12 digits and 5 separators.
    EXPECT_TRUE(warning.contains(QStringLiteral("fingerprint begins with %1.").arg(fingerprint.left(17))))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("iPhones cannot use this yet.")));
    EXPECT_EQ(shown(motion->fingerprintLabel()), QStringLiteral("This PC’s certificate (SHA-256): ") + fingerprint);
    test::showAtWidth(screen, 960); // laid out anew with the longer text
    EXPECT_TRUE(test::saveShot(screen, QStringLiteral("connect_motion_aim.png")));

    // A new pairing code reaches the secure address too.
    QTest::mouseClick(page->findChild<PairingRenew *>()->button(), Qt::LeftButton);
    EXPECT_EQ(browser->addressBox()->text(), address("https"));
    QTest::mouseClick(motion->toggle(), Qt::LeftButton);
    EXPECT_EQ(browser->addressBox()->text(), address("http"));
}

TEST_F(MotionPairingTest, WithoutTheSecureLaneThereIsNoMotionChoice)
{
    open(false);
    EXPECT_FALSE(server->admission().secureLane());
    // The card still exists as a child of the page and is merely hidden, so card() finds it here
    // too.
    EXPECT_FALSE(card()->isVisible());
    EXPECT_TRUE(page->findChild<BrowserPlaySection *>()->isVisible());
}
