#include "console.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include <windows.h>

namespace corvane {

namespace {
std::function<void()> *g_onStop = nullptr;

void requestStop()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { (*g_onStop)(); }, Qt::QueuedConnection);
}

BOOL WINAPI onConsoleEvent(DWORD event)
{
    // Called on a thread of its own: hand the request to the event loop.
    requestStop();
    // Closing the console, logging off and shutting down end the process as soon as this
    // returns; waiting here gives the stop its time (the process ends when it is done).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(5000);
    return TRUE;
}

// A hidden top-level window: what `taskkill /PID …` (without /F) and the session's end
// send a program that has no console is a message to its windows.
LRESULT CALLBACK stopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        requestStop();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam)
            requestStop();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void createStopWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = stopWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"CorvaneStopRequest";
    RegisterClassW(&windowClass);
    CreateWindowExW(WS_EX_TOOLWINDOW, windowClass.lpszClassName, L"Corvane Server", WS_POPUP, 0, 0, 0, 0,
                    nullptr, nullptr, windowClass.hInstance, nullptr);
}
} // namespace

void installStopRequestHandler(std::function<void()> onStop)
{
    if (g_onStop)
        return;
    g_onStop = new std::function<void()>(std::move(onStop));
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    createStopWindow();
}

namespace {
// What standard input holds now, without blocking: the console gives a line once Enter
// is in its queue, a pipe what it has, a file what is left. false once it has ended.
bool readStandardInput(HANDLE in, DWORD type, QByteArray &into)
{
    if (type == FILE_TYPE_CHAR) {
        DWORD events = 0;
        if (!GetNumberOfConsoleInputEvents(in, &events))
            return false;
        if (events == 0)
            return true;
        std::vector<INPUT_RECORD> records(events);
        DWORD peeked = 0;
        if (!PeekConsoleInputW(in, records.data(), events, &peeked))
            return false;
        bool enter = false;
        for (DWORD i = 0; i < peeked; ++i)
            enter = enter
                    || (records[i].EventType == KEY_EVENT && records[i].Event.KeyEvent.bKeyDown
                        && records[i].Event.KeyEvent.wVirtualKeyCode == VK_RETURN);
        if (!enter)
            return true;
        wchar_t wide[1024];
        DWORD got = 0;
        if (!ReadConsoleW(in, wide, 1024, &got, nullptr))
            return false;
        into += QString::fromWCharArray(wide, int(got)).toUtf8();
        return true;
    }
    char buffer[4096];
    DWORD got = 0;
    if (type == FILE_TYPE_PIPE) {
        DWORD available = 0;
        if (!PeekNamedPipe(in, nullptr, 0, nullptr, &available, nullptr))
            return false; // the writer has gone
        if (available == 0)
            return true;
        if (!ReadFile(in, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr))
            return false;
        into.append(buffer, qsizetype(got));
        return true;
    }
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr) || got == 0)
        return false;
    into.append(buffer, qsizetype(got));
    return true;
}
} // namespace

// Polled on the event loop: a console and an anonymous pipe cannot both be waited on
// without a thread, and a tenth of a second is quick for a typed answer.
void watchStandardInput(std::function<void(const QByteArray &line)> onLine, std::function<void()> onEnd)
{
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        if (onEnd)
            onEnd();
        return;
    }
    const DWORD type = GetFileType(in);
    auto *poll = new QTimer(QCoreApplication::instance());
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(poll, &QTimer::timeout, poll,
                     [poll, in, type, pending, onLine = std::move(onLine), onEnd = std::move(onEnd)] {
                         const bool open = readStandardInput(in, type, *pending);
                         takeLines(*pending, onLine);
                         if (open)
                             return;
                         poll->stop();
                         if (!pending->isEmpty())
                             onLine(std::exchange(*pending, {}));
                         if (onEnd)
                             onEnd();
                     });
    poll->start(100);
}

} // namespace corvane
