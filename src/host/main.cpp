// The corvane program: the window, or with --headless the connection server in the
// terminal.
#include "headless_run.h"
#include "host_platform.h"
#include "launch_answer.h"
#include "window_main.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

// Chooses between the window and the headless server from the parsed options, before an
// application object exists, because that choice decides the object's type. Help, version and
// refused options end the run even earlier.
int main(int argc, char **argv)
{
    corvane::host::ProcessSetup process;

    const corvane::LaunchParse parsed = corvane::parseLaunchOptions(corvane::host::programArguments(argc, argv));
    if (const auto code = corvane::host::answerWithoutRunning(parsed, "corvane"))
        return *code;

    // A successful handover does not return; otherwise the server runs below, in this process.
    if (parsed.options.headless)
        corvane::host::handOverToLeanHeadless(argv);

    std::unique_ptr<QCoreApplication> app;
    if (parsed.options.headless)
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QApplication>(argc, argv);
    corvane::host::nameApplication();
    corvane::host::useNoProxy();

    if (parsed.options.headless)
        return corvane::runHeadless(parsed.options);
    const int code = corvane::runWindow(parsed.options);
    if (code != 0)
        process.keepCom();
    return code;
}
