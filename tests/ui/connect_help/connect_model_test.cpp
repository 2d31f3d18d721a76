/*
 * Checks the Connect page's wording and states against fixed inputs, and the QR tile against the
 * pixels it paints. The system checks run from a table: small helpers build the inputs,
 * systemChecks turns them into rows, and one row per case is compared. Since the inputs are plain
 * values, no server, driver or firewall is needed. The tile tests grab the widget as an image,
 * read the code back and measure it, so they depend on the tile's exact size in pixels.
 */
#include "connect_model.h"
#include "palette.h"
#include "qr_reader.h"
#include "qr_tile.h"

#include <QIcon>
#include <QPainter>

#include <gtest/gtest.h>

using namespace corvane;

namespace {

// One expected row for one set of inputs. The other rows that the same inputs give are not looked
// at, so a situation that matters to several rows has a case for each.
struct CheckCase {
    const char *name;
    CheckInputs in;
    // Which row to compare; its numeric value is also the index into the result of systemChecks.
    CheckRow row;
    Check state;
    // UTF-8, as the texts hold dashes and curly apostrophes; the test converts it before
    // comparing.
    const char *detail;
    CheckAction action;
};

// A started server; the defaults describe one with nothing left to do. The port is left as
// CheckInputs has it, which the cases expect to be 7777. The first flag says whether virtual
// controllers work, and the Linux cases use it too, through onUinput.
CheckInputs running(bool vigem, SetupNeed need = SetupNeed::none, FirewallStatus firewall = FirewallStatus::ok,
                    bool installer = false, bool installing = false)
{
    CheckInputs in;
    in.setup.running = true;
    in.setup.padsWork = vigem;
    in.setup.need = need;
    in.setup.firewall = firewall;
    in.setup.installerFound = installer;
    in.installingDriver = installing;
    return in;
}

// Leaves the setup as it is before any start, so these cases show that the output row doesn't wait
// for the server. inMode is for setting the mode on top of a given setup.
CheckInputs withMode(OutputMode mode)
{
    CheckInputs in;
    in.mode = mode;
    return in;
}

// Not running, but still holding what the last start found. With a running server the same need
// and installer would give a warning and the offer to install the driver; stopped, the controller
// row must ignore them.
CheckInputs stoppedAfterRun()
{
    CheckInputs in;
    in.setup.firewall = FirewallStatus::needsAdmin;
    in.setup.need = SetupNeed::driver;
    in.setup.installerFound = true;
    return in;
}

// Takes the inputs by value and hands back the changed copy, as do the helpers below, so they can
// be nested: onUinput(onPort(47241, running(true))). Each sets a field of its own, so the order of
// nesting doesn't matter.
CheckInputs onPort(quint16 port, CheckInputs in)
{
    in.setup.port = port;
    return in;
}

CheckInputs onUinput(CheckInputs in)
{
    in.setup.outputs = OutputSystem::uinput;
    return in;
}

CheckInputs inMode(OutputMode mode, CheckInputs in)
{
    in.mode = mode;
    return in;
}

// Installed from the package: its udev rule and module file are in place.
CheckInputs packaged(CheckInputs in)
{
    // Changes the advice and not the state: a missing access is still a warning, but its text says
    // to log out and in instead of asking for a udev rule.
    in.setup.packagedRule = true;
    return in;
}

// Several cases differ in one input to show which one decides. With the driver missing, the action
// goes from getDriver to installDriver once an installer is found, and to installing while it
// runs. On uinput a firewall answer of needsAdmin gives only information, and an installer that
// was found changes nothing. The output row turns to a warning without a virtual controller,
// except in keyboard mode, which needs none.
const CheckCase checkCases[] = {
    {"never started: server", {}, CheckRow::server, Check::warn,
     "Stopped — your phone can’t connect", CheckAction::startServer},
    {"never started: driver", {}, CheckRow::controller, Check::off, "Starts with the server",
     CheckAction::none},
    {"never started: firewall", {}, CheckRow::firewall, Check::off,
     "Checked when the server starts", CheckAction::none},
    {"running: server", running(true), CheckRow::server, Check::ok,
     "Listening for your phone on port 7777", CheckAction::none},
    {"running: driver", running(true), CheckRow::controller, Check::ok,
     "Games see a standard Xbox 360 controller", CheckAction::none},
    {"running: firewall ok", running(true), CheckRow::firewall, Check::ok,
     "Port 7777 is allowed", CheckAction::none},
    // The port actually bound, wherever a row names one.
    {"other port: server", onPort(47241, running(true)), CheckRow::server, Check::ok,
     "Listening for your phone on port 47241", CheckAction::none},
    {"other port: firewall ok", onPort(47241, running(true)), CheckRow::firewall, Check::ok,
     "Port 47241 is allowed", CheckAction::none},
    {"firewall needs admin", running(true, SetupNeed::none, FirewallStatus::needsAdmin), CheckRow::firewall,
     Check::warn, "Couldn’t add a firewall rule — it may block your phone", CheckAction::howToFix},
    {"bridge failed otherwise", running(false), CheckRow::controller, Check::error,
     "Couldn’t start the virtual controller — restart the app", CheckAction::none},
    {"driver missing, no installer", running(false, SetupNeed::driver), CheckRow::controller, Check::warn,
     "Needs the free ViGEmBus driver (one-time install)", CheckAction::getDriver},
    {"driver missing, installer", running(false, SetupNeed::driver, FirewallStatus::ok, true), CheckRow::controller,
     Check::warn, "Needs the free ViGEmBus driver (one-time install)", CheckAction::installDriver},
    {"driver missing, installing", running(false, SetupNeed::driver, FirewallStatus::ok, true, true),
     CheckRow::controller, Check::warn, "Needs the free ViGEmBus driver (one-time install)", CheckAction::installing},
    // The driver row says "off" while stopped whatever the last start found; the firewall
    // row keeps the last start's answer.
    {"stopped after a run: driver", stoppedAfterRun(), CheckRow::controller, Check::off,
     "Starts with the server", CheckAction::none},
    {"stopped after a run: firewall", stoppedAfterRun(), CheckRow::firewall, Check::warn,
     "Couldn’t add a firewall rule — it may block your phone", CheckAction::howToFix},
    // The Linux outputs: the module and access to /dev/uinput are the one-time steps; the
    // firewall is not Windows', and nothing checks it.
    {"uinput: working", onUinput(running(true, SetupNeed::none, FirewallStatus::needsAdmin)), CheckRow::controller,
     Check::ok, "Games see a standard Xbox 360 controller", CheckAction::none},
    {"uinput: no access", onUinput(running(false, SetupNeed::access, FirewallStatus::needsAdmin, true)),
     CheckRow::controller, Check::warn, "Can’t open /dev/uinput — give your user access once (a udev rule)",
     CheckAction::howToFix},
    {"uinput: module not loaded", onUinput(running(false, SetupNeed::module)), CheckRow::controller, Check::warn,
     "No /dev/uinput — the kernel’s uinput module isn’t loaded", CheckAction::howToFix},
    {"uinput, package: no access yet", packaged(onUinput(running(false, SetupNeed::access))), CheckRow::controller,
     Check::warn, "Can’t open /dev/uinput yet — log out and in once", CheckAction::howToFix},
    {"uinput, package: module not loaded yet", packaged(onUinput(running(false, SetupNeed::module))),
     CheckRow::controller, Check::warn, "No /dev/uinput yet — the uinput module loads at the next start of the PC",
     CheckAction::howToFix},
    {"uinput: failed otherwise", onUinput(running(false)), CheckRow::controller, Check::error,
     "Couldn’t start the virtual controller — restart the app", CheckAction::none},
    {"uinput: stopped", onUinput(stoppedAfterRun()), CheckRow::controller, Check::off,
     "Starts with the server", CheckAction::none},
    {"uinput: firewall", onUinput(onPort(47241, running(true, SetupNeed::none, FirewallStatus::needsAdmin))),
     CheckRow::firewall, Check::info,
     "Not checked on Linux — if this PC runs a firewall, it must allow TCP port 47241", CheckAction::none},
    {"output controller", withMode(OutputMode::controller), CheckRow::output, Check::info,
     "Input is sent as an Xbox 360 controller", CheckAction::changeOutput},
    {"output keyboard", withMode(OutputMode::keyboard), CheckRow::output, Check::info,
     "Input is sent as keyboard keys", CheckAction::changeOutput},
    {"output both", withMode(OutputMode::both), CheckRow::output, Check::info,
     "Input is sent as an Xbox controller and keyboard keys", CheckAction::changeOutput},
    // Without a virtual controller the row says what really reaches games.
    {"output controller, no /dev/uinput", inMode(OutputMode::controller, onUinput(running(false, SetupNeed::module))),
     CheckRow::output, Check::warn,
     "Nothing reaches games yet: the virtual controller isn’t available — fix it above, or send keyboard keys instead",
     CheckAction::changeOutput},
    {"output both, no /dev/uinput", inMode(OutputMode::both, onUinput(running(false, SetupNeed::module))),
     CheckRow::output, Check::warn, "Only keyboard keys reach games: the virtual controller isn’t available",
     CheckAction::changeOutput},
    {"output keyboard, no /dev/uinput", inMode(OutputMode::keyboard, onUinput(running(false, SetupNeed::module))),
     CheckRow::output, Check::info, "Input is sent as keyboard keys", CheckAction::changeOutput},
};

} // namespace

