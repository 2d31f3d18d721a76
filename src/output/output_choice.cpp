/*
 * Turns the CORVANE_SIMULATE environment variable into an OutputChoice; an unset or unknown value
 * ends in the system's own outputs.
 */
#include "output_choice.h"

#include <QDir>

namespace corvane {

OutputChoice OutputChoice::fromEnvironment(const QString &programDir)
{
    OutputChoice choice;
    const QString simulate = qEnvironmentVariable("CORVANE_SIMULATE");
    if (simulate == QLatin1String("1")) {
        const QDir dir(programDir);
        // uinput stays off here, so even on Linux the factories take these paths.
        choice.vigemClient = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_VIGEM_FILE));
        choice.user32 = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_INPUT_FILE));
    } else if (simulate == QLatin1String("uinput")) {
        choice.uinput = Uinput::simulated;
    } else {
        choice.uinput = systemUinput();
    }
    return choice;
}

} // namespace corvane
