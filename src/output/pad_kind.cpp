#include "pad_kind.h"

#include <string>

namespace corvane {

void throwNotFinite(const PadAxis &axis, double value)
{
    throw ReportValueError(std::string(axis.key) + " is not a finite number (" + std::to_string(value) + ")");
}

} // namespace corvane
