#include "platform.h"
#include "setup_advice.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

QString defaultSystemDir()
{
    return {};
}

bool hasWindowsFirewall()
{
    return false;
}

// The uinput outputs are Linux's own; the Windows outputs run here only simulated.
const SetupAdvice &setupAdvice(OutputSystem outputs)
{
    return outputs == OutputSystem::uinput ? linuxSetupAdvice() : windowsSetupAdvice();
}

bool configureBeaconSocket(qintptr descriptor)
{
    const int ttl = 1;
    const int on = 1;
    const int fd = static_cast<int>(descriptor);
    return setsockopt(fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) == 0
           && setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

namespace {
int g_stopPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here: wake the event loop.
    [[maybe_unused]] auto written = ::write(g_stopPipe[1], &byte, 1);
}
} // namespace

void installStopRequestHandler(std::function<void()> onStop)
{
    if (g_stopPipe[0] >= 0 || ::pipe(g_stopPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onStop = std::move(onStop)] {
        char buffer[16];
        [[maybe_unused]] auto n = ::read(g_stopPipe[0], buffer, sizeof buffer);
        onStop();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace corvane
