// The corvane program. With --headless it runs the connection server in the terminal.
#include "headless.h"
#include "launch_options.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane Server"));

    const corvane::LaunchParse parsed = corvane::parseLaunchOptions(QCoreApplication::arguments());
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "corvane: %s\n%s", qPrintable(parsed.error), qPrintable(corvane::launchUsage()));
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(qPrintable(corvane::launchUsage()), stdout);
        return 0;
    }
    if (!parsed.options.headless) {
        std::fputs("corvane: the window is not built yet; run 'corvane --headless' for the server without a window.\n",
                   stderr);
        return 2;
    }
    return corvane::runHeadless(parsed.options);
}
