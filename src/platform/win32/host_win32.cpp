/*
 * Connects the host program to Windows: argument conversion, console streams, COM setup and the
 * dark title bar. For the title bar, a message recognised by isThemeChangeMessage() is the cue to
 * call applyTitleBarTheme(), which reads the registry afresh each time, so no theme state is kept
 * here.
 */
#include "host_win32.h"

#include <dwmapi.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <iostream>

namespace corvane::win32 {

std::optional<std::string> utf8FromUtf16(std::wstring_view text)
{
    // WideCharToMultiByte fails for a length of 0, which would make empty text look invalid.
    if (text.empty())
        return std::string();
    const int length = static_cast<int>(text.size());
    // The first call only measures, the second converts. With an explicit length no terminator is
    // counted: "é" is one UTF-16 unit and gives size 2.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, nullptr, 0, nullptr,
                                         nullptr);
    if (size <= 0)
        return std::nullopt;
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(), size, nullptr,
                            nullptr) != size)
        return std::nullopt;
    return out;
}

std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine)
{
    std::vector<std::string> arguments;
    if (!commandLine)
        return arguments;
    int count = 0;
    LPWSTR *argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return arguments;
    // Starts at 1 to skip the program name. An invalid argument still takes its place, so the
    // positions of the others do not shift.
    for (int i = 1; i < count; ++i)
        arguments.push_back(utf8FromUtf16(argv[i]).value_or(std::string()));
    // The array and its strings are one allocation, so a single LocalFree releases them, after the
    // copies are made.
    LocalFree(argv);
    return arguments;
}

namespace {
// A GUI program's C streams are not connected at start; a stream the parent redirected
// to a file or pipe is, and stays as it is.
bool connected(FILE *stream)
{
    // Both calls give a negative value for a stream without a file behind it.
    const int fd = _fileno(stream);
    return fd >= 0 && _get_osfhandle(fd) >= 0;
}

void reopenOnConsole(FILE *stream, int descriptor)
{
    if (connected(stream))
        return;
    FILE *unused = nullptr;
    // The fallback makes the descriptor refer to whatever stdout refers to, so stdout has to be
    // handled before stderr.
    if (freopen_s(&unused, "CONOUT$", "w", stream) != 0)
        _dup2(_fileno(stdout), descriptor);
}
} // namespace

bool attachConsole()
{
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        // A new console is created only under a debugger; otherwise a start without a parent
        // console leaves the streams alone.
        if (!IsDebuggerPresent() || !AllocConsole())
            return false;
    }
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
    // Also reached when both streams were redirected and therefore left as they were.
    return true;
}

ComApartment::ComApartment()
{
    // The result is not looked at: an apartment set up earlier serves as well.
    (void)CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

// COM initialisation belongs to a thread, so the object must be destroyed on the thread that
// created it.
ComApartment::~ComApartment()
{
    if (m_release)
        CoUninitialize();
}

std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme)
{
    if (!appsUseLightTheme)
        return std::nullopt;
    return *appsUseLightTheme == 0;
}

std::optional<DWORD> readAppsUseLightTheme(HKEY root)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    // The type flag makes a value of another type fail instead of filling the DWORD with unrelated
    // bytes.
    if (RegGetValueW(root, personalizeKey, appsUseLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value, &size)
        != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<bool> applyTitleBarTheme(HWND window, HKEY root)
{
    const std::optional<bool> dark = darkTitleBarFor(readAppsUseLightTheme(root));
    if (!dark)
        return std::nullopt;
    // The attribute is read as a four-byte BOOL, so a C++ bool must not be passed directly.
    const BOOL value = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, immersiveDarkModeAttribute, &value, sizeof value);
    // Reports the choice read from the registry, not whether the window accepted it.
    return dark;
}

bool isThemeChangeMessage(UINT message, LPARAM lparam)
{
    if (message == WM_DWMCOLORIZATIONCOLORCHANGED)
        return true;
    // Switching "app mode" sends WM_SETTINGCHANGE with "ImmersiveColorSet".
    if (message == WM_SETTINGCHANGE && lparam) {
        // For this message lparam points to the name of the changed setting and may be null, hence
        // the test before the comparison.
        const auto *area = reinterpret_cast<const wchar_t *>(lparam);
        return lstrcmpW(area, L"ImmersiveColorSet") == 0;
    }
    return false;
}

} // namespace corvane::win32
