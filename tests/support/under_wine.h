#pragma once
// Whether the Windows build's tests run under Wine (its ntdll exports wine_get_version),
// for the few tests that need what Wine does not do the way Windows does.
#include "lean_windows.h"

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

// Wine serves no TLS with schannel: its crypt32's CertFindChainInStore is a stub (Qt's
// schannel backend finds its certificate with it: "The certificate provided cannot be used
// for a server."), and past that its schannel has no AcceptSecurityContext, the server side
// of a handshake (SEC_E_UNSUPPORTED_FUNCTION). The "GnuTLS error: The requested data were
// not available." it prints on the way comes from crypt32's PFXImportCertStore and is
// harmless: the certificate and its key are imported.
inline constexpr const char *wineServesNoTls =
    "Wine's schannel has no server side (crypt32's CertFindChainInStore is a stub, and "
    "secur32's schannel has no AcceptSecurityContext); the Linux build and Windows itself run this test";

} // namespace corvane::test
