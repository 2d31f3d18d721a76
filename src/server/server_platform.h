#pragma once
// The few operating-system calls of the connection server; one file per OS
// (server_platform_win32.cpp, server_platform_linux.cpp).
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace corvane {

// The folder that netsh, powershell and control are started from (the Windows system
// folder); empty where there is none.
QString defaultSystemDir();

// A program's file name, as it lies in the system folder: with ".exe" on Windows.
QString programFileName(const QString &name);

// Whether the stream is written to a terminal (which shows colours).
bool isTerminal(std::FILE *stream);

// The udev rule the Linux package installs to give the user at the PC access to
// /dev/uinput; empty where no package brings one.
QString packagedUinputRulePath();

// Whether this system has the Windows Firewall that the rule check talks to.
bool hasWindowsFirewall();

// Limits the beacon to the local network (time-to-live 1) and allows broadcast.
bool configureBeaconSocket(qintptr descriptor);

// Makes the settings file at path readable and writable by its owner only (creating it
// empty, in a folder only the owner may enter, when it is missing), before a secret is
// written to it. Nothing to do where the store is per user already (the registry).
void keepOwnerOnly(const QString &path);

// How many descriptors (sockets, files) this process may have open at once.
int descriptorLimit();

} // namespace corvane
