/*
 * Checks how xusbReportFrom turns a CorvaneState into the 12-byte report: scaling, rounding and
 * clamping of axes and triggers, button bits, and the final byte layout. The axis cases read
 * single report fields, while the layout test compares raw memory. Values that are not finite must
 * be refused with an error instead of being converted.
 */
#include "xusb_report.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace corvane;

namespace {

// The copy takes the size of the report, so a report larger than 12 bytes would overrun the array.
// Bytes appear in memory order, low byte first.
std::array<std::uint8_t, 12> bytesOf(const XusbReport &report)
{
    std::array<std::uint8_t, 12> bytes{};
    std::memcpy(bytes.data(), &report, sizeof report);
    return bytes;
}

// One axis or trigger value and the field it must land in.
struct AxisCase {
    const char *name;
    // One member pointer both sets the input and selects the report field to read back.
    double CorvaneState::*field;
    double value;
    int expected;
};

// Whatever is not matched above falls through to the right trigger, so a new axis needs its own
// branch. Sticks and triggers both widen to int for the comparison.
int reportField(const XusbReport &r, double CorvaneState::*field)
{
    if (field == &CorvaneState::lx) return r.thumbLX;
    if (field == &CorvaneState::ly) return r.thumbLY;
    if (field == &CorvaneState::rx) return r.thumbRX;
    if (field == &CorvaneState::ry) return r.thumbRY;
    if (field == &CorvaneState::lt) return r.leftTrigger;
    return r.rightTrigger;
}

class XusbAxis : public testing::TestWithParam<AxisCase> {};

// Halves round away from zero: 0.5 * 32767 = 16383.5 becomes 16384, and -0.5 becomes -1.
TEST_P(XusbAxis, RoundsHalfAwayThenClamps)
{
    CorvaneState state;
    state.*GetParam().field = GetParam().value;
    EXPECT_EQ(reportField(xusbReportFrom(state), GetParam().field), GetParam().expected);
}

// A full -1.0 gives -32767; only values beyond it clamp to -32768. Both y axes are negated, so
// 0.25 gives -8191.75, rounded to -8192. The huge inputs must be clamped before conversion to an
// integer. Scaling 1e308 overflows to infinity, yet the input is finite and must still clamp, not
// be refused.
INSTANTIATE_TEST_SUITE_P(Values, XusbAxis, testing::Values(
    AxisCase{"lxFull", &CorvaneState::lx, 1.0, 32767},
    AxisCase{"lxFullNegative", &CorvaneState::lx, -1.0, -32767},
    AxisCase{"lxBeyond", &CorvaneState::lx, 1.2, 32767},
    AxisCase{"lxBeyondNegative", &CorvaneState::lx, -1.2, -32768},
    AxisCase{"lxHalfStepDown", &CorvaneState::lx, -0.5 / 32767.0, -1},
    AxisCase{"lyUpIsPositive", &CorvaneState::ly, -1.0, 32767},
    AxisCase{"lyDownIsNegative", &CorvaneState::ly, 1.0, -32767},
    AxisCase{"rxHalf", &CorvaneState::rx, 0.5, 16384},
    AxisCase{"ryNegated", &CorvaneState::ry, 0.25, -8192},
    AxisCase{"ltHalf", &CorvaneState::lt, 0.5, 128},
    AxisCase{"ltFull", &CorvaneState::lt, 1.0, 255},
    AxisCase{"ltBeyond", &CorvaneState::lt, 1.5, 255},
    AxisCase{"ltNegative", &CorvaneState::lt, -0.2, 0},
    AxisCase{"rtHuge", &CorvaneState::rt, 1e300, 255},
    AxisCase{"ltLargestFinite", &CorvaneState::lt, 1e308, 255},
    AxisCase{"lxLargestFinite", &CorvaneState::lx, std::numeric_limits<double>::max(), 32767},
    AxisCase{"lyMostNegativeFinite", &CorvaneState::ly, std::numeric_limits<double>::lowest(), 32767},
    AxisCase{"ryLargestFinite", &CorvaneState::ry, 1e308, -32768}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(XusbReport, WholeReportByteForByte)
{
    CorvaneState state;
    state.a = true;
    state.du = true;
    state.lt = 0.5;
    state.rt = 1.0;
    state.lx = -1.0;  // -32767 = 0x8001
    state.ly = -1.0;  // +32767 = 0x7fff
    state.rx = 0.5;   // 16384 = 0x4000
    state.ry = 1.0;   // -32767 = 0x8001
    // Buttons a and du make 0x1001, stored as 01 10. Then come lt 127.5 rounded to 0x80, rt 0xff,
    // and the four axes in the order lx, ly, rx, ry.
    const std::array<std::uint8_t, 12> expected{0x01, 0x10, 0x80, 0xff, 0x01, 0x80,
                                                0xff, 0x7f, 0x00, 0x40, 0x01, 0x80};
    EXPECT_EQ(bytesOf(xusbReportFrom(state)), expected);
    EXPECT_EQ(bytesOf(xusbReportFrom(CorvaneState{})), (std::array<std::uint8_t, 12>{}));
}

TEST(XusbReport, ButtonBits)
{
    struct Case {
        bool CorvaneState::*button;
        std::uint16_t bit;
    };
    const Case cases[] = {
        {&CorvaneState::du, 0x0001}, {&CorvaneState::dd, 0x0002}, {&CorvaneState::dl, 0x0004},
        {&CorvaneState::dr, 0x0008}, {&CorvaneState::start, 0x0010}, {&CorvaneState::select, 0x0020},
        {&CorvaneState::ls, 0x0040}, {&CorvaneState::rs, 0x0080}, {&CorvaneState::lb, 0x0100},
        {&CorvaneState::rb, 0x0200}, {&CorvaneState::a, 0x1000}, {&CorvaneState::b, 0x2000},
        {&CorvaneState::x, 0x4000}, {&CorvaneState::y, 0x8000}, {&CorvaneState::home, 0x0000},
    };
    // Collects the buttons over the loop to show that the bits combine without disturbing each
    // other.
    CorvaneState all;
    for (const auto &c : cases) {
        CorvaneState one;
        one.*c.button = true;
        all.*c.button = true;
        EXPECT_EQ(xusbReportFrom(one).buttons, c.bit);
    }
    // Only 0x0400 and 0x0800 stay clear, as no button maps to them.
    EXPECT_EQ(xusbReportFrom(all).buttons, 0xF3FF); // home never carried
}

TEST(XusbReport, NonFiniteValuesAreRefusedByName)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        CorvaneState state;
        state.ry = value;
        try {
            xusbReportFrom(state);
            // Reached only when nothing was thrown. The error must name the field so that a log
            // line can tell which input was bad.
            ADD_FAILURE() << "no error for " << value;
        } catch (const ReportValueError &error) {
            EXPECT_NE(std::string(error.what()).find("ry"), std::string::npos) << error.what();
        }
    }
}

} // namespace
