#pragma once
// The outputs of OutputSystem::vigem, Windows' own: ViGEmClient for the pads and
// user32's SendInput for the keyboard and mouse, loaded at run time by file name (the
// stand-ins of src/sim under CORVANE_SIMULATE=1, on every system).
#include "output_interfaces.h"

#include <QString>

namespace corvane {

std::unique_ptr<PadOutput> makeVigemClientOutput(const QString &libraryName);
std::unique_ptr<KeyOutput> makeSendInputKeys(const QString &libraryName);
std::unique_ptr<MouseOutput> makeSendInputMouse(const QString &libraryName);

} // namespace corvane
