/*
 * Turns CORVANE_SIMULATE into an OutputChoice, which the make functions of each platform then read
 * to pick their implementation.
 */
#include "output_choice.h"

#include <QDir>

namespace corvane {

Simulation simulationFromEnvironment()
{
    const QString simulate = qEnvironmentVariable("CORVANE_SIMULATE");
    if (simulate == QLatin1String("1"))
        return Simulation::windowsLibraries;
    if (simulate == QLatin1String("uinput"))
        return Simulation::uinput;
    // Unset, empty or different text such as "UINPUT" ends here: the comparisons are exact and
    // case-sensitive.
    return Simulation::none;
}

OutputChoice OutputChoice::fromEnvironment(const QString &programDir)
{
    OutputChoice choice;
    const Simulation simulation = simulationFromEnvironment();
    if (simulation == Simulation::windowsLibraries) {
        const QDir dir(programDir);
        // uinput keeps its default, off, which is what makes the Linux factories load these two
        // files.
        choice.vigemClient = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_VIGEM_FILE));
        choice.user32 = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_INPUT_FILE));
    } else if (simulation == Simulation::uinput) {
        choice.uinput = Uinput::simulated;
    } else {
        choice.uinput = systemUinput();
    }
    return choice;
}

} // namespace corvane
