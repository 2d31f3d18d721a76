#pragma once
// The few operating-system calls of the connection server; one file per OS.
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace corvane {

// The folder that netsh, powershell and control are started from (the Windows system
// folder); empty where there is none.
QString defaultSystemDir();

// The udev rule the Linux package installs to give the user at the PC access to
// /dev/uinput; empty where no package brings one.
QString packagedUinputRulePath();

// Whether this system has the Windows Firewall that the rule check talks to.
bool hasWindowsFirewall();

// Limits the beacon to the local network (time-to-live 1) and allows broadcast.
bool configureBeaconSocket(qintptr descriptor);

// Runs onStop on the event loop when the user asks the terminal program to end
// (Ctrl+C, SIGTERM, closing the console). Installed once per process.
void installStopRequestHandler(std::function<void()> onStop);

// How many descriptors (sockets, files) this process may have open at once.
int descriptorLimit();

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
