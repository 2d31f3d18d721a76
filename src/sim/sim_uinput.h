#pragma once
// A stand-in for /dev/uinput: records what the uinput devices would send to the
// kernel in the simulation trace (CORVANE_SIM_TRACE), one line per device created
// (identity and capabilities), per batch written ([type, code, value] triples) and
// per device removed.
#include "uinput_system.h"

#include <memory>

namespace corvane::sim {

std::shared_ptr<uinput::UinputSystem> simulatedUinput();

} // namespace corvane::sim
