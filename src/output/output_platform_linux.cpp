// Linux: uinput devices unless the Windows libraries (their stand-ins) are asked for.
#include "library_outputs.h"
#include "output_libraries.h"
#include "sim_uinput.h"
#include "uinput_outputs.h"

namespace corvane {

namespace {
std::shared_ptr<uinput::UinputSystem> uinputFor(const OutputLibraries &libraries)
{
    return libraries.uinput == OutputLibraries::Uinput::simulated ? sim::simulatedUinput() : uinput::kernelUinput();
}
} // namespace

OutputLibraries::Uinput systemUinput()
{
    return OutputLibraries::Uinput::kernel;
}

std::unique_ptr<PadOutput> makePadOutput(const OutputLibraries &libraries)
{
    if (libraries.uinput == OutputLibraries::Uinput::off)
        return makeVigemClientOutput(libraries.vigemClient);
    return makeUinputPads(uinputFor(libraries));
}

std::unique_ptr<KeyOutput> makeKeyOutput(const OutputLibraries &libraries)
{
    if (libraries.uinput == OutputLibraries::Uinput::off)
        return makeSendInputKeys(libraries.user32);
    return makeUinputKeyboard(uinputFor(libraries), {});
}

std::unique_ptr<MouseOutput> makeMouseOutput(const OutputLibraries &libraries)
{
    if (libraries.uinput == OutputLibraries::Uinput::off)
        return makeSendInputMouse(libraries.user32);
    return makeUinputMouse(uinputFor(libraries), {});
}

} // namespace corvane
