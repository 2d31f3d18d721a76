#include "copy_button.h"
#include "desk_button.h"
#include "desk_theme.h"
#include "help_page.h"
#include "../fake_page_host.h"
#include "page_shots.h"
#include "palette.h"
#include "../pixel_count.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using corvane::test::pixelsOf;

using namespace corvane;

namespace {

class HelpPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    HelpPageTest() : page(host) {}

    DeskButton *button(const QString &label) const
    {
        for (DeskButton *b : page.findChildren<DeskButton *>())
            if (b->label() == label)
                return b;
        return nullptr;
    }

    test::FakePageHost host;
    HelpPage page;
};

const QString command = QStringLiteral(
    "netsh advfirewall firewall add rule name=\"Corvane Server\" dir=in action=allow "
    "protocol=TCP localport=7777");

} // namespace

TEST_F(HelpPageTest, CopyButtonPutsExactlyTheFirewallCommandOnTheClipboard)
{
    test::showAtWidth(page, 900);
    auto *copy = page.findChild<CopyButton *>();
    ASSERT_NE(copy, nullptr);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
}

TEST_F(HelpPageTest, CommandCanBeSelectedAndCopiedByHand)
{
    test::showAtWidth(page, 420); // wrapped onto several lines
    auto *code = page.findChild<QLabel *>(QStringLiteral("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->text(), command);
    QGuiApplication::clipboard()->clear();
    code->setFocus();
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(code, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
}

TEST_F(HelpPageTest, ButtonsRunTheScreenActionsAndWrapWhenNarrow)
{
    DeskButton *controllers = button(QStringLiteral("Open Game Controllers"));
    DeskButton *download = button(QStringLiteral("ViGEmBus download page"));
    ASSERT_TRUE(controllers && download);
    EXPECT_EQ(controllers->kind(), DeskButtonKind::secondary);
    EXPECT_EQ(download->kind(), DeskButtonKind::quiet);
    EXPECT_TRUE(controllers->compact() && download->compact());

    test::showAtWidth(page, 900);
    EXPECT_EQ(controllers->y(), download->y());
    EXPECT_EQ(download->x() - (controllers->x() + controllers->width()), 10);

    test::showAtWidth(page, 340);
    EXPECT_EQ(controllers->x(), download->x());
    EXPECT_EQ(download->y() - (controllers->y() + controllers->height()), 10);

    QTest::mouseClick(controllers, Qt::LeftButton);
    QTest::mouseClick(download, Qt::LeftButton);
    EXPECT_EQ(host.gameControllers, 1);
    EXPECT_EQ(host.driverPages, 1);
}

TEST_F(HelpPageTest, Screenshots)
{
    for (int width : {960, 380}) {
        test::showAtWidth(page, width);
        EXPECT_TRUE(test::saveShot(page, QStringLiteral("help_%1.png").arg(width)));
        // What the picture shows: the firewall command written in accent in its box.
        EXPECT_GT(pixelsOf(page.findChild<QLabel *>(QStringLiteral("code")), palette::accent), 100);
    }
}

// With the uinput outputs (Linux) the page gives the access fix as commands to copy and
// leaves out what only Windows has.
TEST(HelpPageOnUinput, GivesTheAccessFixInsteadOfWindowsSteps)
{
    applyDeskTheme(*qApp);
    test::FakePageHost host;
    HelpPage page(host, OutputSystem::uinput);
    test::showAtWidth(page, 900);
    QStringList codes;
    for (QLabel *code : page.findChildren<QLabel *>(QStringLiteral("code")))
        codes << code->text();
    ASSERT_EQ(codes.size(), 3);
    EXPECT_EQ(codes[0], QStringLiteral("sudo ufw allow 7777/tcp"));
    EXPECT_TRUE(codes[1].contains(QStringLiteral("KERNEL==\"uinput\"")) && codes[1].contains(QStringLiteral("TAG+=\"uaccess\"")))
        << codes[1].toStdString();
    EXPECT_TRUE(codes[2].contains(QStringLiteral("udevadm control --reload-rules"))) << codes[2].toStdString();
    EXPECT_TRUE(page.findChildren<DeskButton *>().isEmpty()); // no Game Controllers panel, no driver page

    QStringList texts;
    for (QLabel *label : page.findChildren<QLabel *>())
        texts << label->text();
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("Windows Firewall doesn’t apply on Linux")));
    EXPECT_TRUE(all.contains(QStringLiteral("steam-devices")));
    EXPECT_TRUE(all.contains(QStringLiteral("evtest")));
    EXPECT_FALSE(all.contains(QStringLiteral("ViGEmBus")));
    EXPECT_FALSE(all.contains(QStringLiteral("administrator")));

    // The copy button next to the rule copies the rule.
    auto copies = page.findChildren<CopyButton *>();
    ASSERT_EQ(copies.size(), 3);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(copies[1], Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), codes[1]);
}