TEST(SystemChecks, StateDetailAndActionFollowTheInputs)
{
    for (const CheckCase &c : checkCases) {
        SCOPED_TRACE(c.name);
        const auto rows = systemChecks(c.in);
        // Guards the lookup by index: if the rows came in another order, the checks below would
        // compare the wrong one. Being an ASSERT, it ends the whole test and not just this case.
        ASSERT_EQ(rows[size_t(c.row)].row, c.row);
        EXPECT_EQ(rows[size_t(c.row)].state, c.state);
        EXPECT_EQ(rows[size_t(c.row)].detail, QString::fromUtf8(c.detail));
        EXPECT_EQ(rows[size_t(c.row)].action, c.action);
    }
}

TEST(SystemChecks, TitlesAndBadges)
{
    // Inputs left at their defaults get the Windows titles; Linux has to be set explicitly, as
    // below.
    const auto rows = systemChecks({});
    EXPECT_EQ(rows[0].title, "Connection server");
    EXPECT_EQ(rows[1].title, "Virtual Xbox controller");
    EXPECT_EQ(rows[2].title, "Windows Firewall");
    EXPECT_EQ(rows[3].title, "Output");
    // Linux has no Windows Firewall.
    CheckInputs onLinux;
    onLinux.setup.outputs = OutputSystem::uinput;
    EXPECT_EQ(systemChecks(onLinux)[2].title, "Firewall");

    // The colours are compared with the palette's names and not with numbers, so a new shade in
    // the palette needs no change here.
    EXPECT_EQ(checkBadge(Check::ok).label, "Ready");
    EXPECT_EQ(checkBadge(Check::ok).color, palette::success);
    EXPECT_EQ(checkBadge(Check::warn).label, "Action needed");
    EXPECT_EQ(checkBadge(Check::warn).color, palette::warning);
    EXPECT_EQ(checkBadge(Check::error).label, "Error");
    EXPECT_EQ(checkBadge(Check::error).color, palette::dangerText);
    EXPECT_EQ(checkBadge(Check::off).label, "Off");
    EXPECT_EQ(checkBadge(Check::off).color, palette::textFaint);
    EXPECT_EQ(checkBadge(Check::info).label, "Info");
    EXPECT_EQ(checkBadge(Check::info).color, palette::textMuted);
}

