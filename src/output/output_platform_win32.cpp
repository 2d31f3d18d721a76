// Windows: ViGEmClient and SendInput. There is no uinput here: asked for it, the
// services get libraries that cannot load, so they stay unavailable and harmless.
#include "output_choice.h"
#include "outputs_vigem.h"

namespace corvane {

namespace {
QString usable(const OutputChoice &choice, const QString &name)
{
    return choice.uinput == OutputChoice::Uinput::off ? name : QString();
}
} // namespace

OutputChoice::Uinput systemUinput()
{
    return OutputChoice::Uinput::off;
}

std::unique_ptr<PadOutput> makePadOutput(const OutputChoice &choice)
{
    return makeVigemClientOutput(usable(choice, choice.vigemClient));
}

std::unique_ptr<KeyOutput> makeKeyOutput(const OutputChoice &choice)
{
    return makeSendInputKeys(usable(choice, choice.user32));
}

std::unique_ptr<MouseOutput> makeMouseOutput(const OutputChoice &choice)
{
    return makeSendInputMouse(usable(choice, choice.user32));
}

} // namespace corvane
