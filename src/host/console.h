#pragma once
// What a terminal program gets from its console: the user's request to stop and the lines
// typed (or piped) on standard input. One file per OS (console_linux.cpp, console_win32.cpp).
#include <QByteArray>

#include <functional>

namespace corvane {

// Runs onStop on the event loop when the user asks the terminal program to end
// (Ctrl+C, SIGTERM, closing the console; on Windows also `taskkill` without /F and the
// session's end). Installed once per process.
void installStopRequestHandler(std::function<void()> onStop);

// Hands onLine each whole line in pending (without its CR LF or LF) and keeps the rest.
inline void takeLines(QByteArray &pending, const std::function<void(const QByteArray &line)> &onLine)
{
    for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
        QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        onLine(line);
    }
}

// Hands each line of the program's standard input (a terminal or a pipe) to onLine, on
// the event loop, without its line end; onEnd runs once when the input ends. The loop
// never blocks on it. Installed once per process.
void watchStandardInput(std::function<void(const QByteArray &line)> onLine, std::function<void()> onEnd = {});

} // namespace corvane
