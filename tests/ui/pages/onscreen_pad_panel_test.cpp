// The on-screen test controller with real pointer, touch and key events.
#include "onscreen_pad_panel.h"

#include "desk_theme.h"
#include "page_test_support.h"
#include "palette.h"
#include "physical_key.h"
#include "stick_ring.h"
#include "pad_control.h"
#include "trigger_slider.h"
#include "../pixel_count.h"

#include <QLineEdit>
#include <QPointingDevice>
#include <QVBoxLayout>

#include <vector>

using corvane::test::pixelsOf;

namespace corvane {
namespace {

using test::sendKey;

class OnscreenPadPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        applyDeskTheme(*qApp);
        auto *layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        panel = new OnscreenPadPanel(&window);
        QObject::connect(panel, &OnscreenPadPanel::stateChanged, [this](const CorvaneState &s) { sent.push_back(s); });
        layout->addWidget(panel);
        test::showActive(window, {900, 900});
        // The panel asks for the focus once, after its first frame.
        QTRY_VERIFY(panel->hasFocus());
    }

    void key(QEvent::Type type, int k, bool repeat = false, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        sendKey(type, k, 0, {}, repeat, mods);
    }
    void hold(int k) { key(QEvent::KeyPress, k); }
    void letGo(int k) { key(QEvent::KeyRelease, k); }

    PadControl *control(const char *id) { return panel->control(QString::fromLatin1(id)); }
    QPoint centreOf(const char *id) { return control(id)->controlRect().center(); }
    QPoint inWindow(const char *id) { return control(id)->mapTo(&window, centreOf(id)); }

    const CorvaneState &last() const { return sent.back(); }

    std::vector<CorvaneState> sent;
    QWidget window;
    QLineEdit *field = nullptr;
    OnscreenPadPanel *panel = nullptr;
};

TEST_F(OnscreenPadPanelTest, KeysComposeSticksWithoutNormalising)
{
    hold(Qt::Key_W);
    hold(Qt::Key_D);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(last().lx, 1.0);
    EXPECT_EQ(last().ly, -1.0);
    EXPECT_TRUE(control("ls_up")->isLit());
    EXPECT_TRUE(control("ls_right")->isLit());
    // The dot heads for the upper right corner of the ring.
    EXPECT_EQ(panel->stickRing(Stick::left)->dot(), QPointF(0.7, -0.7));
    EXPECT_TRUE(panel->stickRing(Stick::left)->isActive());

    hold(Qt::Key_A);
    EXPECT_EQ(last().lx, 0.0);
    // The on-screen W key and the W key together are still one step up.
    QTest::mousePress(control("ls_up"), Qt::LeftButton, {}, centreOf("ls_up"));
    EXPECT_EQ(last().ly, -1.0);
    QTest::mouseRelease(control("ls_up"), Qt::LeftButton, {}, centreOf("ls_up"));
    EXPECT_EQ(last().ly, -1.0);
}

TEST_F(OnscreenPadPanelTest, AutoRepeatSendsNothing)
{
    hold(Qt::Key_W);
    ASSERT_EQ(sent.size(), 1u);
    // Windows repeats with presses; X11 with release + press pairs.
    key(QEvent::KeyPress, Qt::Key_W, true);
    key(QEvent::KeyRelease, Qt::Key_W, true);
    key(QEvent::KeyPress, Qt::Key_W, true);
    EXPECT_EQ(sent.size(), 1u);
    letGo(Qt::Key_W);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(last().ly, 0.0);
    // A release of a key that is not held sends nothing.
    letGo(Qt::Key_W);
    EXPECT_EQ(sent.size(), 2u);
}

