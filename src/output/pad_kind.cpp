#include "pad_kind.h"

#include "rounding.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace corvane {

std::int32_t padAxisValue(const PadKind &kind, const PadAxis &axis, const CorvaneState &state, bool upwards)
{
    const double value = state.*(axis.member);
    if (!std::isfinite(value))
        throw ReportValueError(std::string(axis.key) + " is not a finite number (" + std::to_string(value) + ")");
    const AxisRange &range = kind.range(axis);
    // Every axis saturates well within ±2 × its scale, so clamping first changes no
    // result and keeps the product finite for huge finite values (1e308 × 32767).
    const double scaled = std::clamp(value, -2.0, 2.0) * (upwards ? -range.scale : range.scale);
    return *roundClamped<std::int32_t>(scaled, range.minimum, range.maximum);
}

} // namespace corvane
