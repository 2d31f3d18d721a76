#include "onscreen_pad_logic.h"

#include "corvane_buttons.h"

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr PadControlDef controls[] = {
    {"a", Qt::Key_Space, nullptr},
    {"b", Qt::Key_B, nullptr},
    {"x", Qt::Key_N, nullptr},
    {"y", Qt::Key_M, nullptr},
    {"lb", Qt::Key_Q, nullptr},
    {"rb", Qt::Key_E, nullptr},
    {"lt_btn", Qt::Key_T, [](const CorvaneState &s) { return s.lt > 0.5; }},
    {"rt_btn", Qt::Key_R, [](const CorvaneState &s) { return s.rt > 0.5; }},
    {"du", Qt::Key_Up, nullptr},
    {"dd", Qt::Key_Down, nullptr},
    {"dl", Qt::Key_Left, nullptr},
    {"dr", Qt::Key_Right, nullptr},
    {"select", Qt::Key_1, nullptr},
    {"start", Qt::Key_2, nullptr},
    {"home", Qt::Key_3, nullptr},
    {"ls", Qt::Key_F, nullptr},
    {"rs", Qt::Key_G, nullptr},
    {"ls_up", Qt::Key_W, [](const CorvaneState &s) { return s.ly < -0.5; }},
    {"ls_down", Qt::Key_S, [](const CorvaneState &s) { return s.ly > 0.5; }},
    {"ls_left", Qt::Key_A, [](const CorvaneState &s) { return s.lx < -0.5; }},
    {"ls_right", Qt::Key_D, [](const CorvaneState &s) { return s.lx > 0.5; }},
    {"rs_up", Qt::Key_I, [](const CorvaneState &s) { return s.ry < -0.5; }},
    {"rs_down", Qt::Key_K, [](const CorvaneState &s) { return s.ry > 0.5; }},
    {"rs_left", Qt::Key_J, [](const CorvaneState &s) { return s.rx < -0.5; }},
    {"rs_right", Qt::Key_L, [](const CorvaneState &s) { return s.rx > 0.5; }},
};

// A button control shows its field of the state; the others have their own rule.
bool litByPhone(const PadControlDef &c, const CorvaneState &phone)
{
    if (c.phoneLit)
        return c.phoneLit(phone);
    const auto *b = corvaneButton(c.id);
    return b && phone.*(b->member);
}

double bracket(bool held) { return held ? 1.0 : 0.0; }

// One stick axis: the negative key and on-screen key against the positive ones.
double axis(const OnscreenPadInputs &in, Qt::Key negKey, std::string_view negId, Qt::Key posKey,
            std::string_view posId)
{
    const double v = -bracket(in.held(negKey)) + bracket(in.held(posKey)) - bracket(in.isActive(negId))
        + bracket(in.isActive(posId));
    return std::clamp(v, -1.0, 1.0);
}

bool button(const OnscreenPadInputs &in, std::string_view id)
{
    return in.isActive(id) || in.held(testControl(id)->key);
}

} // namespace

std::span<const PadControlDef> testControls() { return controls; }

