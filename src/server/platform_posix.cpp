/*
 * Answers the platform calls for POSIX systems. Stop signals and standard input both arrive as
 * readable descriptors, each watched by a QSocketNotifier owned by the application object, so the
 * callbacks run on the event loop and a QCoreApplication has to exist before either is installed.
 * Questions that concern Windows get fixed answers here.
 */
#include "platform.h"
#include "setup_advice.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <memory>
#include <algorithm>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

QString defaultSystemDir()
{
    return {};
}

QString packagedUinputRulePath()
{
    return QStringLiteral("/usr/lib/udev/rules.d/60-corvane-uinput.rules");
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
    // True when both options took; if the time-to-live fails, broadcast is not tried.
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
    // An open read end marks the handler as installed. If pipe fails, the signals keep the action
    // they had.
    if (g_stopPipe[0] >= 0 || ::pipe(g_stopPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onStop = std::move(onStop)] {
        // Signals that arrive before the loop gets here are drained together, up to 16 of them,
        // and lead to one onStop; a later signal calls it again.
        char buffer[16];
        [[maybe_unused]] auto n = ::read(g_stopPipe[0], buffer, sizeof buffer);
        onStop();
    });
    // The handlers go in last, because onSignal writes to the pipe that the notifier reads.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted carry on after the signal instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int descriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    // Compared as rlim_t before the cast, so a huge limit cannot overflow int: 1024 stays 1024,
    // and 5000000000 becomes 1048576.
    return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

void watchStandardInput(std::function<void(const QByteArray &line)> onLine, std::function<void()> onEnd)
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, QCoreApplication::instance());
    // Kept between activations, so a line split over two reads is joined: "ab", then "c\n", gives
    // "abc".
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [notifier, pending, onLine = std::move(onLine), onEnd = std::move(onEnd)] {
                         char buffer[4096];
                         const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
                         // Nothing to read just now is not the end; the next activation tries
                         // again.
                         if (got < 0 && (errno == EINTR || errno == EAGAIN))
                             return;
                         if (got > 0)
                             pending->append(buffer, got);
                         takeLines(*pending, onLine);
                         // At its end the descriptor stays readable, so a notifier left enabled
                         // would fire without pause and onEnd would run again.
                         if (got <= 0) {
                             // Ended (or broken): a last line without its end still counts.
                             notifier->setEnabled(false);
                             if (!pending->isEmpty())
                                 onLine(std::exchange(*pending, {}));
                             if (onEnd)
                                 onEnd();
                         }
                     });
}

} // namespace corvane
