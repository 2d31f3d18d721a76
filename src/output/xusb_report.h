#pragma once

#include "corvane_state.h"
#include "pad_kind.h"
#include "vigem_client_api.h"

namespace corvane {

using win32::XusbReport;

// The 12-byte controller report of the Xbox 360 pad (xbox360Pad) for a state: sticks ×
// 32767 (Y negated, since a state's Y grows downwards), triggers × 255, each rounded then
// clamped; `home` is not carried. Throws ReportValueError for a value that is not a
// finite number; such a state never becomes a report.
XusbReport xusbReportFrom(const CorvaneState &state);

} // namespace corvane
