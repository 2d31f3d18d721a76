// Windows: its outputs are always ViGEmBus and SendInput (output_platform_win32.cpp),
// and the advice Windows'.
#include "setup_advice.h"

namespace corvane {

const SetupAdvice &setupAdvice(OutputSystem)
{
    return windowsSetupAdvice();
}

} // namespace corvane
