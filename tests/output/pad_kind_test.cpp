// The pad kind is the one description that the report builder and the Linux pad follow:
// a row that names a state's control twice, misses one, or shares a bit or a code with
// another would lose or merge controls on one system while the other still plays.
#include "corvane_buttons.h"
#include "pad_kind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <set>
#include <string>

using namespace corvane;

namespace {

TEST(PadKind, Xbox360PadCarriesEveryButtonOnceWithItsOwnBitAndKey)
{
    const PadKind &kind = xbox360Pad;
    std::set<std::uint16_t> bits;
    std::set<std::uint16_t> keys;
    EXPECT_EQ(kind.buttons.size(), corvaneButtons.size());
    for (const CorvaneButton &wire : corvaneButtons) {
        SCOPED_TRACE(std::string(wire.key));
        const auto rows = std::count_if(kind.buttons.begin(), kind.buttons.end(),
                                        [&](const PadButton &b) { return b.member == wire.member; });
        ASSERT_EQ(rows, 1);
        const PadButton &button = *std::find_if(kind.buttons.begin(), kind.buttons.end(),
                                                [&](const PadButton &b) { return b.member == wire.member; });
        if (wire.key == "home") {
            EXPECT_EQ(button.xusbBit, 0); // the report has no home button
        } else {
            EXPECT_EQ(std::popcount(button.xusbBit), 1);
            EXPECT_TRUE(bits.insert(button.xusbBit).second);
        }
        // A button without a key of its own is one side of exactly one hat.
        const auto sides = std::count_if(kind.hats.begin(), kind.hats.end(), [&](const PadHat &h) {
            return h.minus == wire.member || h.plus == wire.member;
        });
        if (button.evdevKey != 0) {
            EXPECT_TRUE(keys.insert(button.evdevKey).second);
            EXPECT_EQ(sides, 0);
        } else {
            EXPECT_EQ(sides, 1);
        }
    }
    EXPECT_EQ(bits.size(), 14u);
    EXPECT_EQ(keys.size(), 11u);
}

TEST(PadKind, Xbox360PadCarriesEveryAxisOnceUnderItsOwnKey)
{
    const PadKind &kind = xbox360Pad;
    std::set<std::string_view> keys; // with the check below: distinct values
    std::set<XusbField> fields;
    std::set<std::uint16_t> codes;
    for (const PadAxis &axis : kind.axes) {
        SCOPED_TRACE(std::string(axis.key));
        // The key names the axis's own value (an error names it by that key).
        CorvaneState only;
        only.*(axis.member) = 0.5;
        EXPECT_EQ(CorvaneState::fromMap(nlohmann::json{{std::string(axis.key), 0.5}}), only);
        EXPECT_TRUE(keys.insert(axis.key).second);
        EXPECT_TRUE(fields.insert(axis.xusbField).second);
        EXPECT_TRUE(codes.insert(axis.evdevCode).second);
        // Only stick Y counts the other way in the report.
        EXPECT_EQ(axis.xusbUpwards, axis.key == "ly" || axis.key == "ry");
        EXPECT_EQ(axis.shape == AxisShape::trigger, axis.key == "lt" || axis.key == "rt");
    }
    EXPECT_EQ(keys.size(), 6u);
    for (const PadHat &hat : kind.hats)
        EXPECT_TRUE(codes.insert(hat.evdevCode).second);
}

} // namespace
