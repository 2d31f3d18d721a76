#pragma once
// The host program's Windows pieces, plain C++ (no Qt): console, COM apartment,
// command-line arguments and the title bar's light or dark look.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace corvane::win32 {

// UTF-16 → UTF-8, refusing invalid characters (a lone surrogate): nullopt then.
std::optional<std::string> utf8FromUtf16(std::wstring_view text);

// The program's arguments after its own name, each as UTF-8; an argument that is not
// valid UTF-16 becomes the empty text. No arguments when the line cannot be split.
std::vector<std::string> argumentsFromCommandLine(const wchar_t *commandLine);

// Attaches to the parent's console; failing that, under a debugger, creates one and
// points standard output and error at it. True when standard output goes to a console.
bool attachConsole();

// The calling thread as a single-threaded COM apartment for the object's lifetime.
// Released on destruction only when release() was not skipped (see the entry code).
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;
    // Leaves COM initialised at exit (the path where the window was never created).
    void keep() { m_release = false; }

private:
    bool m_release = true;
};

// "AppsUseLightTheme" under HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize.
inline constexpr wchar_t personalizeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr wchar_t appsUseLightThemeValue[] = L"AppsUseLightTheme";
inline constexpr DWORD immersiveDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

// The title-bar choice for a value read (nullopt: the read failed, change nothing):
// dark exactly when the value is 0.
std::optional<bool> darkTitleBarFor(std::optional<DWORD> appsUseLightTheme);

// Reads the value as a REG_DWORD from root\personalizeKey; nullopt when missing or of
// another type.
std::optional<DWORD> readAppsUseLightTheme(HKEY root = HKEY_CURRENT_USER);

// Reads the value and sets the window's dark-mode attribute to match; does nothing when
// the value cannot be read. Returns the choice made.
std::optional<bool> applyTitleBarTheme(HWND window, HKEY root = HKEY_CURRENT_USER);

// Messages after which the title bar is applied again (the user switched the theme).
bool isThemeChangeMessage(UINT message, LPARAM lparam);

} // namespace corvane::win32
