#include "physical_key.h"

#include <QKeyEvent>

namespace corvane {

// Windows hands over bits 16..24 of the key message: the scan code and the E0 flag.
std::optional<std::uint16_t> physicalKeyOf(const QKeyEvent &event)
{
    return hidUsageFromSet1(event.nativeScanCode() & 0x1FFu);
}

std::optional<std::uint32_t> nativeScanCodeOf(std::uint16_t hidUsage)
{
    return set1FromHidUsage(hidUsage);
}

} // namespace corvane
