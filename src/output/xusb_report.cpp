#include "xusb_report.h"

#include "corvane_buttons.h"
#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace corvane {

namespace {

// The shared button table states the report's bits as numbers (the protocol knows no
// platform headers); they must be the ones declared for the report.
namespace bit = win32::xusb;
constexpr std::uint16_t xusbBitOf(bool CorvaneState::*member)
{
    // By value, not through a looked-up pointer (see pad_input.cpp): constant in every build.
    for (const CorvaneButton &button : corvaneButtons)
        if (button.member == member)
            return button.xusbBit;
    return 0;
}
static_assert(xusbBitOf(&CorvaneState::du) == bit::dpadUp && xusbBitOf(&CorvaneState::dd) == bit::dpadDown
              && xusbBitOf(&CorvaneState::dl) == bit::dpadLeft && xusbBitOf(&CorvaneState::dr) == bit::dpadRight
              && xusbBitOf(&CorvaneState::start) == bit::start && xusbBitOf(&CorvaneState::select) == bit::back
              && xusbBitOf(&CorvaneState::ls) == bit::leftThumb && xusbBitOf(&CorvaneState::rs) == bit::rightThumb
              && xusbBitOf(&CorvaneState::lb) == bit::leftShoulder
              && xusbBitOf(&CorvaneState::rb) == bit::rightShoulder && xusbBitOf(&CorvaneState::a) == bit::a
              && xusbBitOf(&CorvaneState::b) == bit::b && xusbBitOf(&CorvaneState::x) == bit::x
              && xusbBitOf(&CorvaneState::y) == bit::y && xusbBitOf(&CorvaneState::home) == 0);

template <class Int>
Int field(const char *name, double value, double scale)
{
    if (!std::isfinite(value))
        throw ReportValueError(std::string(name) + " is not a finite number (" + std::to_string(value) + ")");
    // Every field saturates well within ±2 × its scale, so clamping first changes no
    // result and keeps the product finite for huge finite values (1e308 × 255).
    return *roundClamped<Int>(std::clamp(value, -2.0, 2.0) * scale);
}

} // namespace

XusbReport xusbReportFrom(const CorvaneState &s)
{
    XusbReport report;
    for (const auto &button : corvaneButtons)
        if (s.*(button.member))
            report.buttons |= button.xusbBit;
    report.leftTrigger = field<std::uint8_t>("lt", s.lt, 255.0);
    report.rightTrigger = field<std::uint8_t>("rt", s.rt, 255.0);
    report.thumbLX = field<std::int16_t>("lx", s.lx, 32767.0);
    report.thumbLY = field<std::int16_t>("ly", s.ly, -32767.0);
    report.thumbRX = field<std::int16_t>("rx", s.rx, 32767.0);
    report.thumbRY = field<std::int16_t>("ry", s.ry, -32767.0);
    return report;
}

} // namespace corvane
