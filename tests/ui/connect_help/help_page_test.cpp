/*
 * Checks the Help page without a server: what a server would report is handed in as SetupFacts,
 * and a fake host counts the actions asked for. The fixture's tests use a page built without
 * facts, which shows the Windows steps. The later tests give facts, mostly through shown(), which
 * builds a page, copies what it displays into strings and lets the page go. The last test keeps
 * one page and changes its facts to see the old advice replaced.
 */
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
#include <QAbstractTextDocumentLayout>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using corvane::test::pixelsOf;

using namespace corvane;

namespace {

class HelpPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }

    // The host is declared before the page, because the page is built with a reference to it and
    // has to be destroyed first.
    HelpPageTest() : page(host) {}

    // Returns the first button with exactly this label, or null, so callers assert before they use
    // it.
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

// Written out in full instead of being read from the page, so a changed word or quote in the
// page's command fails the tests. 7777 is the port the page names when it is given no facts.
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
    auto *code = page.findChild<CommandText *>(QStringLiteral("code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->command(), command);
    QGuiApplication::clipboard()->clear();
    // The keys are sent to the text box itself: select all, then copy. The line breaks from
    // wrapping exist only in the layout, so the copied command must come back as one line.
    code->setFocus();
    QTest::keyClick(code, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(code, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
}

// A command wraps only where it has a space: "--reload-rules" or a path broken after one
// of its "-" or "/" would read as two words.
TEST_F(HelpPageTest, CommandsWrapOnlyBetweenWords)
{
    test::showAtWidth(page, 420);
    auto *code = page.findChild<CommandText *>(QStringLiteral("code"));
    ASSERT_NE(code, nullptr);
    QTextDocument *doc = code->document();
    // Makes sure the text takes more than two lines' height; if it did not wrap, the loop below
    // would have nothing to check.
    ASSERT_GT(doc->documentLayout()->documentSize().height(), 2 * QFontMetricsF(doc->defaultFont()).height());
    const QString shown = doc->toPlainText();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        QTextLayout *layout = block.layout();
        // Starts at 1, because the first line of a block does not follow a wrap.
        for (int i = 1; i < layout->lineCount(); ++i) {
            // A line's start is counted within its block, so the block's position is added to get
            // the index in the whole text. If a line begins with the "firewall" after "netsh
            // advfirewall ", that is index 18, and character 17 must be the space.
            const int at = block.position() + layout->lineAt(i).textStart();
            EXPECT_TRUE(shown[at - 1].isSpace()) << "broken before: " << shown.mid(at, 12).toStdString();
        }
    }
    // Every line of it is inside the box.
    EXPECT_LE(doc->idealWidth(), code->viewport()->width() + 1);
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
    // Wide enough for one row: same y, and 10 pixels between the right edge of one and the left
    // edge of the other.
    EXPECT_EQ(controllers->y(), download->y());
    EXPECT_EQ(download->x() - (controllers->x() + controllers->width()), 10);

    test::showAtWidth(page, 340);
    // Too narrow for both, so the second moves below the first, with the same gap of 10 now
    // measured downwards.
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
        EXPECT_GT(pixelsOf(page.findChild<CommandText *>(QStringLiteral("code")), palette::accentText), 100);
    }
}

namespace {

// Holds copies of what was displayed, so it can be used after the page is gone.
struct HelpShown {
    QStringList commands;
    QString texts;   // every label, one a line
    QString status;  // the working or problem line, if any
    int buttons = 0;
};

// Page and host live only inside this call. Commands keep the order in which the page holds them,
// which the callers compare by index.
HelpShown shown(const SetupFacts &facts)
{
    test::FakePageHost host;
    HelpPage page(host, facts);
    test::showAtWidth(page, 900);
    HelpShown out;
    for (CommandText *code : page.findChildren<CommandText *>(QStringLiteral("code")))
        out.commands << code->command();
    QStringList texts;
    for (QLabel *label : page.findChildren<QLabel *>())
        texts << label->text();
    // One label a line, so a search cannot match words that only meet where two labels join.
    out.texts = texts.join(QLatin1Char('\n'));
    // The object name becomes the prefix: a problem line reads "problem: " and then its first
    // label's text. With neither widget the status stays empty.
    for (const char *name : {"working", "problem"})
        if (auto *status = page.findChild<QWidget *>(QLatin1String(name)))
            out.status = QLatin1String(name) + QStringLiteral(": ") + status->findChild<QLabel *>()->text();
    out.buttons = int(page.findChildren<DeskButton *>().size());
    return out;
}

// The defaults are port 7777 and an installation without the package, so a case names only what
// differs.
SetupFacts uinputFacts(bool running, bool works, SetupNeed need, quint16 port = 7777, bool packaged = false)
{
    SetupFacts facts;
    facts.packagedRule = packaged;
    facts.outputs = OutputSystem::uinput;
    facts.running = running;
    facts.padsWork = works;
    facts.need = need;
    facts.port = port;
    return facts;
}

} // namespace

// Windows: the command and the texts carry the port the server listens on.
TEST(HelpPagePort, FirewallStepsNameThePortInUse)
{
    applyDeskTheme(*qApp);
    SetupFacts facts;
    // Differs from the default on purpose: a text that still had the port written in would show
    // 7777, which the last check rules out.
    facts.port = 47241;
    const HelpShown help = shown(facts);
    ASSERT_EQ(help.commands.size(), 1);
    EXPECT_TRUE(help.commands[0].endsWith(QStringLiteral("localport=47241"))) << help.commands[0].toStdString();
    EXPECT_TRUE(help.texts.contains(QStringLiteral("Windows Firewall may be blocking port 47241.")));
    EXPECT_TRUE(help.texts.contains(QStringLiteral("The rule applies at once: connect the phone again.")));
    EXPECT_FALSE(help.texts.contains(QStringLiteral("7777")));
}

// With the uinput outputs (Linux) the page gives the fix that fits what the last start
// found, as commands to copy, and leaves out what only Windows has.
TEST(HelpPageOnUinput, AdviceFitsTheStateOfUinput)
{
    applyDeskTheme(*qApp);
    // Each case pairs facts with the advice expected for them. For "denied" that is a problem line
    // and three commands in order: open port 47241 in the firewall, write the access rule, reload
    // the rules.
    struct Case {
        const char *what;
        SetupFacts facts;
        const char *status;           // prefix of the status line; "" for none
        std::vector<const char *> commands; // a piece of each command, in order
        bool keysAccessBullet;
    } cases[] = {
        {"working", uinputFacts(true, true, SetupNeed::none, 47241), "working: Working", {"ufw allow 47241/tcp"}, false},
        {"denied", uinputFacts(true, false, SetupNeed::access, 47241), "problem: Corvane can’t open /dev/uinput",
         {"ufw allow 47241/tcp", "TAG+=\"uaccess\"", "udevadm control --reload-rules"}, true},
        {"module not loaded", uinputFacts(true, false, SetupNeed::module), "problem: There is no working /dev/uinput",
         {"ufw allow 7777/tcp", "modules-load.d", "TAG+=\"uaccess\"", "udevadm control --reload-rules"}, true},
        {"failed otherwise", uinputFacts(true, false, SetupNeed::none), "problem: Corvane could open", {"ufw allow"},
         true},
        {"not started yet", uinputFacts(false, false, SetupNeed::none), "",
         {"ufw allow", "TAG+=\"uaccess\"", "udevadm control --reload-rules"}, true},
        // Installed from the package, the rule and the module file are there already: a
        // new login and the next boot apply them; no rule or module file to write.
        {"package: denied", uinputFacts(true, false, SetupNeed::access, 7777, true),
         "problem: Corvane can’t open /dev/uinput", {"ufw allow", "udevadm control --reload-rules"}, true},
        {"package: module not loaded", uinputFacts(true, false, SetupNeed::module, 7777, true),
         "problem: There is no working /dev/uinput", {"ufw allow", "sudo modprobe uinput"}, true},
        {"package: not started yet", uinputFacts(false, false, SetupNeed::none, 7777, true), "",
         {"ufw allow", "udevadm control --reload-rules"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const HelpShown help = shown(c.facts);
        // Tests the first character, so a case with "" expects no status line at all.
        if (*c.status)
            EXPECT_TRUE(help.status.startsWith(QString::fromUtf8(c.status))) << help.status.toStdString();
        else
            EXPECT_TRUE(help.status.isEmpty()) << help.status.toStdString();
        // Must stop the test on a mismatch, because the loop below reads both lists by the same
        // index.
        ASSERT_EQ(help.commands.size(), c.commands.size()) << help.commands.join(" | ").toStdString();
        for (size_t i = 0; i < c.commands.size(); ++i)
            EXPECT_TRUE(help.commands[int(i)].contains(QString::fromUtf8(c.commands[i]))) << help.commands[int(i)].toStdString();
        EXPECT_EQ(help.texts.contains(QStringLiteral("Keys come from a virtual keyboard device")), c.keysAccessBullet);
        // Logging in again is advised only when the package's rule is present and the module is
        // not what is missing. In the packaged module case modprobe is the advice instead.
        EXPECT_EQ(help.texts.contains(QStringLiteral("Log out and in once")),
                  c.facts.packagedRule && c.facts.need != SetupNeed::module);
        // The condition can fail only for packaged cases; without the package, writing a file with
        // "sudo tee" is allowed.
        for (const QString &command : help.commands)
            EXPECT_FALSE(c.facts.packagedRule && command.contains(QStringLiteral("sudo tee"))) << command.toStdString();
        // A firewall rule added with ufw applies at once: no restart after it.
        EXPECT_TRUE(help.texts.contains(QStringLiteral("That applies at once")));
        EXPECT_FALSE(help.texts.contains(QStringLiteral("restart Corvane and try again")));
        EXPECT_EQ(help.buttons, 0); // no Game Controllers panel, no driver page
        EXPECT_FALSE(help.texts.contains(QStringLiteral("ViGEmBus")));
        EXPECT_FALSE(help.texts.contains(QStringLiteral("administrator")));
        EXPECT_FALSE(help.texts.contains(QStringLiteral("Windows Firewall")));
    }
}

// The page follows the server: a start that finds /dev/uinput working replaces the fix
// with the working line.
TEST(HelpPageOnUinput, FollowsNewFactsAndCopiesTheCommandShown)
{
    applyDeskTheme(*qApp);
    test::FakePageHost host;
    // Denied access without the package gives three commands, each with its own copy button.
    HelpPage page(host, uinputFacts(true, false, SetupNeed::access));
    test::showAtWidth(page, 900);
    auto copies = page.findChildren<CopyButton *>();
    auto codes = page.findChildren<CommandText *>(QStringLiteral("code"));
    ASSERT_EQ(copies.size(), 3);
    ASSERT_EQ(codes.size(), 3);
    QGuiApplication::clipboard()->clear();
    // The middle button is used, so one wired to the first or the last command would put the wrong
    // text on the clipboard.
    QTest::mouseClick(copies[1], Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), codes[1]->command());

    // Replaces the advice, so copies and codes must not be used after this.
    page.setFacts(uinputFacts(true, true, SetupNeed::none));
    QApplication::processEvents();
    // processEvents() alone does not carry out deleteLater() here. Without this line the replaced
    // widgets could still be found, and the search for "problem" and the count of commands would
    // see the old content.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(page.findChild<QWidget *>(QStringLiteral("working")), nullptr);
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("problem")), nullptr);
    // With uinput working, only the firewall command is left.
    EXPECT_EQ(page.findChildren<CommandText *>(QStringLiteral("code")).size(), 1);
}
