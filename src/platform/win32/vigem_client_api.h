#pragma once
// Our own declaration of the ViGEmClient exports we call and of the 12-byte XUSB
// report. Plain C++ (no Qt, no Windows headers) so that the output services, the
// stand-in bus in src/sim and the MinGW check all type their function pointers from
// this one place.
#include "abi.h"

#include <cstddef>
#include <cstdint>

namespace corvane::win32 {

// Opaque handles; only the library (or the stand-in bus) knows what is behind them.
struct VigemClient;
struct VigemTarget;

using VigemError = std::uint32_t;
inline constexpr VigemError vigemSuccess = 0x20000000u;
inline constexpr VigemError vigemBusNotFound = 0xE0000001u;

// The controller report of "vigem_target_x360_update": little-endian, no padding.
struct XusbReport {
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0;
    std::uint8_t rightTrigger = 0;
    std::int16_t thumbLX = 0;
    std::int16_t thumbLY = 0;
    std::int16_t thumbRX = 0;
    std::int16_t thumbRY = 0;
};
static_assert(sizeof(XusbReport) == 12);
static_assert(offsetof(XusbReport, leftTrigger) == 2);
static_assert(offsetof(XusbReport, rightTrigger) == 3);
static_assert(offsetof(XusbReport, thumbLX) == 4);
static_assert(offsetof(XusbReport, thumbLY) == 6);
static_assert(offsetof(XusbReport, thumbRX) == 8);
static_assert(offsetof(XusbReport, thumbRY) == 10);

namespace xusb {
inline constexpr std::uint16_t dpadUp = 0x0001;
inline constexpr std::uint16_t dpadDown = 0x0002;
inline constexpr std::uint16_t dpadLeft = 0x0004;
inline constexpr std::uint16_t dpadRight = 0x0008;
inline constexpr std::uint16_t start = 0x0010;
inline constexpr std::uint16_t back = 0x0020;
inline constexpr std::uint16_t leftThumb = 0x0040;
inline constexpr std::uint16_t rightThumb = 0x0080;
inline constexpr std::uint16_t leftShoulder = 0x0100;
inline constexpr std::uint16_t rightShoulder = 0x0200;
inline constexpr std::uint16_t a = 0x1000;
inline constexpr std::uint16_t b = 0x2000;
inline constexpr std::uint16_t x = 0x4000;
inline constexpr std::uint16_t y = 0x8000;
} // namespace xusb

// What a game asked of an X360 target: the large (left, low-frequency) and small (right,
// high-frequency) motor's speed, 0–255, and the LED (player) number. The library calls
// it on a thread of its own, with the user data it was registered with.
using X360Notification = void(CORVANE_WINAPI *)(VigemClient *client, VigemTarget *target, std::uint8_t largeMotor,
                                                std::uint8_t smallMotor, std::uint8_t ledNumber, void *userData);

// One entry per export: the name it is bound by and the type of a pointer to it.
namespace vigem_export {

struct Alloc {
    static constexpr const char *name = "vigem_alloc";
    using Fn = VigemClient *(CORVANE_CDECL *)();
};
struct Connect {
    static constexpr const char *name = "vigem_connect";
    using Fn = VigemError(CORVANE_CDECL *)(VigemClient *client);
};
struct TargetX360Alloc {
    static constexpr const char *name = "vigem_target_x360_alloc";
    using Fn = VigemTarget *(CORVANE_CDECL *)();
};
struct TargetAdd {
    static constexpr const char *name = "vigem_target_add";
    using Fn = VigemError(CORVANE_CDECL *)(VigemClient *client, VigemTarget *target);
};
// The report goes by value, as the library declares it.
struct TargetX360Update {
    static constexpr const char *name = "vigem_target_x360_update";
    using Fn = VigemError(CORVANE_CDECL *)(VigemClient *client, VigemTarget *target, XusbReport report);
};
// The library returns a code here; we never look at it, so it is bound without one.
struct TargetRemove {
    static constexpr const char *name = "vigem_target_remove";
    using Fn = void(CORVANE_CDECL *)(VigemClient *client, VigemTarget *target);
};
struct TargetFree {
    static constexpr const char *name = "vigem_target_free";
    using Fn = void(CORVANE_CDECL *)(VigemTarget *target);
};
struct Disconnect {
    static constexpr const char *name = "vigem_disconnect";
    using Fn = void(CORVANE_CDECL *)(VigemClient *client);
};
struct Free {
    static constexpr const char *name = "vigem_free";
    using Fn = void(CORVANE_CDECL *)(VigemClient *client);
};
// Optional: older libraries lack it.
struct TargetX360GetUserIndex {
    static constexpr const char *name = "vigem_target_x360_get_user_index";
    using Fn = VigemError(CORVANE_CDECL *)(VigemClient *client, VigemTarget *target, std::uint32_t *index);
};

// Optional, with the one after it. This form, with user data, is that of the library
// versions that also have vigem_target_x360_get_user_index (the ones shipped beside the
// program); older ones registered and called back without user data, so the program
// registers only where the user index is exported.
struct TargetX360RegisterNotification {
    static constexpr const char *name = "vigem_target_x360_register_notification";
    using Fn = VigemError(CORVANE_CDECL *)(VigemClient *client, VigemTarget *target, X360Notification notification,
                                           void *userData);
};
// Ends the target's notifications.
struct TargetX360UnregisterNotification {
    static constexpr const char *name = "vigem_target_x360_unregister_notification";
    using Fn = void(CORVANE_CDECL *)(VigemTarget *target);
};

} // namespace vigem_export
} // namespace corvane::win32