const PadControlDef *testControl(std::string_view id)
{
    for (const auto &c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

bool OnscreenPadInputs::isActive(std::string_view id) const
{
    const auto it = pressedControls.find(id);
    return it != pressedControls.end() && it->second;
}

bool OnscreenPadInputs::held(Qt::Key key) const { return heldKeys.contains(LogicalKey{key, false}); }

bool OnscreenPadInputs::anyPressed() const
{
    return std::any_of(pressedControls.begin(), pressedControls.end(), [](const auto &e) { return e.second; });
}

std::pair<double, double> dragToStick(double x, double y)
{
    const double length = std::hypot(x, y);
    if (length > 1.0)
        return {x / length, y / length};
    return {x, y};
}

CorvaneState composeTestState(const OnscreenPadInputs &in)
{
    CorvaneState s;
    // A drag and the keys add up, within the axis' range.
    const auto dragged = [](const std::optional<std::pair<double, double>> &drag, bool second) {
        return drag ? (second ? drag->second : drag->first) : 0.0;
    };
    s.lx = std::clamp(axis(in, Qt::Key_A, "ls_left", Qt::Key_D, "ls_right") + dragged(in.leftDrag, false), -1.0, 1.0);
    s.ly = std::clamp(axis(in, Qt::Key_W, "ls_up", Qt::Key_S, "ls_down") + dragged(in.leftDrag, true), -1.0, 1.0);
    s.rx = std::clamp(axis(in, Qt::Key_J, "rs_left", Qt::Key_L, "rs_right") + dragged(in.rightDrag, false), -1.0, 1.0);
    s.ry = std::clamp(axis(in, Qt::Key_I, "rs_up", Qt::Key_K, "rs_down") + dragged(in.rightDrag, true), -1.0, 1.0);
    s.lt = in.held(Qt::Key_T) ? 1.0 : in.ltAnalog;
    s.rt = in.held(Qt::Key_R) ? 1.0 : in.rtAnalog;
    for (const auto &b : corvaneButtons)
        s.*(b.member) = button(in, b.key);
    return s;
}

bool phoneActive(const CorvaneState &p)
{
    const bool sticks = std::abs(p.lx) > 0.1 || std::abs(p.ly) > 0.1 || std::abs(p.rx) > 0.1
        || std::abs(p.ry) > 0.1;
    const bool triggers = p.lt > 0.05 || p.rt > 0.05;
    return sticks || triggers || anyButtonHeld(p);
}

bool phonePressed(std::string_view id, const CorvaneState &phone)
{
    const auto *c = testControl(id);
    return c && litByPhone(*c, phone);
}

bool controlLit(std::string_view id, const OnscreenPadInputs &inputs, const CorvaneState &phone)
{
    const auto *c = testControl(id);
    return c && (inputs.isActive(id) || inputs.held(c->key) || litByPhone(*c, phone));
}

double shownTrigger(double local, double phone)
{
    // A value that is not a number never wins.
    const double v = std::isnan(phone) ? local : std::max(local, phone);
    return std::clamp(v, 0.0, 1.0);
}

int triggerPercent(double shown) { return static_cast<int>(std::round(shown * 100.0)); }

StickView stickView(Stick stick, const OnscreenPadInputs &in, const CorvaneState &phone)
{
    const bool left = stick == Stick::left;
    const double px = left ? phone.lx : phone.rx;
    const double py = left ? phone.ly : phone.ry;
    StickView v;
    const auto &drag = left ? in.leftDrag : in.rightDrag;
    if (std::abs(px) > 0.1 || std::abs(py) > 0.1) {
        v.x = px;
        v.y = py;
    } else if (drag) {
        v.x = drag->first;
        v.y = drag->second;
    } else {
        const auto lit = [&](std::string_view id) { return controlLit(id, in, phone); };
        v.x = bracket(lit(left ? "ls_right" : "rs_right")) - bracket(lit(left ? "ls_left" : "rs_left"));
        v.y = bracket(lit(left ? "ls_down" : "rs_down")) - bracket(lit(left ? "ls_up" : "rs_up"));
    }
    v.dotX = std::clamp(v.x, -1.0, 1.0) * 0.7;
    v.dotY = std::clamp(v.y, -1.0, 1.0) * 0.7;
    v.active = v.x != 0.0 || v.y != 0.0;
    return v;
}

LiveStatus liveStatus(const OnscreenPadInputs &in, const CorvaneState &phone)
{
    if (phoneActive(phone))
        return LiveStatus::phone;
    const bool active = in.anyPressed() || !in.heldKeys.empty() || in.ltAnalog > 0.0 || in.rtAnalog > 0.0
                        || in.leftDrag || in.rightDrag;
    return active ? LiveStatus::sending : LiveStatus::idle;
}

} // namespace corvane
