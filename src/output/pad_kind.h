#pragma once
// What a kind of virtual pad is, in one place: its buttons and axes with where each goes
// in the XUSB report (a ViGEmBus target) and on the evdev device (a uinput pad), who it
// says it is, and whether games can make it rumble. The report builder and the Linux pad
// are built from it, PadOutput::plug makes a pad of a kind, and the tests check the
// kinds against the state. The Xbox 360 pad is the one kind there is.
//
// Plain numbers, no system headers, since it is read on every system; each output checks
// its column against the system's own names at compile time (xusb_report.cpp,
// outputs_uinput.cpp).
#include "corvane_state.h"
#include "rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace corvane {

// Thrown when a state holds a value that is not a number or is infinite; such a state
// never reaches a pad.
class ReportValueError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// One button of the pad, pressed by one of the state's buttons.
struct PadButton {
    bool CorvaneState::*member;
    std::uint16_t xusbBit;  // its bit in the XUSB report; 0: the report has none
    std::uint16_t evdevKey; // its key code on the evdev device; 0: none (a hat's side)
};

enum class AxisShape {
    stick,   // the state's −1..1
    trigger, // the state's 0..1
};

// How far a shape of axis goes: the state's full value becomes scale, rounded (halves
// away from zero) and clamped to minimum..maximum; an evdev device also advertises its
// noise filter (fuzz) and dead zone (flat).
struct AxisRange {
    double scale;
    std::int32_t minimum;
    std::int32_t maximum;
    std::int32_t fuzz = 0;
    std::int32_t flat = 0;
};

// The XUSB report's fields that carry an axis.
enum class XusbField { leftTrigger, rightTrigger, thumbLX, thumbLY, thumbRX, thumbRY };

// One axis of the pad, carrying one of the state's values.
struct PadAxis {
    std::string_view key; // the state's key, which an error names
    double CorvaneState::*member;
    AxisShape shape;
    XusbField xusbField;
    // The report counts this axis upwards while the state (and evdev) count it downwards.
    bool xusbUpwards;
    std::uint16_t evdevCode;
};

// A hat: two opposite buttons of the state as one axis of −1, 0 or 1 (evdev's d-pad).
struct PadHat {
    bool CorvaneState::*minus;
    bool CorvaneState::*plus;
    std::uint16_t evdevCode;
};

// Who the pad says it is on an evdev device. A ViGEmBus target gets its vendor and
// product from the bus by its type (vigemTarget): those of the same controller.
struct PadIdentity {
    std::string_view name;
    std::uint16_t bus; // evdev bus type
    std::uint16_t vendor;
    std::uint16_t product;
    std::uint16_t version;
};

// The ViGEmBus target that plays a kind.
enum class VigemTargetType { x360 };

struct PadKind {
    PadIdentity identity;
    VigemTargetType vigemTarget;
    // Each in the pad's own order, which its evdev device reports in: the buttons' keys,
    // then the axes, then the hats.
    std::span<const PadButton> buttons;
    std::span<const PadAxis> axes;
    std::span<const PadHat> hats;
    AxisRange stickRange;
    AxisRange triggerRange;
    // Games may set its two motors (large: low frequency, small: high frequency).
    bool rumble;

    constexpr const AxisRange &range(const PadAxis &axis) const
    {
        return axis.shape == AxisShape::stick ? stickRange : triggerRange;
    }
};

