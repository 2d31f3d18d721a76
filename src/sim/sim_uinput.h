#pragma once
// A stand-in for /dev/uinput: records what the uinput devices would send to the
// kernel in the simulation trace (CORVANE_SIM_TRACE), one line per device created
// (identity and capabilities), per batch written ([type, code, value] triples) and
// per device removed. Force feedback: tests play a game's part (below), and the trace
// records the program's answers.
#include "uinput_system.h"

#include <linux/input.h>

#include <memory>
#include <optional>

namespace corvane::sim {

std::shared_ptr<uinput::UinputSystem> simulatedUinput();

// A game using a simulated device's force feedback through its event node, by the
// device's number in the trace. Each call queues what the kernel would hand the program;
// the program answers from its event loop. Uploads and erases are requests (a game's
// EVIOCSFF or EVIOCRMFF waits for their answer); they give a request number, or -errno
// at once: -ENODEV for no such device, -ENOSPC when all slots hold effects, -EINVAL for
// an id that names no uploaded effect.
//
// An upload's effect.id -1 takes the lowest free slot; an id already uploaded is an
// update (the program gets the old effect too). An erase sends a stop first, as the
// kernel does.
int gameUpload(int device, const ff_effect &effect);
int gameErase(int device, int effectId);
// count 0 stops the effect. False for no such device.
bool gamePlay(int device, int effectId, int count);
bool gameSetGain(int device, int gain);
// The program's answer to a request (0 or -errno), once it answered.
std::optional<int> gameAnswer(int request);
// The slot an upload request went to.
std::optional<int> gameEffectId(int request);
// What the program has not taken yet from this device: events not read, requests not
// answered.
int gameWaiting(int device);

} // namespace corvane::sim
