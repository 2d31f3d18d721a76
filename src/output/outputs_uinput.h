#pragma once
// The outputs of OutputSystem::uinput, Linux's own: uinput devices for pads, each as
// its kind (pad_kind.h) says, a keyboard and a mouse. They talk to the kernel through
// UinputSystem, so the stand-in of src/sim can record them (CORVANE_SIMULATE=uinput).
#include "output_interfaces.h"
#include "output_log.h"
#include "uinput_device.h"

namespace corvane {

std::unique_ptr<PadOutput> makeUinputPads(std::shared_ptr<uinput::UinputSystem> system);
std::unique_ptr<KeyOutput> makeUinputKeyboard(std::shared_ptr<uinput::UinputSystem> system, LogSink log);
std::unique_ptr<MouseOutput> makeUinputMouse(std::shared_ptr<uinput::UinputSystem> system, LogSink log);

} // namespace corvane