TEST_F(OnscreenPadPanelTest, EveryKeyIsConsumedAndCountsAsActivity)
{
    EXPECT_EQ(panel->liveText(), QString::fromUtf8("Idle — press a button here or on your phone"));
    hold(Qt::Key_Z);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(last(), CorvaneState{});
    EXPECT_EQ(panel->liveText(), QString::fromUtf8("Sending to virtual controller…"));
    letGo(Qt::Key_Z);
    EXPECT_EQ(panel->liveText(), QString::fromUtf8("Idle — press a button here or on your phone"));

    // Tab stays with the panel instead of moving the focus; Ctrl+Tab is the way out, and
    // Tab brings the focus back, with the ring.
    hold(Qt::Key_Tab);
    EXPECT_TRUE(panel->hasFocus());
    letGo(Qt::Key_Tab);
    EXPECT_FALSE(panel->focusRing()->isVisible()); // given with the page: the banner says it
    key(QEvent::KeyPress, Qt::Key_Tab, false, Qt::ControlModifier);
    EXPECT_FALSE(panel->hasFocus());
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(panel->hasFocus());
    EXPECT_TRUE(panel->focusRing()->isVisible());
    EXPECT_GT(test::pixelsOf(panel, palette::accent), panel->width()); // drawn over the controls

    // The keypad's 1 is another key than the main row's.
    key(QEvent::KeyPress, Qt::Key_1, false, Qt::KeypadModifier);
    EXPECT_FALSE(last().select);
    hold(Qt::Key_1);
    EXPECT_TRUE(last().select);
    EXPECT_TRUE(control("select")->isLit());
}

TEST_F(OnscreenPadPanelTest, TriggerButtonOverridesAndForgetsTheSlider)
{
    auto *slider = panel->triggerSlider(Stick::left);
    const QRectF track = slider->trackRect();
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(qRound(track.left() + 0.4 * track.width()), qRound(track.center().y())));
    ASSERT_FALSE(sent.empty());
    EXPECT_NEAR(last().lt, 0.4, 0.01);
    EXPECT_EQ(slider->percentText(), QStringLiteral("40%"));

    QTest::mousePress(control("lt_btn"), Qt::LeftButton, {}, centreOf("lt_btn"));
    EXPECT_EQ(last().lt, 1.0);
    EXPECT_TRUE(control("lt_btn")->isLit());
    QTest::mouseRelease(control("lt_btn"), Qt::LeftButton, {}, centreOf("lt_btn"));
    EXPECT_EQ(last().lt, 0.0);
    EXPECT_EQ(slider->percentText(), QStringLiteral("0%"));

    // The T and R keys pull their triggers fully, and the sliders show what is sent; let
    // go, each shows its own value again.
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(qRound(track.left() + 0.4 * track.width()), qRound(track.center().y())));
    for (auto [key, side] : {std::pair{Qt::Key_T, Stick::left}, std::pair{Qt::Key_R, Stick::right}}) {
        SCOPED_TRACE(int(key));
        auto *pulled = panel->triggerSlider(side);
        const QString before = pulled->percentText();
        hold(key);
        EXPECT_EQ(side == Stick::left ? last().lt : last().rt, 1.0);
        EXPECT_TRUE(control(side == Stick::left ? "lt_btn" : "rt_btn")->isLit());
        EXPECT_EQ(pulled->percentText(), QStringLiteral("100%"));
        letGo(key);
        EXPECT_EQ(pulled->percentText(), before);
    }
    EXPECT_NEAR(last().lt, 0.4, 0.01);
}

TEST_F(OnscreenPadPanelTest, SliderDragSendsOneStatePerChange)
{
    auto *slider = panel->triggerSlider(Stick::right);
    const QRectF track = slider->trackRect();
    const int y = qRound(track.center().y());
    auto at = [&](double v) { return QPoint(qRound(track.left() + v * track.width()), y); };
    QTest::mousePress(slider, Qt::LeftButton, {}, at(0.25));
    QTest::mouseMove(slider, at(0.5));
    QTest::mouseMove(slider, at(1.0) + QPoint(40, 0));
    QTest::mouseMove(slider, at(1.0) + QPoint(80, 0)); // still 1.0: nothing new
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(1.0) + QPoint(80, 0));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NEAR(sent[0].rt, 0.25, 0.01);
    EXPECT_NEAR(sent[1].rt, 0.5, 0.01);
    EXPECT_EQ(sent[2].rt, 1.0);
    EXPECT_EQ(slider->percentText(), QStringLiteral("100%"));
    EXPECT_EQ(panel->liveText(), QString::fromUtf8("Sending to virtual controller…"));
}

