#pragma once

#include "launch_options.h"

namespace corvane {

// The program with its window. Needs a QApplication; 0 when the window was closed, 1 when
// it could not be created.
int runWindow(const LaunchOptions &options);

} // namespace corvane
