#pragma once
// The load tool's printout: each receiver's phases, the program over the floor, and where
// the latency and CPU go between the references and the program.
#include "load_run.h"

namespace corvane::bench {

extern const char *phaseNames[2];

void printRun(Run &run, const char *what);
void printRatios(Run &corvane, Run &floor);
void printAttribution(Run &floor, Run &oneThread, Run &qt, Run &qtTraced, Run &corvane);

} // namespace corvane::bench
