#pragma once
// What a process costs, read from the system (Linux).
#include <QString>
#include <QtGlobal>

namespace corvane::bench {

double processCpuSeconds(qint64 pid);
// The peak resident memory (VmHWM), as /proc prints it.
QString peakMemory(qint64 pid);

} // namespace corvane::bench
