#pragma once
// The few operating-system calls of the connection server; one file per OS.
#include <QString>
#include <QtGlobal>

#include <functional>

namespace corvane {

// The folder that netsh, powershell and control are started from (the Windows system
// folder); empty where there is none.
QString defaultSystemDir();

// Whether this system has the Windows Firewall that the rule check talks to.
bool hasWindowsFirewall();

// Limits the beacon to the local network (time-to-live 1) and allows broadcast.
bool configureBeaconSocket(qintptr descriptor);

// Runs onStop on the event loop when the user asks the terminal program to end
// (Ctrl+C, SIGTERM, closing the console). Installed once per process.
void installStopRequestHandler(std::function<void()> onStop);

} // namespace corvane
