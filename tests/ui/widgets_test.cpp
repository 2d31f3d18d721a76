#include "copy_button.h"
#include "pill.h"
#include "desk_button.h"
#include "desk_card.h"
#include "desk_label.h"
#include "desk_theme.h"
#include "icon_widgets.h"
#include "icons.h"
#include "palette.h"
#include "pulse_dot.h"
#include "transient_message.h"
#include "toggle_switch.h"
#include "pixel_count.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QPointer>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;

namespace {

class Widgets : public ::testing::Test {
protected:
    static void SetUpTestSuite() { applyDeskTheme(*qApp); }
};

QImage grab(QWidget &w) { return w.grab().toImage(); }

} // namespace

TEST_F(Widgets, ThemeFontsAndSymbolsAreEmbedded)
{
    EXPECT_TRUE(loadThemeFonts());
    // Our own copies (a system-wide install of the full fonts names them with spaces).
    EXPECT_EQ(QFontInfo(type::font(type::TextStyle::body)).family(), type::sansFamily);
    EXPECT_EQ(QFontInfo(type::font(type::TextStyle::mono)).family(), type::monoFamily);
    // The other monospace weights load when a font asks for one.
    EXPECT_EQ(QFontInfo(type::mono(12, 700)).family(), type::monoFamily);
    EXPECT_TRUE(loadMonoWeights());
    // Every symbol renders something in its colour.
    for (int i = 0; i <= static_cast<int>(Icon::circle); ++i) {
        const QImage img = icons::pixmap(static_cast<Icon>(i), 24, palette::accent).toImage();
        int covered = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                covered += qAlpha(img.pixel(x, y)) > 128;
        EXPECT_GT(covered, 10) << icons::name(static_cast<Icon>(i)).toStdString();
    }
    EXPECT_EQ(icons::brandImage().size(), QSize(256, 256));
}

// The embedded fonts keep only the characters the program shows; the others come from the
// system's fonts.
TEST_F(Widgets, EmbeddedFontsHoldTheProgramsCharactersAndFallBackForOthers)
{
    ASSERT_TRUE(loadMonoWeights());
    // Letters with accents, and every character outside ASCII the program's texts use.
    const QString shown = QStringLiteral("AZaz09@ éÉßñøŁőžĞ – — ’ “” … ← ↑ → ↓ × · ± ° •");
    // A phone's name in another script.
    const QString other = QStringLiteral("Жω");
    for (const QFont &font : {type::sans(14, 500), type::sans(14, 600), type::sans(14, 700), type::sans(14, 800),
                              type::mono(14, 500), type::mono(14, 600), type::mono(14, 700)}) {
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_EQ(raw.familyName(), font.family());
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(raw.familyName()).arg(raw.weight()).toStdString());
        for (QChar c : shown)
            EXPECT_TRUE(raw.supportsCharacter(c)) << QString(c).toStdString();
        const QFontMetrics metrics(font);
        for (QChar c : other) {
            EXPECT_FALSE(raw.supportsCharacter(c)) << QString(c).toStdString();
#ifndef _WIN32
            // Windows falls back to the fonts it links (Arial, Segoe UI, …), which Wine
            // does not have; fontconfig's fallback is checked here.
            EXPECT_TRUE(metrics.inFont(c)) << QString(c).toStdString() << " has no fallback";
#endif
        }
    }
}

// The window icon is made on demand: it must give what an icon holding the decoded image
// gives, at every size, pixel ratio and mode, and when painted.
TEST_F(Widgets, BrandIconGivesWhatAnIconHoldingTheImageGives)
{
    const QIcon made = icons::brandIcon();
    const QIcon held(QPixmap::fromImage(icons::brandImage()));
    const auto argb = [](const QPixmap &pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32); };
    EXPECT_EQ(made.availableSizes(), held.availableSizes());
    for (const int side : {16, 48, 64, 96, 128, 200, 256, 512}) {
        const QSize size(side, side);
        EXPECT_EQ(made.actualSize(size), held.actualSize(size)) << side;
        for (const qreal ratio : {1.0, 1.5, 2.0}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
                SCOPED_TRACE(testing::Message() << side << " @" << ratio << " mode " << mode);
                const QPixmap a = made.pixmap(size, ratio, mode);
                const QPixmap b = held.pixmap(size, ratio, mode);
                EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio());
                EXPECT_EQ(argb(a), argb(b));
            }
            QImage painted[2];
            for (int i = 0; i < 2; ++i) {
                painted[i] = QImage(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
                painted[i].setDevicePixelRatio(ratio);
                painted[i].fill(Qt::transparent);
                QPainter p(&painted[i]);
                (i ? held : made).paint(&p, QRect(0, 0, side, side));
            }
            EXPECT_EQ(painted[0], painted[1]) << "painted " << side << " @" << ratio;
        }
    }
}

