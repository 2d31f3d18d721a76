#pragma once
// The stand-in bus's own export, beside those of ViGEmClient: tests fire a target's X360
// notification as the library does when a game sets the motors (on another thread).
#include "abi.h"

#include <cstdint>

namespace corvane::sim {

struct FireX360Notification {
    static constexpr const char *name = "corvane_sim_fire_x360_notification";
    // target: the target's number in the trace. 1 when a registered notification was
    // called, 0 when the target is not plugged in or has none.
    using Fn = int(CORVANE_CDECL *)(std::uint64_t target, std::uint8_t largeMotor, std::uint8_t smallMotor,
                                    std::uint8_t ledNumber);
};

} // namespace corvane::sim
