// Linux: the uinput outputs are its own; the Windows outputs run here only simulated,
// and then their advice is Windows'.
#include "setup_advice.h"

namespace corvane {

const SetupAdvice &setupAdvice(OutputSystem outputs)
{
    return outputs == OutputSystem::uinput ? linuxSetupAdvice() : windowsSetupAdvice();
}

} // namespace corvane
