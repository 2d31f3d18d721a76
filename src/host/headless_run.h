#pragma once

#include "launch_options.h"

namespace corvane {

// The whole headless program: runs until SIGINT/SIGTERM; 0 after a clean stop, 1 when
// the server could not start. Needs a QCoreApplication.
int runHeadless(const LaunchOptions &options);

} // namespace corvane
