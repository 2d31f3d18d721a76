#include "window_main.h"

#include "corvane_app.h"
#include "desk_theme.h"
#include "desktop_shell.h"
#include "host_platform.h"
#include "output_choice.h"
#include "session_start.h"
#include "single_instance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace corvane {

namespace {

// CORVANE_TRACE_STARTUP=1: one line on standard error when the first frame is on screen
// and one when the server runs, with the monotonic clock in nanoseconds (as the
// simulation trace), so a script can measure the start-up from outside.
void traceLine(const char *what)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "corvane: %s t_ns=%lld\n", what, static_cast<long long>(ns));
    std::fflush(stderr);
}

class StartupTrace : public QObject {
public:
    StartupTrace(QWidget &window, const SetupView &setup) : QObject(&window)
    {
        window.windowHandle()->installEventFilter(this);
        connect(&setup, &SetupView::changed, this, [this, &setup] {
            if (setup.running() && !m_running) {
                m_running = true;
                traceLine("server_running");
            }
        });
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            // The frame is drawn and flushed while the expose is delivered. Stamped by the
            // first thing after it: ahead of what the first frame let start (the server),
            // which would otherwise be counted as drawing time.
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
        }
        return false;
    }
    bool event(QEvent *event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        traceLine("first_frame");
        return true;
    }

private:
    bool m_running = false;
};

} // namespace

int runWindow(const LaunchOptions &options)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return 1;
    applyDeskTheme(*app);
    // The desktop entry the Linux package installs (corvane.desktop): Wayland desktops
    // match the window to its name and icon by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("corvane"));

    // One window per user: a second start brings the first one to the front and ends.
    SingleInstance instance;
    if (instance.claim(2000, host::letOthersTakeForeground) == SingleInstance::Claim::shown) {
        std::fprintf(stderr, "corvane: Corvane is already running; its window was brought to the front.\n");
        return 0;
    }

    CorvaneApp::Options appOptions;
    options.applyTo(appOptions.server);
    appOptions.server.libraries = OutputChoice::fromEnvironment(QCoreApplication::applicationDirPath());
    appOptions.portFromCommandLine = options.portGiven;
    appOptions.sessionStart = SessionStart{};
    CorvaneApp corvane(std::move(appOptions));
    // The window may be closed to the tray: the program ends when the shell says so.
    QApplication::setQuitOnLastWindowClosed(false);

    QWidget &window = corvane.window();
    window.winId(); // creates the native window now
    if (!window.windowHandle())
        return 1;
    corvane.fitFrame(window.windowHandle()->frameMargins());
    host::prepareWindow(window);
    if (qEnvironmentVariable("CORVANE_TRACE_STARTUP") == QLatin1String("1"))
        new StartupTrace(window, corvane.server().setup());
    DesktopShell shell(corvane);
    QObject::connect(&shell, &DesktopShell::quitRequested, &shell, [] { QCoreApplication::quit(); });
    QObject::connect(&instance, &SingleInstance::showRequested, &shell, [&shell] { shell.bringToFront(); });
    shell.start(options.tray);
    return QApplication::exec();
}

} // namespace corvane
