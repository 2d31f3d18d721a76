#pragma once

#include <QString>

namespace corvane {

// Which libraries the output services load at run time. Normally the system's
// ViGEmClient and user32; with CORVANE_SIMULATE=1 the stand-ins built beside the
// program (src/sim), so the whole path can be watched without Windows.
struct OutputLibraries {
    QString vigemClient = QStringLiteral("ViGEmClient.dll");
    QString user32 = QStringLiteral("user32.dll");

    // Reads CORVANE_SIMULATE; programDir is the folder of the running executable.
    static OutputLibraries fromEnvironment(const QString &programDir);
};

} // namespace corvane
