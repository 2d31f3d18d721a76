#pragma once
// Real values become integers for outside interfaces by rounding to the nearest
// integer, halves away from zero, then clamping to the field's range.
#include <cmath>
#include <limits>
#include <optional>

namespace corvane {

// None for a value that is not a number or is infinite.
template <class Int>
std::optional<Int> roundClamped(double value, double low = std::numeric_limits<Int>::min(),
                                double high = std::numeric_limits<Int>::max())
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value); // halves away from zero
    if (rounded <= low)
        return static_cast<Int>(low);
    if (rounded >= high)
        return static_cast<Int>(high);
    return static_cast<Int>(rounded);
}

} // namespace corvane
