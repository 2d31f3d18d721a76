#pragma once

#include "corvane_state.h"

#include <Qt>

#include <compare>
#include <map>
#include <optional>
#include <utility>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

// A key as the layout reports it (letter W, Space, the digit 1 of the main row). The
// keypad digits are other keys than the main-row digits.
struct LogicalKey {
    int key = 0;
    bool keypad = false;
    auto operator<=>(const LogicalKey &) const = default;
};

// One on-screen control of the test controller: its identifier, its PC key and the
// rule by which a phone state lights it. A button's identifier is its key in the shared
// button table and its rule is null: the phone lights it by that button's field.
struct PadControlDef {
    std::string_view id;
    Qt::Key key;
    bool (*phoneLit)(const CorvaneState &);
};

// The 25 controls in table order.
std::span<const PadControlDef> testControls();
const PadControlDef *testControl(std::string_view id);

// What the user holds on the test page: keys, on-screen presses and the two sliders.
struct OnscreenPadInputs {
    std::set<LogicalKey> heldKeys;
    std::map<std::string, bool, std::less<>> pressedControls; // entries are never removed
    double ltAnalog = 0.0;
    double rtAnalog = 0.0;
    // A stick dragged with the mouse: x, y within the unit circle (y down); none when let go.
    std::optional<std::pair<double, double>> leftDrag;
    std::optional<std::pair<double, double>> rightDrag;

    bool isActive(std::string_view id) const;
    bool held(Qt::Key key) const; // the main-row key, never the keypad one
    bool anyPressed() const;
};

// The one state the page sends for the current inputs. Nothing of the phone enters it.
CorvaneState composeTestState(const OnscreenPadInputs &inputs);

// Whether the phone state shows any input (sticks beyond 0.1, triggers beyond 0.05, a
// button).
bool phoneActive(const CorvaneState &phone);

// The control table's phone rule for the identifier; false for unknown identifiers.
bool phonePressed(std::string_view id, const CorvaneState &phone);

// Lit by an on-screen press, by its held PC key or by the phone.
bool controlLit(std::string_view id, const OnscreenPadInputs &inputs, const CorvaneState &phone);

// The larger of the local and the phone trigger, within 0..1.
double shownTrigger(double local, double phone);

// The slider's percentage: value × 100 rounded half away from zero.
int triggerPercent(double shown);

enum class Stick { left, right };

// Where a drag at (x, y) from the ring's centre, in units of the dot's full travel, puts
// the stick: the same direction, at most the unit circle's edge.
std::pair<double, double> dragToStick(double x, double y);

// Where the stick ring's dot sits: the phone's stick when it is beyond 0.1 on either
// axis, otherwise the mouse's drag, otherwise the lit direction keys. dot is (x, y) × 0.7 with x, y clamped to ±1,
// in units of the ring's half-size.
struct StickView {
    double x = 0.0;
    double y = 0.0;
    double dotX = 0.0;
    double dotY = 0.0;
    bool active = false;
};
StickView stickView(Stick stick, const OnscreenPadInputs &inputs, const CorvaneState &phone);

enum class LiveStatus { phone, sending, idle };
LiveStatus liveStatus(const OnscreenPadInputs &inputs, const CorvaneState &phone);

} // namespace corvane
