// Linux: uinput devices unless the Windows libraries (their stand-ins) are asked for.
#include "output_choice.h"
#include "outputs_vigem.h"
#include "sim_uinput.h"
#include "outputs_uinput.h"

namespace corvane {

namespace {
std::shared_ptr<uinput::UinputSystem> uinputFor(const OutputChoice &choice)
{
    // Callers have ruled out off before, so whatever is not simulated means the kernel.
    return choice.uinput == OutputChoice::Uinput::simulated ? sim::simulatedUinput() : uinput::kernelUinput();
}
} // namespace

OutputChoice::Uinput systemUinput()
{
    // Nothing is opened here; an unusable /dev/uinput shows up later, in connect or open.
    return OutputChoice::Uinput::kernel;
}

std::unique_ptr<PadOutput> makePadOutput(const OutputChoice &choice)
{
    // A default-constructed OutputChoice is off too, so even on Linux it gets the library outputs.
    if (choice.uinput == OutputChoice::Uinput::off)
        return makeVigemClientOutput(choice.vigemClient);
    return makeUinputPads(uinputFor(choice));
}

std::unique_ptr<KeyOutput> makeKeyOutput(const OutputChoice &choice)
{
    if (choice.uinput == OutputChoice::Uinput::off)
        return makeSendInputKeys(choice.user32);
    // The empty LogSink makes the keyboard fall back to printLogLine, so its failures reach
    // standard output.
    return makeUinputKeyboard(uinputFor(choice), {});
}

std::unique_ptr<MouseOutput> makeMouseOutput(const OutputChoice &choice)
{
    if (choice.uinput == OutputChoice::Uinput::off)
        return makeSendInputMouse(choice.user32);
    return makeUinputMouse(uinputFor(choice), {});
}

} // namespace corvane