TEST(PairingTexts, ByNumberOfPlayers)
{
    // The headline has a form for none, for one and for several phones. The hint changes at other
    // points: 1 and 3 share one because a slot is still free, and at 4 there is nobody left to
    // invite.
    struct {
        int players;
        const char *headline;
        const char *hint;
    } const cases[] = {
        {0, "Waiting for your phone…",
         "The phone connects automatically as soon as it scans the code. Up to 4 phones can play at once."},
        {1, "Phone connected — you’re ready to play",
         "Friends can join too: up to 4 phones, each its own controller."},
        {3, "3 phones connected — ready to play",
         "Friends can join too: up to 4 phones, each its own controller."},
        {4, "4 phones connected — ready to play", "All 4 player slots are in use."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.players);
        EXPECT_EQ(pairingHeadline(c.players), QString::fromUtf8(c.headline));
        EXPECT_EQ(pairingHint(c.players), QString::fromUtf8(c.hint));
    }
    // The port is written out even when it is 7777.
    EXPECT_EQ(pairingText("192.168.1.20", 7777), "192.168.1.20:7777");
    EXPECT_EQ(pairingText("192.168.1.20", 8080), "192.168.1.20:8080");
    EXPECT_EQ(playersCaption(2), "PLAYERS  2/4");
    EXPECT_EQ(playerDetail("10.0.0.5", 2, true), "Phone 10.0.0.5 · Xbox controller 2");
    // Without a fourth argument the text is the one for Windows, where a missing driver is the
    // reason given; the uinput text further down names no driver.
    EXPECT_EQ(playerDetail("10.0.0.5", 3, false),
              "Phone 10.0.0.5 · no virtual controller (driver missing)");
    EXPECT_EQ(playerDetail("10.0.0.5", 3, false, OutputSystem::uinput), "Phone 10.0.0.5 · no virtual controller");
}

