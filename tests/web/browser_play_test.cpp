// The Connect page's browser choice: the controller page's address (with the pairing key,
// as new phones are asked about by default) and its QR code follow the port actually
// bound, and the app's pairing stays as it was.
#include "address_box.h"
#include "browser_play.h"
#include "connect_page.h"
#include "copy_button.h"
#include "corvane_sim_paths.h"
#include "desk_theme.h"
#include "../ui/fake_page_host.h"
#include "fake_system_dir.h"
#include "key_mapping_service.h"
#include "qr_reader.h"
#include "qr_tile.h"
#include "setup_checks.h"
#include "test_settings.h"
#include "ws_server.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

using namespace corvane;

TEST(BrowserPlay, AddressAndCodeOfTheBoundPortBesideTheAppsUnchangedPairing)
{
    applyDeskTheme(*qApp);
    test::TempSettings settings;
    KeyMappingService keys{settings.factory()};
    test::FakeSystemDir system;
    system.answer(QStringLiteral("netsh-show.out"), "Rule Name: Corvane Server\n");
    QUdpSocket beacon;
    ASSERT_TRUE(beacon.bind(QHostAddress::LocalHost, 0));
    WsServer::Options options;
    options.port = 0;
    options.beaconHost = QHostAddress::LocalHost;
    options.beaconPort = beacon.localPort();
    options.systemDir = system.path();
    options.libraries.vigemClient = QString::fromUtf8(sim::vigemLibraryPath);
    options.libraries.user32 = QString::fromUtf8(sim::inputLibraryPath);
    WsServer server(keys, options);

    test::FakePageHost host;
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(&window);
    auto *page = new ConnectPage(server, keys, host);
    layout->addWidget(page);
    window.resize(960, 1400);
    window.show();

    auto *section = page->findChild<BrowserPlaySection *>();
    ASSERT_NE(section, nullptr);
    EXPECT_FALSE(section->isVisible()); // nothing to scan while stopped

    QCoro::waitFor(server.start());
    ASSERT_TRUE(server.running());
    if (!isKnownAddress(server.setup().ip()))
        GTEST_SKIP() << "this machine has no IPv4 address to show";
    QTRY_VERIFY(section->isVisible());
    const QString expected = QStringLiteral("http://%1:%2/#pair=%3")
                                 .arg(server.setup().ip())
                                 .arg(server.setup().port())
                                 .arg(QString::fromLatin1(server.admission().pairingKey()));
    EXPECT_NE(server.setup().port(), 7777);
    EXPECT_EQ(section->addressBox()->text(), expected);
    EXPECT_EQ(test::readQrCodes(section->qrTile()->grab().toImage()), QStringList{expected});

    QTest::mouseClick(section->addressBox()->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);

    // The app's code and address keep their form (no scheme), on the same bound port.
    const QString appAddress = server.setup().ip() + QLatin1Char(':') + QString::number(server.setup().port());
    EXPECT_EQ(page->qrTile()->text(), appAddress);
    EXPECT_EQ(page->addressBox()->text(), appAddress);

    QCoro::waitFor(server.stop());
    EXPECT_FALSE(section->isVisible());
}