TEST_F(OnscreenPadPanelTest, PhoneLightsControlsWithoutSending)
{
    auto *slider = panel->triggerSlider(Stick::left);
    const QRectF track = slider->trackRect();
    QTest::mouseClick(slider, Qt::LeftButton, {},
                      QPoint(qRound(track.left() + 0.3 * track.width()), qRound(track.center().y())));
    const std::size_t before = sent.size();

    CorvaneState phone;
    phone.lt = 0.8;
    phone.b = true;
    phone.lx = 0.08;
    panel->setPhoneState(phone);
    EXPECT_EQ(sent.size(), before);
    EXPECT_EQ(slider->percentText(), QStringLiteral("80%"));
    EXPECT_TRUE(control("lt_btn")->isLit());
    EXPECT_TRUE(control("b")->isLit());
    EXPECT_FALSE(control("ls_right")->isLit());
    EXPECT_EQ(panel->liveText(), QString::fromUtf8("Receiving input from your phone…"));
    // The ring shows the local keys while the phone's stick is within 0.1.
    EXPECT_FALSE(panel->stickRing(Stick::left)->isActive());

    hold(Qt::Key_W);
    EXPECT_NEAR(last().lt, 0.3, 0.01);
    EXPECT_FALSE(last().b);
    EXPECT_EQ(panel->stickRing(Stick::left)->dot(), QPointF(0.0, -0.7));

    phone.lx = 0.12;
    panel->setPhoneState(phone);
    EXPECT_DOUBLE_EQ(panel->stickRing(Stick::left)->dot().x(), 0.12 * 0.7);
    EXPECT_DOUBLE_EQ(panel->stickRing(Stick::left)->dot().y(), 0.0);

    panel->setPhoneState(CorvaneState{});
    EXPECT_FALSE(control("b")->isLit());
    EXPECT_EQ(slider->percentText(), QStringLiteral("30%"));
}

TEST_F(OnscreenPadPanelTest, SeveralPointersHoldSeveralControls)
{
    QPointingDevice *touch = QTest::createTouchDevice();
    QTest::touchEvent(&window, touch).press(0, inWindow("a"), &window);
    QTest::touchEvent(&window, touch).stationary(0).press(1, inWindow("du"), &window);
    EXPECT_TRUE(last().a);
    EXPECT_TRUE(last().du);
    // The mouse is a third pointer.
    QTest::mousePress(control("rb"), Qt::LeftButton, {}, centreOf("rb"));
    EXPECT_TRUE(last().a && last().du && last().rb);

    QTest::touchEvent(&window, touch).release(0, inWindow("a"), &window).stationary(1);
    EXPECT_FALSE(last().a);
    EXPECT_TRUE(last().du);
    EXPECT_TRUE(last().rb);
    QTest::touchEvent(&window, touch).release(1, inWindow("du"), &window);
    QTest::mouseRelease(control("rb"), Qt::LeftButton, {}, centreOf("rb"));
    EXPECT_EQ(last(), CorvaneState{});
}

TEST_F(OnscreenPadPanelTest, ReleasingOutsideStillReleases)
{
    QTest::mousePress(control("y"), Qt::LeftButton, {}, centreOf("y"));
    EXPECT_TRUE(last().y);
    // The mouse moves away and lets go over another part of the window.
    QTest::mouseRelease(control("y"), Qt::LeftButton, {}, QPoint(-200, 300));
    EXPECT_FALSE(last().y);
    EXPECT_FALSE(control("y")->isHeld());
    // The controls never take the focus from the panel.
    EXPECT_TRUE(panel->hasFocus());
}

