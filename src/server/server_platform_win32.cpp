#include "server_platform.h"

#include <io.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

namespace corvane {

QString defaultSystemDir()
{
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // Zero means the call failed; MAX_PATH or more means the path did not fit and the buffer can't
    // be used. Both give an empty string.
    if (length == 0 || length >= MAX_PATH)
        return {};
    return QString::fromWCharArray(buffer, static_cast<int>(length));
}

QString programFileName(const QString &name)
{
    return name + QStringLiteral(".exe");
}

bool isTerminal(std::FILE *stream)
{
    return _isatty(_fileno(stream)) != 0;
}

QString packagedUinputRulePath()
{
    return {};
}

bool hasWindowsFirewall()
{
    return true;
}

bool configureBeaconSocket(qintptr descriptor)
{
    const DWORD ttl = 1;
    const BOOL on = TRUE;
    const auto s = static_cast<SOCKET>(descriptor);
    // Winsock takes option values as const char pointers, hence the casts. If the first call
    // fails, broadcast is left unset.
    return setsockopt(s, IPPROTO_IP, IP_TTL, reinterpret_cast<const char *>(&ttl), sizeof ttl) == 0
           && setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char *>(&on), sizeof on) == 0;
}

// The settings live in the user's own part of the registry.
void keepOwnerOnly(const QString &) {}

// Sockets are handles here, with no small per-process table.
int descriptorLimit()
{
    return 1 << 16;
}

} // namespace corvane
