// Windows: ViGEmClient and SendInput. There is no uinput here: asked for it, the
// services get libraries that cannot load, so they stay unavailable and harmless.
#include "library_outputs.h"
#include "output_libraries.h"

namespace corvane {

namespace {
QString usable(const OutputLibraries &libraries, const QString &name)
{
    return libraries.uinput == OutputLibraries::Uinput::off ? name : QString();
}
} // namespace

OutputLibraries::Uinput systemUinput()
{
    return OutputLibraries::Uinput::off;
}

std::unique_ptr<PadOutput> makePadOutput(const OutputLibraries &libraries)
{
    return makeVigemClientOutput(usable(libraries, libraries.vigemClient));
}

std::unique_ptr<KeyOutput> makeKeyOutput(const OutputLibraries &libraries)
{
    return makeSendInputKeys(usable(libraries, libraries.user32));
}

std::unique_ptr<MouseOutput> makeMouseOutput(const OutputLibraries &libraries)
{
    return makeSendInputMouse(usable(libraries, libraries.user32));
}

} // namespace corvane