namespace {

// Whether the module at (x, y) of an n×n code painted into `code` is dark.
bool darkAt(const QImage &code, int n, int x, int y)
{
    // Samples the middle of the module, away from its edges. With 168 pixels for 21 modules m is
    // 8, so module (1, 8) is read at pixel (12, 68). The image must be cropped to the code itself,
    // as a margin would shift each module.
    const double m = double(code.width()) / n;
    return qGray(code.pixel(int((x + 0.5) * m), int((y + 0.5) * m))) < 128;
}

} // namespace

TEST(QrTile, PaintedCodeDecodesBackAtLevelLInTheSmallestVersion)
{
    // The texts test the limits of version 1 at level L, which holds 25 characters of the
    // alphanumeric set but only 17 bytes. The longest address has 20 characters and fits only
    // because digits, dots and the colon belong to that set; the brackets and small letters of the
    // last text do not, but its 14 bytes fit as they are.
    for (const QString &text : {QStringLiteral("192.168.1.20:7777"),
                               QStringLiteral("255.255.255.255:7777"),
                               QStringLiteral("(unknown):7777")}) {
        SCOPED_TRACE(text.toStdString());
        QrTile tile;
        tile.setText(text);
        const QImage grab = tile.grab().toImage();
        // The pixel positions further down hold only at this size, so another size ends the test
        // here.
        ASSERT_EQ(grab.size(), QSize(208, 208));
        EXPECT_EQ(test::readQrCodes(grab), QStringList{text});

        // Every IPv4 pairing text fits version 1 (21 modules), drawn at a whole number of
        // pixels per module so that every module is the same square, centred in the
        // code's place: the dark pixels (finder patterns in three corners) span exactly
        // 21 modules of 8 px.
        QRect dark;
        // Grows a box around the dark pixels. A default QRect is null and uniting it with another
        // gives that other, so the box starts at the first dark pixel found.
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x)
                if (qGray(grab.pixel(x, y)) < 128)
                    dark |= QRect(x, y, 1, 1);
        // Division in whole numbers: 180 / 21 gives 8 with 12 pixels left over, so the code must
        // be 168 pixels wide and high and not stretched to fill its place.
        constexpr int module = 180 / 21;
        EXPECT_EQ(dark.size(), QSize(21 * module, 21 * module));
        EXPECT_EQ(dark.center(), QRect(tile.codeRect()).center());
        // Cropped to the dark box, so that (0, 0) is the outer corner of the upper left finder
        // pattern, as darkAt expects.
        const QImage code = grab.copy(dark);
        int run = 0;
        // Row 2 lies within the first row of modules, along the finder pattern's top edge: seven
        // dark modules and then a light one, so the run must be 56 pixels.
        while (run < code.width() && qGray(code.pixel(run, 2)) < 128)
            ++run;
        EXPECT_EQ(run, 7 * module);
        // The first two format bits (modules (0,8) and (1,8)) are both dark only at level L.
        EXPECT_TRUE(darkAt(code, 21, 0, 8));
        // The standard writes level L as 01 and its mask flips the first of the two bits, which
        // gives 11. M comes out as 10, Q as 01 and H as 00, so each other level leaves at least
        // one of these modules light.
        EXPECT_TRUE(darkAt(code, 21, 1, 8));
        // Dark modules in the background colour, the tile's margin white.
        EXPECT_EQ(code.pixelColor(2, 2).rgb(), palette::background.rgb());
        // A point at half the tile's height, close to its left edge and so outside the code.
        EXPECT_EQ(grab.pixelColor(7, 104).rgb(), QColor(Qt::white).rgb());
    }
}

// The stopped tile's symbol: what a QIcon of the symbol paints there.
TEST(QrTile, PlaceholderDrawsTheFaintSymbol)
{
    // A tile with neither text nor symbol: the ground on which the expected picture is painted.
    QrTile empty;
    QrTile tile;
    tile.setPlaceholder(Icon::qrCode, palette::textFaint);
    QImage expected = empty.grab().toImage();
    {
        // The inner block ends the painter before the image is compared.
        QPainter p(&expected);
        // The comparison is pixel by pixel, so the symbol's edges must be smoothed here just as
        // they are in the tile.
        p.setRenderHint(QPainter::Antialiasing);
        const int at = (QrTile::tileSize - QrTile::symbolSize) / 2;
        icons::qicon(Icon::qrCode, palette::textFaint, QrTile::symbolSize)
            .paint(&p, QRect(at, at, QrTile::symbolSize, QrTile::symbolSize));
    }
    const QImage drawn = tile.grab().toImage();
    // Without this check, a symbol that paints nothing would pass, as both pictures would then be
    // the bare tile.
    EXPECT_NE(drawn, empty.grab().toImage());
    EXPECT_EQ(drawn, expected);
}
