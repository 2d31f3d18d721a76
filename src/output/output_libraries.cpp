/*
 * Picks the output libraries from CORVANE_SIMULATE: the value 1 replaces both default names with
 * absolute paths in the program's folder, while for other values both names stay as the struct
 * initialises them.
 */
#include "output_libraries.h"

#include <QDir>

namespace corvane {

OutputLibraries OutputLibraries::fromEnvironment(const QString &programDir)
{
    OutputLibraries libraries;
    const QString simulate = qEnvironmentVariable("CORVANE_SIMULATE");
    if (simulate == QLatin1String("1")) {
        const QDir dir(programDir);
        libraries.vigemClient = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_VIGEM_FILE));
        libraries.user32 = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_INPUT_FILE));
    } else if (simulate == QLatin1String("uinput")) {
        libraries.uinput = Uinput::simulated;
    } else {
        libraries.uinput = systemUinput();
    }
    return libraries;
}

} // namespace corvane
