// Composing the test controller's state and what the page shows from it.
#include "onscreen_pad_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace corvane {
namespace {

// Checks the pure functions behind the test controller without building a widget. Local input
// (held keys, pressed on-screen controls, trigger sliders) sits in an OnscreenPadInputs, and
// composeTestState turns that alone into the state to send. A phone's state is a separate
// argument, taken only by the functions that decide what is shown: controlLit, stickView and
// liveStatus. Nothing is shared between tests, so each builds its inputs afresh, mostly through
// this helper.
OnscreenPadInputs holding(std::initializer_list<Qt::Key> keys, std::initializer_list<const char *> pressed = {})
{
    OnscreenPadInputs in;
    // The false says the key is not on the keypad; the same key with true is a different entry in
    // heldKeys.
    for (auto k : keys)
        in.heldKeys.insert(LogicalKey{k, false});
    for (auto id : pressed)
        in.pressedControls[id] = true;
    return in;
}

// Expected axes run from -1 to 1 with up negative: W alone gives ly -1.0, S gives 1.0.
struct StickCase {
    const char *name;
    OnscreenPadInputs inputs;
    double lx, ly, rx, ry;
};

TEST(TestPadCompose, SticksAddKeysAndOnScreenKeysThenClamp)
{
    // W together with ls_up would add up to -2.0 and must read -1.0, while S with ls_up is 1.0 -
    // 1.0 = 0.0.
    const StickCase cases[] = {
        {"W+D diagonal is not normalised", holding({Qt::Key_W, Qt::Key_D}), 1.0, -1.0, 0, 0},
        {"A+D cancel", holding({Qt::Key_A, Qt::Key_D}), 0.0, 0, 0, 0},
        {"key and on-screen key, same way", holding({Qt::Key_W}, {"ls_up"}), 0, -1.0, 0, 0},
        {"key against on-screen key", holding({Qt::Key_S}, {"ls_up"}), 0, 0.0, 0, 0},
        {"right stick keys", holding({Qt::Key_I, Qt::Key_L}), 0, 0, 1.0, -1.0},
        {"right stick on screen", holding({}, {"rs_left", "rs_down"}), 0, 0, -1.0, 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = composeTestState(c.inputs);
        EXPECT_EQ(s.lx, c.lx);
        EXPECT_EQ(s.ly, c.ly);
        EXPECT_EQ(s.rx, c.rx);
        EXPECT_EQ(s.ry, c.ry);
    }
}

TEST(TestPadCompose, ButtonsFollowTheirKeyOrTheirControl)
{
    for (const auto &c : testControls()) {
        const std::string_view id = c.id;
        if (id.find('_') != std::string_view::npos)
            continue; // stick directions and trigger buttons are covered elsewhere
        SCOPED_TRACE(std::string(id));
        const auto byKey = composeTestState(holding({c.key}));
        OnscreenPadInputs onScreen;
        onScreen.pressedControls[std::string(id)] = true;
        const auto byPress = composeTestState(onScreen);
        // Exactly one field changes, the same one for both ways of pressing.
        EXPECT_NE(byKey, CorvaneState{});
        EXPECT_EQ(byKey, byPress);
        // Feeding the composed state back in as a phone's ties the two id lookups together: the id
        // must read the same field that its key sets.
        EXPECT_TRUE(phonePressed(id, byKey));
    }
    // The keypad digit is another key: it drives nothing.
    OnscreenPadInputs keypad;
    keypad.heldKeys.insert(LogicalKey{Qt::Key_1, true});
    EXPECT_EQ(composeTestState(keypad), CorvaneState{});
    // A released control stays in the map as false and counts as not pressed.
    auto released = holding({}, {"a"});
    released.pressedControls["a"] = false;
    EXPECT_FALSE(composeTestState(released).a);
    EXPECT_EQ(liveStatus(released, {}), LiveStatus::idle);
}

TEST(TestPadCompose, TriggersTakeTheKeyOverTheSlider)
{
    auto in = holding({Qt::Key_T});
    in.ltAnalog = 0.0;
    // No key is held for the right trigger, so its slider value passes through unchanged.
    in.rtAnalog = 0.4;
    const auto s = composeTestState(in);
    EXPECT_EQ(s.lt, 1.0);
    EXPECT_EQ(s.rt, 0.4);
    // The key lights the LT button but leaves the slider where it was.
    EXPECT_TRUE(controlLit("lt_btn", in, {}));
    EXPECT_EQ(triggerPercent(shownTrigger(in.ltAnalog, 0.0)), 0);
}

TEST(TestPadPhone, ActivityThresholdsAreStrict)
{
    struct Case {
        const char *name;
        CorvaneState phone;
        bool active;
    };
    // Each case starts from a neutral state and changes one field. The setters must take the state
    // by reference, or the change would be lost with a copy.
    auto with = [](auto set) { CorvaneState s; set(s); return s; };
    const Case cases[] = {
        {"neutral", {}, false},
        {"lt 0.05", with([](auto &s) { s.lt = 0.05; }), false},
        {"lt 0.06", with([](auto &s) { s.lt = 0.06; }), true},
        {"lx 0.1", with([](auto &s) { s.lx = 0.1; }), false},
        {"ry -0.11", with([](auto &s) { s.ry = -0.11; }), true},
        {"home", with([](auto &s) { s.home = true; }), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(phoneActive(c.phone), c.active) << c.name;
}

TEST(TestPadPhone, LightsControlsButNeverEntersTheComposedState)
{
    CorvaneState phone;
    phone.lt = 0.8;
    phone.ly = 0.5; // exactly 0.5 does not light
    phone.lx = -0.51;
    OnscreenPadInputs in;
    in.ltAnalog = 0.3;
    EXPECT_TRUE(controlLit("lt_btn", in, phone));
    EXPECT_FALSE(controlLit("ls_down", in, phone));
    EXPECT_TRUE(controlLit("ls_left", in, phone));
    EXPECT_FALSE(controlLit("nonsense", in, phone));
    EXPECT_EQ(triggerPercent(shownTrigger(in.ltAnalog, phone.lt)), 80);
    EXPECT_EQ(composeTestState(in).lt, 0.3);
    EXPECT_EQ(composeTestState(in).lx, 0.0);
    // The slider at 0.3 would count as sending by itself; an active phone takes precedence.
    EXPECT_EQ(liveStatus(in, phone), LiveStatus::phone);
}

TEST(TestPadStick, PhoneBeyondTheDeadZoneWinsOverLocalKeys)
{
    const auto keys = holding({Qt::Key_W, Qt::Key_D});
    CorvaneState phone;
    // 0.08 lies within the 0.1 dead zone, so W and D still place the dot, at 1.0 * 0.7 and -1.0 *
    // 0.7.
    phone.lx = 0.08;
    auto v = stickView(Stick::left, keys, phone);
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, -1.0);
    EXPECT_DOUBLE_EQ(v.dotX, 0.7);
    EXPECT_DOUBLE_EQ(v.dotY, -0.7);
    EXPECT_TRUE(v.active);
    EXPECT_FALSE(phoneActive(phone));

    // Past 0.1 the phone takes over the whole stick, not just the axis that moved: its ly of 0.0
    // replaces the -1.0 from W.
    phone.lx = 0.12;
    v = stickView(Stick::left, keys, phone);
    EXPECT_DOUBLE_EQ(v.dotX, 0.12 * 0.7);
    EXPECT_DOUBLE_EQ(v.dotY, 0.0);

    phone.lx = 3.0; // phones send unclamped values
    EXPECT_DOUBLE_EQ(stickView(Stick::left, {}, phone).dotX, 0.7);
    EXPECT_FALSE(stickView(Stick::right, {}, phone).active);
}

TEST(TestPadSlider, PercentRoundsHalfAwayFromZero)
{
    // 0.125 gives 12.5, which must become 13; rounding halves to even would give 12.
    const std::pair<double, int> cases[] = {{0.0, 0}, {0.4, 40}, {0.125, 13}, {0.004, 0}, {0.005, 1}, {1.0, 100}};
    for (auto [v, pct] : cases)
        EXPECT_EQ(triggerPercent(v), pct) << v;
    EXPECT_EQ(shownTrigger(0.2, 1.7), 1.0);
    // A NaN from the phone must not displace the slider's own value.
    EXPECT_EQ(shownTrigger(0.2, std::nan("")), 0.2);
}

TEST(TestPadLiveBar, AnyLocalInputCountsAsSending)
{
    EXPECT_EQ(liveStatus({}, {}), LiveStatus::idle);
    // Z drives no control and leaves the composed state neutral, so the status has to come from
    // the held keys themselves.
    EXPECT_EQ(liveStatus(holding({Qt::Key_Z}), {}), LiveStatus::sending);
    OnscreenPadInputs slider;
    // Local sliders have no threshold: 0.01 counts here, though a phone's trigger must exceed
    // 0.05.
    slider.rtAnalog = 0.01;
    EXPECT_EQ(liveStatus(slider, {}), LiveStatus::sending);
    EXPECT_EQ(liveStatus(holding({}, {"home"}), {}), LiveStatus::sending);
}

} // namespace
} // namespace corvane
