// corvane-headless: the connection server in the terminal, built without the window's
// libraries (widgets, GUI, OpenGL, fonts), so that a server left running in the
// background takes only what serving phones needs. `corvane --headless` hands over to
// it when it sits beside corvane; run on its own it is always headless.
#include "headless.h"
#include "host_platform.h"
#include "launch_options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    corvane::host::ProcessSetup process;

    QStringList arguments = corvane::host::programArguments(argc, argv);
    if (!arguments.contains(QStringLiteral("--headless")))
        arguments.insert(1, QStringLiteral("--headless"));
    const corvane::LaunchParse parsed = corvane::parseLaunchOptions(arguments);
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "corvane: %s\n%s", qPrintable(parsed.error), qPrintable(corvane::launchUsage()));
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(qPrintable(corvane::launchUsage()), stdout);
        return 0;
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane Server"));
    return corvane::runHeadless(parsed.options);
}
