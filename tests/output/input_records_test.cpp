/*
 * Pins the exact bytes of the keyboard and mouse records built by keyboardInput and mouseInput.
 * Each expected record lists only its non-zero bytes by offset, and the whole record is compared,
 * so a stray value in another field fails too.
 */
#include "input_records.h"

#include <gtest/gtest.h>

using namespace corvane::win32;

namespace {

InputRecord recordOf(std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes)
{
    // The comparison relies on a new record being all zeros; a mouse record's type 0 is never
    // listed for that reason.
    InputRecord record;
    for (const auto &[offset, value] : bytes)
        record.bytes[offset] = value;
    return record;
}

TEST(InputRecords, KeyboardByteForByte)
{
    struct Case {
        std::uint16_t scan;
        bool extended;
        bool up;
        std::uint8_t flags;
    };
    // Scan 0x1d2 splits into 0xd2 at 10 and 0x01 at 11 and keeps flags 0x08: only the extended
    // argument sets flag 0x01, not a high scan byte.
    const Case cases[] = {{57, false, false, 0x08}, {57, false, true, 0x0a}, {28, true, false, 0x09},
                          {28, true, true, 0x0b}, {0x1d2, false, false, 0x08}};
    for (const auto &c : cases) {
        const InputRecord expected = recordOf({{0, 1},
                                               {10, static_cast<std::uint8_t>(c.scan & 0xff)},
                                               {11, static_cast<std::uint8_t>(c.scan >> 8)},
                                               {12, c.flags}});
        EXPECT_EQ(keyboardInput(c.scan, c.extended, c.up), expected) << c.scan << " " << c.extended << c.up;
    }
}

TEST(InputRecords, MouseByteForByte)
{
    // Move (3, -1): dx at 8, dy at 12 (two's complement), flags 0x2001 at 20.
    EXPECT_EQ(mouseInput(mouse_flag::move | mouse_flag::moveNoCoalesce, 3, -1),
              recordOf({{8, 3}, {12, 0xff}, {13, 0xff}, {14, 0xff}, {15, 0xff}, {20, 0x01}, {21, 0x20}}));
    // Wheel -240 = 0xffffff10 at 16, flags 0x0800.
    EXPECT_EQ(mouseInput(mouse_flag::wheel, 0, 0, -240),
              recordOf({{16, 0x10}, {17, 0xff}, {18, 0xff}, {19, 0xff}, {21, 0x08}}));
    EXPECT_EQ(mouseInput(mouse_flag::rightUp), recordOf({{20, 0x10}}));
}

} // namespace
