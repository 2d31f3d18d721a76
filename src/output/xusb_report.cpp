#include "xusb_report.h"

#include <cstdint>

namespace corvane {

namespace {

// The pad kind states the report's bits as numbers (it knows no platform headers); they
// must be the ones declared for the report.
namespace bit = win32::xusb;
constexpr std::uint16_t xusbBitOf(bool CorvaneState::*member)
{
    // By value, not through a looked-up pointer (see pad_input.cpp): constant in every build.
    for (const PadButton &button : xbox360Pad.buttons)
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
// The kind's ranges fit the report's fields.
static_assert(xbox360Pad.stickRange.minimum == INT16_MIN && xbox360Pad.stickRange.maximum == INT16_MAX);
static_assert(xbox360Pad.triggerRange.minimum == 0 && xbox360Pad.triggerRange.maximum == UINT8_MAX);

void put(XusbReport &report, XusbField field, std::int32_t value)
{
    switch (field) {
    case XusbField::leftTrigger: report.leftTrigger = static_cast<std::uint8_t>(value); break;
    case XusbField::rightTrigger: report.rightTrigger = static_cast<std::uint8_t>(value); break;
    case XusbField::thumbLX: report.thumbLX = static_cast<std::int16_t>(value); break;
    case XusbField::thumbLY: report.thumbLY = static_cast<std::int16_t>(value); break;
    case XusbField::thumbRX: report.thumbRX = static_cast<std::int16_t>(value); break;
    case XusbField::thumbRY: report.thumbRY = static_cast<std::int16_t>(value); break;
    }
}

} // namespace

XusbReport xusbReportFrom(const CorvaneState &s)
{
    const PadKind &kind = xbox360Pad;
    XusbReport report;
    for (const PadButton &button : kind.buttons)
        if (s.*(button.member))
            report.buttons |= button.xusbBit;
    for (const PadAxis &axis : kind.axes)
        put(report, axis.xusbField, padAxisValue(kind, axis, s, axis.xusbUpwards));
    return report;
}

} // namespace corvane
