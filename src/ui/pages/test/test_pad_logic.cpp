/*
 * Merges keyboard and on-screen input into one gamepad state and works out what a display should
 * show. The controls table ties an id to its key and to a test on the phone's state; testControl()
 * looks entries up. composeTestState builds its state from local input alone, while controlLit,
 * stickView and shownTrigger also mix in the phone. The functions keep no state of their own, so
 * equal inputs give equal results.
 */
#include "test_pad_logic.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The phone test for a trigger or a stick direction needs more than half travel: at exactly 0.5 it
// is false. Negative y is up. composeTestState and stickView repeat these ids as strings, so a
// rename has to be made there too.
constexpr TestControlDef controls[] = {
    {"a", Qt::Key_Space, [](const CorvaneState &s) { return s.a; }},
    {"b", Qt::Key_B, [](const CorvaneState &s) { return s.b; }},
    {"x", Qt::Key_N, [](const CorvaneState &s) { return s.x; }},
    {"y", Qt::Key_M, [](const CorvaneState &s) { return s.y; }},
    {"lb", Qt::Key_Q, [](const CorvaneState &s) { return s.lb; }},
    {"rb", Qt::Key_E, [](const CorvaneState &s) { return s.rb; }},
    {"lt_btn", Qt::Key_T, [](const CorvaneState &s) { return s.lt > 0.5; }},
    {"rt_btn", Qt::Key_R, [](const CorvaneState &s) { return s.rt > 0.5; }},
    {"du", Qt::Key_Up, [](const CorvaneState &s) { return s.du; }},
    {"dd", Qt::Key_Down, [](const CorvaneState &s) { return s.dd; }},
    {"dl", Qt::Key_Left, [](const CorvaneState &s) { return s.dl; }},
    {"dr", Qt::Key_Right, [](const CorvaneState &s) { return s.dr; }},
    {"select", Qt::Key_1, [](const CorvaneState &s) { return s.select; }},
    {"start", Qt::Key_2, [](const CorvaneState &s) { return s.start; }},
    {"home", Qt::Key_3, [](const CorvaneState &s) { return s.home; }},
    {"ls", Qt::Key_F, [](const CorvaneState &s) { return s.ls; }},
    {"rs", Qt::Key_G, [](const CorvaneState &s) { return s.rs; }},
    {"ls_up", Qt::Key_W, [](const CorvaneState &s) { return s.ly < -0.5; }},
    {"ls_down", Qt::Key_S, [](const CorvaneState &s) { return s.ly > 0.5; }},
    {"ls_left", Qt::Key_A, [](const CorvaneState &s) { return s.lx < -0.5; }},
    {"ls_right", Qt::Key_D, [](const CorvaneState &s) { return s.lx > 0.5; }},
    {"rs_up", Qt::Key_I, [](const CorvaneState &s) { return s.ry < -0.5; }},
    {"rs_down", Qt::Key_K, [](const CorvaneState &s) { return s.ry > 0.5; }},
    {"rs_left", Qt::Key_J, [](const CorvaneState &s) { return s.rx < -0.5; }},
    {"rs_right", Qt::Key_L, [](const CorvaneState &s) { return s.rx > 0.5; }},
};

double bracket(bool held) { return held ? 1.0 : 0.0; }

// One stick axis: the negative key and on-screen key against the positive ones.
double axis(const TestPadInputs &in, Qt::Key negKey, std::string_view negId, Qt::Key posKey,
            std::string_view posId)
{
    // Opposites cancel: A and D together give 0. The A key plus ls_left sums to -2, which the
    // clamp brings back to -1.
    const double v = -bracket(in.held(negKey)) + bracket(in.held(posKey)) - bracket(in.isActive(negId))
        + bracket(in.isActive(posId));
    return std::clamp(v, -1.0, 1.0);
}

bool button(const TestPadInputs &in, std::string_view id)
{
    // The id has to be in the table, since the lookup result is dereferenced directly.
    return in.isActive(id) || in.held(testControl(id)->key);
}

} // namespace

std::span<const TestControlDef> testControls() { return controls; }

