#pragma once

#include "corvane_state.h"
#include "vigem_client_api.h"

#include <stdexcept>

namespace corvane {

using win32::XusbReport;

// Thrown when a state holds a value that is not a number or is infinite; such a
// state never becomes a report.
class ReportValueError : public std::domain_error {
public:
    using std::domain_error::domain_error;
};

// The 12-byte controller report for a state: sticks × 32767 (Y negated, since a
// state's Y grows downwards), triggers × 255, each rounded then clamped; `home` is
// not carried.
XusbReport xusbReportFrom(const CorvaneState &state);

} // namespace corvane
