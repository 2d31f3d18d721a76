/*
 * Checks how the CORVANE_SIMULATE variable selects the output libraries and the uinput mode, then
 * loads the simulated choice through the real services.
 */
#include "output_choice.h"

#include "corvane_sim_paths.h"
#include "keyboard_service.h"
#include "sim_trace.h"
#include "vigem_service.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace corvane;
using corvane::test::ScopedEnv;

namespace {

TEST(OutputChoice, SystemLibrariesUnlessSimulating)
{
    // The simulated libraries are looked up in this directory; it is taken from the ViGEm one, so
    // the input library must lie beside it for the checks below to hold.
    const QString binDir = QFileInfo(QString::fromUtf8(sim::vigemLibraryPath)).absolutePath();
    for (const QByteArray &value : {QByteArray(), QByteArray("0"), QByteArray("yes")}) {
        ScopedEnv simulate("CORVANE_SIMULATE", value);
        const auto libraries = OutputChoice::fromEnvironment(binDir);
        EXPECT_EQ(libraries.vigemClient, QStringLiteral("ViGEmClient.dll"));
        EXPECT_EQ(libraries.user32, QStringLiteral("user32.dll"));
        EXPECT_EQ(libraries.uinput, systemUinput()); // Linux: /dev/uinput
    }
    {
        // The value uinput selects the simulated uinput device, while 1 selects the simulated
        // Windows libraries and turns uinput off. The block ends this setting before the next one
        // is made.
        ScopedEnv simulate("CORVANE_SIMULATE", "uinput");
        EXPECT_EQ(OutputChoice::fromEnvironment(binDir).uinput, OutputChoice::Uinput::simulated);
    }

    ScopedEnv simulate("CORVANE_SIMULATE", "1");
    const auto libraries = OutputChoice::fromEnvironment(binDir);
    EXPECT_EQ(libraries.vigemClient, QString::fromUtf8(sim::vigemLibraryPath));
    EXPECT_EQ(libraries.user32, QString::fromUtf8(sim::inputLibraryPath));
    EXPECT_EQ(libraries.uinput, OutputChoice::Uinput::off);

    // The program's loading code accepts them.
    VigemService vigem(libraries.vigemClient, [](const std::string &) {});
    EXPECT_TRUE(vigem.initialize());
    KeyboardService keyboard(libraries.user32);
    EXPECT_TRUE(keyboard.initialize());
}

} // namespace
