#pragma once

#include "output_interfaces.h"

#include <QString>

#include <memory>

namespace corvane {

// What CORVANE_SIMULATE asks for: nothing, the stand-ins of the Windows libraries ("1")
// or the uinput stand-in ("uinput"). The one place that reads it.
enum class Simulation { none, windowsLibraries, uinput };
Simulation simulationFromEnvironment();

// Which outputs the services use. By default the Windows libraries: ViGEmClient and
// user32 (with CORVANE_SIMULATE=1 the stand-ins built beside the program, src/sim, so
// the whole path can be watched on any system). On Linux the program uses uinput
// devices instead, or with CORVANE_SIMULATE=uinput their recording stand-in.
struct OutputChoice {
    QString vigemClient = QStringLiteral("ViGEmClient.dll");
    QString user32 = QStringLiteral("user32.dll");

    enum class Uinput {
        off,       // the libraries above
        kernel,    // /dev/uinput
        simulated, // the stand-in that records into the simulation trace
    };
    Uinput uinput = Uinput::off;

    // Reads CORVANE_SIMULATE; programDir is the folder of the running executable.
    // Without it, each system's own real outputs.
    static OutputChoice fromEnvironment(const QString &programDir);
};

// The outputs for these choices; one file per OS (output_platform_*.cpp). Where uinput
// is not built, a uinput choice gives outputs that stay unavailable.
std::unique_ptr<PadOutput> makePadOutput(const OutputChoice &choice);
std::unique_ptr<KeyOutput> makeKeyOutput(const OutputChoice &choice);
std::unique_ptr<MouseOutput> makeMouseOutput(const OutputChoice &choice);

// This system's own outputs when nothing is simulated.
OutputChoice::Uinput systemUinput();

} // namespace corvane
