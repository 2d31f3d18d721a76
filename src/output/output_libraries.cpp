#include "output_libraries.h"

#include <QDir>

namespace corvane {

OutputLibraries OutputLibraries::fromEnvironment(const QString &programDir)
{
    OutputLibraries libraries;
    if (qEnvironmentVariable("CORVANE_SIMULATE") == QLatin1String("1")) {
        const QDir dir(programDir);
        libraries.vigemClient = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_VIGEM_FILE));
        libraries.user32 = dir.absoluteFilePath(QStringLiteral(CORVANE_SIM_INPUT_FILE));
    }
    return libraries;
}

} // namespace corvane