const TestControlDef *testControl(std::string_view id)
{
    for (const auto &c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool TestPadInputs::isActive(std::string_view id) const
{
    const auto it = pressedControls.find(id);
    // An entry can be present and false, so presence alone is not a press; an absent id counts as
    // not pressed.
    return it != pressedControls.end() && it->second;
}

bool TestPadInputs::held(Qt::Key key) const { return heldKeys.contains(LogicalKey{key, false}); }

bool TestPadInputs::anyPressed() const
{
    return std::any_of(pressedControls.begin(), pressedControls.end(), [](const auto &e) { return e.second; });
}

CorvaneState composeTestState(const TestPadInputs &in)
{
    CorvaneState s;
    s.lx = axis(in, Qt::Key_A, "ls_left", Qt::Key_D, "ls_right");
    s.ly = axis(in, Qt::Key_W, "ls_up", Qt::Key_S, "ls_down");
    s.rx = axis(in, Qt::Key_J, "rs_left", Qt::Key_L, "rs_right");
    s.ry = axis(in, Qt::Key_I, "rs_up", Qt::Key_K, "rs_down");
    // The key means a full pull and overrides the analog value, which otherwise passes through
    // unchanged.
    s.lt = in.held(Qt::Key_T) ? 1.0 : in.ltAnalog;
    s.rt = in.held(Qt::Key_R) ? 1.0 : in.rtAnalog;
    s.a = button(in, "a");
    s.b = button(in, "b");
    s.x = button(in, "x");
    s.y = button(in, "y");
    s.lb = button(in, "lb");
    s.rb = button(in, "rb");
    s.start = button(in, "start");
    s.select = button(in, "select");
    s.home = button(in, "home");
    s.du = button(in, "du");
    s.dd = button(in, "dd");
    s.dl = button(in, "dl");
    s.dr = button(in, "dr");
    s.ls = button(in, "ls");
    s.rs = button(in, "rs");
    return s;
}

// The limits are strict and leave room for slight drift at rest: 0.1 on an axis is idle, 0.11 is
// active.
bool phoneActive(const CorvaneState &p)
{
    const bool sticks = std::abs(p.lx) > 0.1 || std::abs(p.ly) > 0.1 || std::abs(p.rx) > 0.1
        || std::abs(p.ry) > 0.1;
    const bool triggers = p.lt > 0.05 || p.rt > 0.05;
    const bool buttons = p.a || p.b || p.x || p.y || p.lb || p.rb || p.start || p.select || p.home
        || p.du || p.dd || p.dl || p.dr || p.ls || p.rs;
    return sticks || triggers || buttons;
}

bool phonePressed(std::string_view id, const CorvaneState &phone)
{
    const auto *c = testControl(id);
    return c && c->phoneLit(phone);
}

bool controlLit(std::string_view id, const TestPadInputs &inputs, const CorvaneState &phone)
{
    const auto *c = testControl(id);
    return c && (inputs.isActive(id) || inputs.held(c->key) || c->phoneLit(phone));
}

double shownTrigger(double local, double phone)
{
    // A value that is not a number never wins.
    const double v = std::isnan(phone) ? local : std::max(local, phone);
    return std::clamp(v, 0.0, 1.0);
}

// Rounding before the cast matters: 0.29 * 100 comes out just below 29 in floating point and would
// be cut to 28.
int triggerPercent(double shown) { return static_cast<int>(std::round(shown * 100.0)); }

StickView stickView(Stick stick, const TestPadInputs &in, const CorvaneState &phone)
{
    const bool left = stick == Stick::left;
    const double px = left ? phone.lx : phone.rx;
    const double py = left ? phone.ly : phone.ry;
    StickView v;
    // Once either phone axis passes 0.1, both axes come from the phone, so one stick does not mix
    // sources. Otherwise this phone stick cannot reach the 0.5 limits either, and controlLit
    // reflects local input only.
    if (std::abs(px) > 0.1 || std::abs(py) > 0.1) {
        v.x = px;
        v.y = py;
    } else {
        const auto lit = [&](std::string_view id) { return controlLit(id, in, phone); };
        v.x = bracket(lit(left ? "ls_right" : "rs_right")) - bracket(lit(left ? "ls_left" : "rs_left"));
        v.y = bracket(lit(left ? "ls_down" : "rs_down")) - bracket(lit(left ? "ls_up" : "rs_up"));
    }
    // Full travel is drawn at 0.7: D held gives dotX 0.7, and D with S gives (0.7, 0.7), about
    // 0.99 from the centre and still inside a unit circle.
    v.dotX = std::clamp(v.x, -1.0, 1.0) * 0.7;
    v.dotY = std::clamp(v.y, -1.0, 1.0) * 0.7;
    v.active = v.x != 0.0 || v.y != 0.0;
    return v;
}

LiveStatus liveStatus(const TestPadInputs &in, const CorvaneState &phone)
{
    // Checked first, so phone activity wins over local input made at the same time.
    if (phoneActive(phone))
        return LiveStatus::phone;
    const bool active = in.anyPressed() || !in.heldKeys.empty() || in.ltAnalog > 0.0 || in.rtAnalog > 0.0;
    return active ? LiveStatus::sending : LiveStatus::idle;
}

} // namespace corvane
