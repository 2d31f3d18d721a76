#include "host_platform.h"

#include "host_win32.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <dwmapi.h>

namespace corvane::host {

struct ProcessSetup::Impl {
    win32::ComApartment com;
};

ProcessSetup::ProcessSetup()
{
    win32::attachConsole();
    d = new Impl;
}

ProcessSetup::~ProcessSetup() { delete d; }

void ProcessSetup::keepCom() { d->com.keep(); }

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    // Only the program name comes from argv; the rest is read from the wide command line and
    // carried as UTF-8.
    arguments << (argc > 0 ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("corvane"));
    for (const std::string &argument : win32::argumentsFromCommandLine(GetCommandLineW()))
        arguments << QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
    return arguments;
}

namespace {

// Re-applies the title bar when Windows reports a theme or colour change.
class TitleBarFollower : public QAbstractNativeEventFilter {
public:
    explicit TitleBarFollower(HWND window) : m_window(window) {}
    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const MSG *msg = static_cast<const MSG *>(message);
        if (msg->hwnd == m_window && win32::isThemeChangeMessage(msg->message, msg->lParam))
            win32::applyTitleBarTheme(m_window);
        // False lets Qt handle the message as well.
        return false;
    }

private:
    HWND m_window;
};

// Uncloaks the window once its first frame is drawn.
class FirstFrame : public QObject {
public:
    // As a child of the window, this object goes with it if no expose ever comes.
    FirstFrame(QWidget &window, HWND hwnd) : QObject(&window), m_hwnd(hwnd)
    {
        window.windowHandle()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            // One expose is enough; later ones must not queue another reveal.
            watched->removeEventFilter(this);
            // The frame is drawn while the expose is handled; reveal on the next turn.
            QTimer::singleShot(0, this, [this] {
                const BOOL cloak = FALSE;
                DwmSetWindowAttribute(m_hwnd, DWMWA_CLOAK, &cloak, sizeof cloak);
                deleteLater();
            });
        }
        return false;
    }

private:
    HWND m_hwnd;
};

} // namespace

void handOverToLeanHeadless(char **) {}

void prepareWindow(QWidget &window)
{
    // winId creates the native window, without which FirstFrame would find no windowHandle.
    const HWND hwnd = reinterpret_cast<HWND>(window.winId());
    win32::applyTitleBarTheme(hwnd);
    static TitleBarFollower *follower = nullptr;
    if (!follower) {
        follower = new TitleBarFollower(hwnd);
        QCoreApplication::instance()->installNativeEventFilter(follower);
    }
    const BOOL cloak = TRUE;
    DwmSetWindowAttribute(hwnd, DWMWA_CLOAK, &cloak, sizeof cloak);
    new FirstFrame(window, hwnd);
}

} // namespace corvane::host

namespace corvane::host {

// The program the user just started is in the foreground; the running window may take
// it over from it when asked.
void letOthersTakeForeground() { AllowSetForegroundWindow(ASFW_ANY); }

} // namespace corvane::host
