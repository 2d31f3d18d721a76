#pragma once
// The outputs of OutputSystem::uinput, Linux's own: uinput devices that look like the
// kernel's own Xbox 360 pad driver's, a keyboard and a mouse. They talk to the kernel
// through UinputSystem, so the stand-in of src/sim can record them
// (CORVANE_SIMULATE=uinput).
#include "output_interfaces.h"
#include "output_log.h"
#include "uinput_device.h"

#include <array>

namespace corvane {

// What one pad reports, in evdev values: the 11 buttons, the D-pad hat and the 6 axes.
struct PadValues {
    // BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
    // BTN_THUMBL, BTN_THUMBR; then ABS_X, ABS_Y, ABS_Z, ABS_RX, ABS_RY, ABS_RZ,
    // ABS_HAT0X, ABS_HAT0Y.
    std::array<std::int32_t, 19> values{};
    bool operator==(const PadValues &) const = default;
};

// The identity and capabilities of the virtual pad: those the kernel's xpad driver
// gives a wired Xbox 360 controller, so that games and SDL's mapping database know it,
// force feedback included (rumble; games' requests are served from the event loop).
uinput::DeviceDescription xbox360PadDescription();

// A state as the pad reports it: sticks × 32767 and triggers × 255, rounded (halves
// away from zero) and clamped like the Windows report; stick Y grows downwards as in
// the kernel's driver (and in the state); the D-pad as a hat; `home` is the Guide
// button (BTN_MODE; the Windows report has no bit for it). Throws ReportValueError for
// a value that is not a finite number.
PadValues padValuesFrom(const CorvaneState &state);

// The events that take a pad from one report to the next: only what changed, keys
// before axes, without the closing SYN_REPORT.
std::vector<uinput::Event> padEvents(const PadValues &before, const PadValues &after);

std::unique_ptr<PadOutput> makeUinputPads(std::shared_ptr<uinput::UinputSystem> system);
std::unique_ptr<KeyOutput> makeUinputKeyboard(std::shared_ptr<uinput::UinputSystem> system, LogSink log);
std::unique_ptr<MouseOutput> makeUinputMouse(std::shared_ptr<uinput::UinputSystem> system, LogSink log);

} // namespace corvane
