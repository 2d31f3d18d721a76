#pragma once
// What both programs (corvane and corvane-headless) do the same way around their run.
#include "launch_options.h"
#include "program_version.h"

#include <QCoreApplication>
#include <QNetworkProxy>

#include <cstdio>
#include <optional>

namespace corvane::host {

// A bad option (usage on standard error, exit code 2), --help (usage, 0) or --version
// ("<program> <version>", 0) is answered here; otherwise nothing, and the program runs.
inline std::optional<int> answerWithoutRunning(const LaunchParse &parsed, const char *program)
{
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n%s", program, qPrintable(parsed.error), qPrintable(launchUsage(program)));
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(qPrintable(launchUsage(program)), stdout);
        return 0;
    }
    if (parsed.options.version) {
        std::printf("%s %s\n", program, programVersion());
        return 0;
    }
    return std::nullopt;
}

// The names settings are kept under; call once the application object exists.
inline void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane Server"));
}

// Both programs only listen and send discovery beacons on the local network, where no
// proxy applies. Saying so up front also keeps Qt from asking the system's proxy
// configuration (a library and a thread of its own) when the beacon's socket is bound.
inline void useNoProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

} // namespace corvane::host
