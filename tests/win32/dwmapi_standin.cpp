// A stand-in for dwmapi.dll in the window's end-to-end test: the three exports the
// program and Qt's Windows plugin call, recording each attribute set (one line
// "DwmSetWindowAttribute <attribute> <value>" in the file CORVANE_DWM_TRACE). Wine's own
// dwmapi accepts the calls and keeps nothing, so they could not be seen otherwise.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

__declspec(dllexport) HRESULT WINAPI DwmSetWindowAttribute(HWND, DWORD attribute, const void *value, DWORD size)
{
    if (const char *path = std::getenv("CORVANE_DWM_TRACE")) {
        if (FILE *trace = std::fopen(path, "a")) {
            const unsigned long shown = value && size == 4 ? *static_cast<const DWORD *>(value) : 0ul;
            std::fprintf(trace, "DwmSetWindowAttribute %lu %lu\n", static_cast<unsigned long>(attribute), shown);
            std::fclose(trace);
        }
    }
    return S_OK;
}

__declspec(dllexport) HRESULT WINAPI DwmGetWindowAttribute(HWND, DWORD, void *, DWORD)
{
    return E_NOTIMPL;
}

__declspec(dllexport) HRESULT WINAPI DwmEnableBlurBehindWindow(HWND, const void *)
{
    return S_OK;
}

} // extern "C"
