// corvane-headless: the connection server in the terminal, built without the window's
// libraries (widgets, GUI, OpenGL, fonts), so that a server left running in the
// background takes only what serving phones needs. `corvane --headless` hands over to
// it when it sits beside corvane; run on its own it is always headless.
#include "headless_run.h"
#include "host_platform.h"
#include "launch_answer.h"

#include <QCoreApplication>


int main(int argc, char **argv)
{
    corvane::host::ProcessSetup process;

    QStringList arguments = corvane::host::programArguments(argc, argv);
    if (!arguments.contains(QStringLiteral("--headless")))
        arguments.insert(1, QStringLiteral("--headless"));
    const corvane::LaunchParse parsed = corvane::parseLaunchOptions(arguments);
    if (const auto code = corvane::host::answerWithoutRunning(parsed, "corvane-headless"))
        return *code;
    QCoreApplication app(argc, argv);
    corvane::host::nameApplication();
    corvane::host::useNoProxy();
    return corvane::runHeadless(parsed.options);
}