// Qt puts its own empty style sheet on a tooltip whenever it places one; the theme's look
// must survive that, on the first showing and on the next ones (the tooltip is reused).
TEST_F(Widgets, TooltipsKeepTheThemeLookEachTimeTheyShow)
{
    QWidget host;
    host.resize(300, 100);
    host.show();
    for (const QString &text : {QStringLiteral("Stop server"), QStringLiteral("Disconnect this phone")}) {
        QToolTip::showText(host.mapToGlobal(QPoint(20, 20)), text, &host);
        QWidget *tip = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible())
                    tip = w;
            return tip != nullptr;
        }));
        const QImage img = grab(*tip);
        EXPECT_EQ(QColor(img.pixel(img.width() / 2, 0)), palette::lineStrong) << text.toStdString();
        EXPECT_EQ(QColor(img.pixel(img.width() / 2, 2)), palette::raised) << text.toStdString();
        EXPECT_EQ(QFontInfo(tip->font()).pixelSize(), 12) << text.toStdString(); // small
        EXPECT_GE(tip->contentsRect().left(), 9); // 1 px border, 8 px padding
    }
    QToolTip::hideText();
}

TEST_F(Widgets, DeskButtonThatNothingListensToLooksTheSameAndIgnoresClicks)
{
    int taps = 0;
    DeskButton withTap(QStringLiteral("Start server"), Icon::power, DeskButtonKind::primary, false);
    QObject::connect(&withTap, &QAbstractButton::clicked, [&] { ++taps; });
    DeskButton withoutTap(QStringLiteral("Start server"), Icon::power, DeskButtonKind::primary, false);
    EXPECT_EQ(withTap.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(withoutTap.cursor().shape(), Qt::ArrowCursor);
    for (DeskButton *b : {&withTap, &withoutTap}) {
        b->resize(b->sizeHint());
        b->show();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    EXPECT_EQ(taps, 1);
    QCursor::setPos(-100, -100);
    EXPECT_EQ(grab(withTap), grab(withoutTap));
    const QImage img = grab(withoutTap);
    EXPECT_EQ(QColor(img.pixel(img.width() / 2, 3)), palette::accentStrong);

    // Under the pointer only the one that acts lights up.
    for (DeskButton *b : {&withTap, &withoutTap}) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(b, &enter);
    }
    EXPECT_NE(grab(withTap), img);
    EXPECT_EQ(grab(withoutTap), img);
}

TEST_F(Widgets, DeskButtonCutsLongLabelOnOneLine)
{
    DeskButton b(QStringLiteral("A very long label that will never fit in the space it was given"), Icon::openInNew,
                 DeskButtonKind::secondary, true);
    const QSize hint = b.sizeHint();
    EXPECT_LT(b.minimumSizeHint().width(), 80);
    EXPECT_EQ(b.minimumSizeHint().height(), hint.height()); // never wraps
    QWidget host;
    auto *row = new QHBoxLayout(&host);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(&b);
    host.resize(120, 60);
    host.show();
    EXPECT_EQ(b.height(), hint.height());
    EXPECT_LE(b.width(), 120);
    row->removeWidget(&b);
    b.setParent(nullptr);
}

TEST_F(Widgets, DeskButtonKindsAndCompactSizes)
{
    // Each kind is painted in its look: the fill inside the edge, the label in the
    // content colour (some pixel of the glyphs close to it).
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
    };
    for (const DeskButtonKind kind : {DeskButtonKind::primary, DeskButtonKind::secondary}) {
        DeskButton button(QStringLiteral("Move"), std::nullopt, kind, false);
        button.resize(button.sizeHint());
        const QImage shot = button.grab().toImage();
        const auto look = DeskButton::lookOf(kind);
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, 4).rgb(), look.fill.rgb()) << int(kind);
        bool labelled = false;
        for (int y = 0; y < shot.height() && !labelled; ++y)
            for (int x = 0; x < shot.width() && !labelled; ++x)
                labelled = near(shot.pixelColor(x, y), look.content);
        EXPECT_TRUE(labelled) << int(kind);
        EXPECT_FALSE(near(look.fill, look.content)) << int(kind);
    }
    DeskButton wide(QStringLiteral("Go"), std::nullopt, DeskButtonKind::primary, false);
    DeskButton compact(QStringLiteral("Go"), std::nullopt, DeskButtonKind::primary, true);
    EXPECT_GE(wide.sizeHint().height() - compact.sizeHint().height(), 6); // 22 vs 16 padding
    // A kind change animates the fill over 200 ms.
    wide.setKind(DeskButtonKind::secondary);
    EXPECT_NE(wide.currentFill(), palette::raised);
    QTRY_COMPARE_WITH_TIMEOUT(wide.currentFill(), palette::raised, 1000);
}

