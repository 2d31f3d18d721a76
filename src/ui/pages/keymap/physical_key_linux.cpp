#include "physical_key.h"

#include <QKeyEvent>

namespace corvane {

// X11 and Wayland hand over the xkb key code, which is the evdev code plus 8.
std::optional<std::uint16_t> physicalKeyOf(const QKeyEvent &event)
{
    return hidUsageFromXkbKeycode(event.nativeScanCode());
}

std::optional<std::uint32_t> nativeScanCodeOf(std::uint16_t hidUsage)
{
    return xkbKeycodeFromHidUsage(hidUsage);
}

} // namespace corvane
