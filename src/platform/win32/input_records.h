#pragma once
// The 40-byte INPUT records of SendInput (64-bit layout) and our declaration of the
// export. Plain C++ without Windows headers: the records are built byte by byte, so
// they can be checked anywhere, and the MinGW check compares the layout with the
// real INPUT structure.
#include "abi.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane::win32 {

// One INPUT record as the system reads it. Aligned like INPUT so an array of them
// can be handed to SendInput directly.
struct alignas(8) InputRecord {
    std::array<std::uint8_t, 40> bytes{};

    bool operator==(const InputRecord &) const = default;
};
static_assert(sizeof(InputRecord) == 40);

// Byte offsets of the fields we write.
namespace input_offset {
inline constexpr std::size_t type = 0;
inline constexpr std::size_t keyVk = 8;
inline constexpr std::size_t keyScan = 10;
inline constexpr std::size_t keyFlags = 12;
inline constexpr std::size_t keyTime = 16;
inline constexpr std::size_t keyExtraInfo = 24;
inline constexpr std::size_t mouseDx = 8;
inline constexpr std::size_t mouseDy = 12;
inline constexpr std::size_t mouseData = 16;
inline constexpr std::size_t mouseFlags = 20;
inline constexpr std::size_t mouseTime = 24;
inline constexpr std::size_t mouseExtraInfo = 32;
} // namespace input_offset

inline constexpr std::uint32_t inputMouse = 0;
inline constexpr std::uint32_t inputKeyboard = 1;

namespace key_flag {
inline constexpr std::uint32_t extendedKey = 0x0001;
inline constexpr std::uint32_t keyUp = 0x0002;
inline constexpr std::uint32_t scanCode = 0x0008;
} // namespace key_flag

namespace mouse_flag {
inline constexpr std::uint32_t move = 0x0001;
inline constexpr std::uint32_t leftDown = 0x0002;
inline constexpr std::uint32_t leftUp = 0x0004;
inline constexpr std::uint32_t rightDown = 0x0008;
inline constexpr std::uint32_t rightUp = 0x0010;
inline constexpr std::uint32_t wheel = 0x0800;
inline constexpr std::uint32_t moveNoCoalesce = 0x2000;
} // namespace mouse_flag

namespace detail {
constexpr void putLe(InputRecord &record, std::size_t offset, std::uint32_t value, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        record.bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
} // namespace detail

// A key event by hardware scan code; the virtual-key field stays 0.
constexpr InputRecord keyboardInput(std::uint16_t scanCode, bool extended, bool keyUp)
{
    InputRecord record;
    std::uint32_t flags = key_flag::scanCode;
    if (extended)
        flags |= key_flag::extendedKey;
    if (keyUp)
        flags |= key_flag::keyUp;
    detail::putLe(record, input_offset::type, inputKeyboard, 4);
    detail::putLe(record, input_offset::keyScan, scanCode, 2);
    detail::putLe(record, input_offset::keyFlags, flags, 4);
    return record;
}

// A relative mouse event; mouseData is the signed wheel amount.
constexpr InputRecord mouseInput(std::uint32_t flags, std::int32_t dx = 0, std::int32_t dy = 0,
                                 std::int32_t mouseData = 0)
{
    InputRecord record;
    detail::putLe(record, input_offset::type, inputMouse, 4);
    detail::putLe(record, input_offset::mouseDx, static_cast<std::uint32_t>(dx), 4);
    detail::putLe(record, input_offset::mouseDy, static_cast<std::uint32_t>(dy), 4);
    detail::putLe(record, input_offset::mouseData, static_cast<std::uint32_t>(mouseData), 4);
    detail::putLe(record, input_offset::mouseFlags, flags, 4);
    return record;
}

namespace user32_export {
// UINT SendInput(UINT count, INPUT *inputs, int size): the number of events inserted.
struct SendInput {
    static constexpr const char *name = "SendInput";
    using Fn = std::uint32_t(CORVANE_WINAPI *)(std::uint32_t count, InputRecord *inputs, std::int32_t size);
};
} // namespace user32_export

} // namespace corvane::win32