TEST_F(Widgets, CopyButtonKeepsTheCheckUntilItsTimeAfterTheLastPress)
{
    CopyButton button(QStringLiteral("192.168.1.20:7777"));
    EXPECT_EQ(button.resetMs(), 1500);
    constexpr int resetMs = 300;
    button.setResetMs(resetMs);
    button.show();
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(button.toolTip(), QStringLiteral("Copy"));
    QElapsedTimer sinceSecond;
    std::vector<bool> changes;
    qint64 resetAfter = -1; // ms from the second press to the check going
    QObject::connect(&button, &CopyButton::copiedChanged, [&](bool copied) {
        changes.push_back(copied);
        if (!copied && sinceSecond.isValid())
            resetAfter = sinceSecond.elapsed();
    });

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_TRUE(button.copied());
    EXPECT_EQ(button.toolTip(), QStringLiteral("Copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("192.168.1.20:7777"));

    // A second press a third of the way in starts the time again: the check goes a
    // full resetMs after it, not resetMs after the first.
    QTest::qWait(resetMs / 3);
    sinceSecond.start();
    QTest::mouseClick(&button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!button.copied(), 10 * resetMs);
    EXPECT_GE(resetAfter, resetMs - 1); // ms rounding of the two clocks
    EXPECT_EQ(changes, std::vector<bool>({true, false})) << "the check went between the presses";
    EXPECT_EQ(button.toolTip(), QStringLiteral("Copy"));
}

TEST_F(Widgets, RemovingCopyButtonCancelsItsTimer)
{
    QWidget page;
    auto *button = new CopyButton(QStringLiteral("x"), &page);
    page.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->copied());
    EXPECT_TRUE(button->resetPending());
    // Taken off the screen as a rebuilt page retires it, before it is deleted.
    button->hide();
    EXPECT_FALSE(button->resetPending());
    EXPECT_FALSE(button->copied());
    button->show();
    EXPECT_FALSE(button->copied());
}

TEST_F(Widgets, CopyChipCopiesAndShowsTransientMessage)
{
    QWidget window;
    window.resize(600, 400);
    auto *chip = Pill::copyChip(QStringLiteral("10.0.0.5:7777"), &window);
    EXPECT_EQ(chip->messageMs(), 2000);
    chip->setMessageMs(30);
    window.show();
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("10.0.0.5:7777"));
    auto *message = TransientMessage::visibleIn(chip);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Copied 10.0.0.5:7777"));
    // The message says it; the chip has no tooltip of its own.
    EXPECT_TRUE(chip->toolTip().isEmpty());
    EXPECT_EQ(message->width(), 380);
    EXPECT_EQ(message->x(), (window.width() - 380) / 2);
    EXPECT_GT(message->geometry().top(), window.height() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(TransientMessage::visibleIn(chip) == nullptr, 3000);
}

TEST_F(Widgets, PulseDotFollowsPulse)
{
    PulseDot dot(palette::warning, true);
    dot.show();
    EXPECT_EQ(dot.size(), QSize(18, 18));
    EXPECT_TRUE(dot.animating());
    QTRY_VERIFY_WITH_TIMEOUT(dot.value() > 0.2, 2000);

    // Pulse cleared: only the 8 px core, at once.
    dot.set(palette::success, false);
    EXPECT_FALSE(dot.animating());
    EXPECT_EQ(dot.value(), 0.0);
    const QImage still = grab(dot);
    EXPECT_EQ(QColor(still.pixel(9, 9)), palette::success);
    EXPECT_EQ(still.pixel(2, 9), still.pixel(0, 0)); // no halo outside the core
    EXPECT_EQ(still.pixel(9, 2), still.pixel(0, 0));

    // Set again: the halo starts from v = 0.
    dot.set(palette::warning, true);
    EXPECT_TRUE(dot.animating());
    EXPECT_LT(dot.value(), 0.1);
    // Rebuilding with the same fields does not restart the cycle.
    QTRY_VERIFY_WITH_TIMEOUT(dot.value() > 0.3, 2000);
    dot.set(palette::warning, true);
    EXPECT_GT(dot.value(), 0.3);
}

TEST_F(Widgets, DeskLabelElidesOrWraps)
{
    DeskLabel elided(QStringLiteral("Waiting for phone and a lot more text"), type::TextStyle::strong,
                     DeskLabel::Mode::elided);
    EXPECT_EQ(elided.text(), QStringLiteral("Waiting for phone and a lot more text"));
    EXPECT_EQ(elided.heightForWidth(40), elided.sizeHint().height());
    DeskLabel wrapped(QStringLiteral("Open Corvane on your Android phone and scan the code. Your phone and this PC "
                                     "must be on the same Wi-Fi."),
                      type::TextStyle::body);
    const int oneLine = wrapped.heightForWidth(2000);
    EXPECT_EQ(oneLine, qCeil(13.5 * 1.5));
    EXPECT_GE(wrapped.heightForWidth(200), 3 * oneLine - 1);
}

TEST_F(Widgets, DeskCardHoldsItsChildWithTheInset)
{
    auto *child = new QWidget;
    DeskCard card(child, 24);
    card.resize(400, 200);
    card.show();
    EXPECT_EQ(child->geometry(), QRect(24, 24, 352, 152));
    QPointer<QWidget> old = child;
    card.setChild(new QWidget);
    EXPECT_TRUE(old.isNull());
}

// Every control the keyboard reaches shows it: a ring in the accent while it has the
// focus; Space and Enter act as a click.
TEST_F(Widgets, FocusedControlsDrawTheAccentRingAndActOnSpaceAndEnter)
{
    QWidget window;
    auto *row = new QHBoxLayout(&window);
    int clicks = 0;
    const auto count = [&clicks] { ++clicks; };
    std::vector<QAbstractButton *> controls{
        new DeskButton(QStringLiteral("Start server"), Icon::power, DeskButtonKind::primary, false),
        new DeskButton(QStringLiteral("How to fix"), std::nullopt, DeskButtonKind::secondary, true),
        new DeskButton(QStringLiteral("Clear all"), Icon::backspace, DeskButtonKind::quiet, true),
        new IconButton(Icon::linkOff, 18, palette::textMuted, QStringLiteral("Disconnect this phone")),
        new CopyButton(QStringLiteral("192.168.1.20:7777")),
        Pill::copyChip(QStringLiteral("10.0.0.5:7777")),
    };
    for (QAbstractButton *c : controls) {
        row->addWidget(c);
        QObject::connect(c, &QAbstractButton::clicked, count);
    }
    window.resize(760, 64);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QApplication::processEvents();
    // For looking at: each control with its ring.
    const QString dir = qEnvironmentVariable("CORVANE_TEST_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    QImage strip(window.width(), window.height() * int(controls.size()), QImage::Format_RGB32);
    QPainter painter(&strip);
    for (size_t i = 0; i < controls.size(); ++i) {
        controls[i]->setFocus(Qt::TabFocusReason);
        painter.drawImage(0, window.height() * int(i), grab(window));
    }
    painter.end();
    EXPECT_TRUE(strip.save(dir + QStringLiteral("/focus-rings.png")));
    // Near the accent: a ring's curves are smoothed into what lies under them.
    const auto accentLike = [](QRgb pixel) {
        const QColor c(pixel), a = palette::accent;
        return std::abs(c.red() - a.red()) + std::abs(c.green() - a.green()) + std::abs(c.blue() - a.blue()) < 60;
    };
    for (QAbstractButton *c : controls) {
        SCOPED_TRACE(c->metaObject()->className());
        EXPECT_TRUE(c->focusPolicy() & Qt::TabFocus);
        EXPECT_FALSE(c->focusPolicy() & Qt::ClickFocus); // a click leaves the focus where it is
        if (QWidget *focused = QApplication::focusWidget()) // the window gave the first one the focus
            focused->clearFocus();
        const QImage plain = grab(*c);
        c->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(c->hasFocus());
        const QImage ringed = grab(*c);
        int accentAdded = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                accentAdded += ringed.pixel(x, y) != plain.pixel(x, y) && accentLike(ringed.pixel(x, y));
        EXPECT_GT(accentAdded, c->width() + c->height()) << "no ring around it";
        c->clearFocus();
        EXPECT_EQ(grab(*c), plain);

        c->setFocus(Qt::TabFocusReason);
        const int before = clicks;
        QTest::keyClick(c, Qt::Key_Space);
        QTest::keyClick(c, Qt::Key_Return);
        QTest::keyClick(c, Qt::Key_Enter);
        EXPECT_EQ(clicks, before + 3);
    }
}

// The switch's focus ring shows on the accent track too: drawn outside it, in its room.
TEST(ToggleSwitchFocus, TheRingShowsWhenTheSwitchIsOn)
{
    applyDeskTheme(*qApp);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *other = new QPushButton(QStringLiteral("other"), &window);
    auto *toggle = new corvane::ToggleSwitch(&window);
    layout->addWidget(other);
    layout->addWidget(toggle);
    toggle->setChecked(true);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    const int without = corvane::test::pixelsOf(toggle, corvane::palette::accent);
    toggle->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(toggle->hasFocus());
    const int with = corvane::test::pixelsOf(toggle, corvane::palette::accent);
    EXPECT_GT(with, without + 2 * toggle->width()) << without << " " << with;
}