TEST_F(OnscreenPadPanelTest, FocusLossLetsGoOfHeldKeys)
{
    hold(Qt::Key_Space);
    EXPECT_TRUE(last().a);
    field->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(last().a);
    EXPECT_TRUE(panel->inputs().heldKeys.empty());
    // The banner gives the focus back.
    QTest::mouseClick(panel->focusBanner(), Qt::LeftButton);
    EXPECT_TRUE(panel->hasFocus());

    // Leaving the page discards the panel; it sends nothing then, even with keys held.
    hold(Qt::Key_Space);
    const std::size_t before = sent.size();
    window.hide();
    delete panel;
    EXPECT_EQ(sent.size(), before);
}

// Shift changes the layout key a release reports (1 comes back as "!"): the release
// still lets go of what the press held, and a digit with Shift held still drives its
// control. Events carry the platform's scan codes, as real ones do.
TEST_F(OnscreenPadPanelTest, ReleaseMatchesItsPressWhateverShiftDid)
{
    const quint32 one = *nativeScanCodeOf(0x1E);   // main-row 1
    const quint32 two = *nativeScanCodeOf(0x1F);   // main-row 2
    const quint32 shift = *nativeScanCodeOf(0xE1); // left Shift
    const auto send = [](QEvent::Type type, int key, quint32 code, Qt::KeyboardModifiers mods) {
        sendKey(type, key, code, {}, false, mods);
    };

    send(QEvent::KeyPress, Qt::Key_1, one, Qt::NoModifier);
    EXPECT_TRUE(last().select);
    send(QEvent::KeyPress, Qt::Key_Shift, shift, Qt::ShiftModifier);
    send(QEvent::KeyRelease, Qt::Key_Exclam, one, Qt::ShiftModifier);
    EXPECT_FALSE(last().select);

    // With Shift held, 2 still drives STA.
    send(QEvent::KeyPress, Qt::Key_At, two, Qt::ShiftModifier);
    EXPECT_TRUE(last().start);
    send(QEvent::KeyRelease, Qt::Key_Shift, shift, Qt::NoModifier);
    send(QEvent::KeyRelease, Qt::Key_2, two, Qt::NoModifier);
    EXPECT_EQ(last(), CorvaneState{});
    EXPECT_TRUE(panel->inputs().heldKeys.empty());
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

TEST_F(OnscreenPadPanelTest, Screenshot)
{
    window.resize(960, 900);
    hold(Qt::Key_W);
    hold(Qt::Key_D);
    hold(Qt::Key_T);
    QTest::mousePress(control("a"), Qt::LeftButton, {}, centreOf("a"));
    CorvaneState phone;
    phone.du = true;
    phone.rx = -0.6;
    phone.ry = 0.3;
    panel->setPhoneState(phone);
    QTRY_VERIFY(test::panelSettled(*panel));
    ASSERT_TRUE(window.grab().save(test::screenshotDir() + QStringLiteral("/test_panel_lit.png")));
    // What the picture shows: A pressed on screen is a solid disc of its colour, lit D-pad
    // up (from the phone) is accent-filled; unpressed B shows only a faint tint of red.
    EXPECT_GT(pixelsOf(control("a"), palette::success), 300);
    EXPECT_GT(pixelsOf(control("du"), palette::accent), 300);
    EXPECT_LT(pixelsOf(control("b"), palette::danger), 300);
    QTest::mouseRelease(control("a"), Qt::LeftButton, {}, centreOf("a"));
    for (int k : {Qt::Key_W, Qt::Key_D, Qt::Key_T})
        letGo(k);
    panel->setPhoneState({});
    window.resize(620, 1000);
    QTRY_VERIFY(test::panelSettled(*panel));
    // Let go of, the same controls show their unlit look again.
    EXPECT_LT(pixelsOf(control("a"), palette::success), 300);
    EXPECT_LT(pixelsOf(control("du"), palette::accent), 300);
    ASSERT_TRUE(window.grab().save(test::screenshotDir() + QStringLiteral("/test_panel_idle_620.png")));
}

} // namespace
} // namespace corvane