namespace xbox360 {

// Every button of the state, in the order of the kernel's own driver's keys; the d-pad is
// the report's bits and evdev's hat.
inline constexpr std::array<PadButton, 15> buttons{{
    {&CorvaneState::a, 0x1000, 0x130},      // BTN_A
    {&CorvaneState::b, 0x2000, 0x131},      // BTN_B
    {&CorvaneState::x, 0x4000, 0x133},      // BTN_X
    {&CorvaneState::y, 0x8000, 0x134},      // BTN_Y
    {&CorvaneState::lb, 0x0100, 0x136},     // BTN_TL
    {&CorvaneState::rb, 0x0200, 0x137},     // BTN_TR
    {&CorvaneState::select, 0x0020, 0x13a}, // Back; BTN_SELECT
    {&CorvaneState::start, 0x0010, 0x13b},  // BTN_START
    {&CorvaneState::home, 0x0000, 0x13c},   // Guide: BTN_MODE; the report carries none
    {&CorvaneState::ls, 0x0040, 0x13d},     // BTN_THUMBL
    {&CorvaneState::rs, 0x0080, 0x13e},     // BTN_THUMBR
    {&CorvaneState::du, 0x0001, 0},
    {&CorvaneState::dd, 0x0002, 0},
    {&CorvaneState::dl, 0x0004, 0},
    {&CorvaneState::dr, 0x0008, 0},
}};

inline constexpr std::array<PadAxis, 6> axes{{
    {"lx", &CorvaneState::lx, AxisShape::stick, XusbField::thumbLX, false, 0x00},       // ABS_X
    {"ly", &CorvaneState::ly, AxisShape::stick, XusbField::thumbLY, true, 0x01},        // ABS_Y
    {"lt", &CorvaneState::lt, AxisShape::trigger, XusbField::leftTrigger, false, 0x02}, // ABS_Z
    {"rx", &CorvaneState::rx, AxisShape::stick, XusbField::thumbRX, false, 0x03},       // ABS_RX
    {"ry", &CorvaneState::ry, AxisShape::stick, XusbField::thumbRY, true, 0x04},        // ABS_RY
    {"rt", &CorvaneState::rt, AxisShape::trigger, XusbField::rightTrigger, false, 0x05}, // ABS_RZ
}};

inline constexpr std::array<PadHat, 2> hats{{
    {&CorvaneState::dl, &CorvaneState::dr, 0x10}, // ABS_HAT0X
    {&CorvaneState::du, &CorvaneState::dd, 0x11}, // ABS_HAT0Y
}};

} // namespace xbox360

// A wired Xbox 360 controller as the kernel's own driver presents it (so that games and
// SDL's controller database know it), and as ViGEmBus's X360 target is.
inline constexpr PadKind xbox360Pad{
    .identity = {"Microsoft X-Box 360 pad", 0x03 /* BUS_USB */, 0x045e, 0x028e, 0x0114},
    .vigemTarget = VigemTargetType::x360,
    .buttons = xbox360::buttons,
    .axes = xbox360::axes,
    .hats = xbox360::hats,
    .stickRange = {32767.0, -32768, 32767, 16, 128},
    .triggerRange = {255.0, 0, 255},
    .rumble = true,
};

// Throws ReportValueError for the axis's value, which is not a finite number.
[[noreturn]] void throwNotFinite(const PadAxis &axis, double value);

// An axis's value on the pad: the state's value times its range's scale (negated when
// counted upwards), rounded and clamped. Throws ReportValueError naming the axis for a
// value that is not a finite number.
inline std::int32_t padAxisValue(const PadKind &kind, const PadAxis &axis, const CorvaneState &state,
                                 bool upwards = false)
{
    const double value = state.*(axis.member);
    if (!std::isfinite(value))
        throwNotFinite(axis, value);
    const AxisRange &range = kind.range(axis);
    // Every axis saturates well within ±2 × its scale, so clamping first changes no
    // result and keeps the product finite for huge finite values (1e308 × 32767).
    const double scaled = std::clamp(value, -2.0, 2.0) * (upwards ? -range.scale : range.scale);
    return *roundClamped<std::int32_t>(scaled, range.minimum, range.maximum);
}

// A hat's value: −1, 0 or 1; both sides at once cancel.
constexpr std::int32_t padHatValue(const PadHat &hat, const CorvaneState &state)
{
    return (state.*(hat.plus) ? 1 : 0) - (state.*(hat.minus) ? 1 : 0);
}

} // namespace corvane
