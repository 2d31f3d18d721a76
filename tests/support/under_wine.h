#pragma once
// Whether the Windows build's tests run under Wine (its ntdll exports wine_get_version),
// for the few tests that need what Wine does not do the way Windows does.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace corvane::test {

inline bool underWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Wine's schannel (on GnuTLS) makes no server side of a handshake with this PC's
// certificate: it fails with "GnuTLS error: The requested data were not available."
inline constexpr const char *wineServesNoTls =
    "Wine's schannel serves no TLS handshake (GnuTLS: the requested data were not available); "
    "the Linux build and Windows itself run this test";

} // namespace corvane::test
