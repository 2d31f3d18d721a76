#include "xusb_report.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace corvane {

namespace {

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
    namespace bit = win32::xusb;
    XusbReport report;
    const std::pair<bool, std::uint16_t> buttons[] = {
        {s.du, bit::dpadUp},       {s.dd, bit::dpadDown},    {s.dl, bit::dpadLeft},
        {s.dr, bit::dpadRight},    {s.start, bit::start},    {s.select, bit::back},
        {s.ls, bit::leftThumb},    {s.rs, bit::rightThumb},  {s.lb, bit::leftShoulder},
        {s.rb, bit::rightShoulder}, {s.a, bit::a},           {s.b, bit::b},
        {s.x, bit::x},             {s.y, bit::y},
    };
    for (const auto &[pressed, value] : buttons)
        if (pressed)
            report.buttons |= value;
    report.leftTrigger = field<std::uint8_t>("lt", s.lt, 255.0);
    report.rightTrigger = field<std::uint8_t>("rt", s.rt, 255.0);
    report.thumbLX = field<std::int16_t>("lx", s.lx, 32767.0);
    report.thumbLY = field<std::int16_t>("ly", s.ly, -32767.0);
    report.thumbRX = field<std::int16_t>("rx", s.rx, 32767.0);
    report.thumbRY = field<std::int16_t>("ry", s.ry, -32767.0);
    return report;
}

} // namespace corvane
