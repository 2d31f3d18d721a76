// The host's Windows pieces under Wine: command line, title-bar choice from the registry,
// and the program's resources (linked into this check from the same .rc).
#include "host_win32.h"

#include <shellapi.h>
#include <winver.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace corvane::win32;

namespace {
// Both counters change only in check(), and main reads them for the summary line and the exit
// code.
int passed = 0;
int failed = 0;

// Counts the result and returns either way, so one run lists each failed check. A caller that
// depends on a result has to test it again itself.
void check(bool ok, const char *what)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what);
    }
}
// The expression's own source text becomes the failure message. Calling check() directly allows a
// message chosen at run time, as the manifest loop in resources() does.
#define CHECK(expr) check((expr), #expr)

void commandLine()
{
    // The program's own name is skipped; quotes group; a lone surrogate empties only its argument.
    const std::vector<std::string> args =
        argumentsFromCommandLine(L"corvane.exe --port 0 \"two words\" caf\u00e9 \xD83C\xDFAE bad\xD800 --beacon-to 127.0.0.1:7778");
    CHECK(args.size() == 8);
    // CHECK does not stop on failure, so the size is tested again before args[7] is indexed.
    if (args.size() == 8) {
        CHECK(args[0] == "--port");
        CHECK(args[1] == "0");
        CHECK(args[2] == "two words");
        CHECK(args[3] == "caf\xC3\xA9");
        // The pair D83C DFAE joins to 0x10000 + (0x3C << 10) + 0x3AE = U+1F3AE, which takes four
        // bytes in UTF-8.
        CHECK(args[4] == "\xF0\x9F\x8E\xAE");
        // The undecodable argument stays in the list as an empty string, so the ones after it keep
        // their positions.
        CHECK(args[5].empty());
        CHECK(args[6] == "--beacon-to");
        CHECK(args[7] == "127.0.0.1:7778");
    }
    CHECK(argumentsFromCommandLine(L"corvane.exe").empty());
    CHECK(argumentsFromCommandLine(nullptr).empty());
    // Empty input converts to an empty string, while a lone surrogate gives no value at all, so
    // the two cases stay distinguishable.
    CHECK(utf8FromUtf16(L"") == std::string());
    CHECK(!utf8FromUtf16(std::wstring_view(L"\xDC00", 1)).has_value());
}

void titleBarChoice()
{
    // No stored value means no choice; 0 means dark; 1 and 2 both mean light.
    CHECK(!darkTitleBarFor(std::nullopt).has_value());
    CHECK(darkTitleBarFor(DWORD{0}) == true);
    CHECK(darkTitleBarFor(DWORD{1}) == false);
    CHECK(darkTitleBarFor(DWORD{2}) == false);

    // A private registry root standing in for HKEY_CURRENT_USER.
    HKEY root = nullptr;
    const wchar_t *rootPath = L"Software\\CorvaneHostCheck";
    // Clears whatever an interrupted run left behind; the "no key yet" check below needs an empty
    // root.
    RegDeleteTreeW(HKEY_CURRENT_USER, rootPath);
    CHECK(RegCreateKeyExW(HKEY_CURRENT_USER, rootPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr)
          == ERROR_SUCCESS);
    CHECK(!readAppsUseLightTheme(root).has_value()); // no key yet

    HKEY personalize = nullptr;
    CHECK(RegCreateKeyExW(root, personalizeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &personalize, nullptr)
          == ERROR_SUCCESS);
    // This text takes four bytes with its terminator, the same size as a DWORD, so only the
    // value's type can tell the reader to reject it.
    const wchar_t text[] = L"0";
    RegSetValueExW(personalize, appsUseLightThemeValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(text), sizeof text);
    CHECK(!readAppsUseLightTheme(root).has_value()); // not a DWORD: change nothing

    const DWORD dark = 0;
    // Replaces the text under the same value name, this time with the type the reader accepts.
    RegSetValueExW(personalize, appsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&dark), sizeof dark);
    CHECK(readAppsUseLightTheme(root) == DWORD{0});

    // Applied to a real (hidden) window.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CorvaneHostCheck";
    RegisterClassW(&wc);
    // Message-only: no display is needed (CI runs Wine without one).
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"check", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                  nullptr);
    CHECK(window != nullptr);
    // The result is the choice that was applied: true for dark, false for light. The same window
    // is used for both, so the second call also covers a change of theme.
    CHECK(applyTitleBarTheme(window, root) == true);
    const DWORD light = 1;
    RegSetValueExW(personalize, appsUseLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&light), sizeof light);
    CHECK(applyTitleBarTheme(window, root) == false);
    DestroyWindow(window);

    // The handles are closed before the tree is deleted, because Windows removes a deleted key
    // only once its last handle is closed.
    RegCloseKey(personalize);
    RegCloseKey(root);
    RegDeleteTreeW(HKEY_CURRENT_USER, rootPath);

    CHECK(isThemeChangeMessage(WM_DWMCOLORIZATIONCOLORCHANGED, 0));
    // WM_SETTINGCHANGE carries a pointer to the name of the changed area in lParam. Only the
    // colour-set name counts as a theme change, and a null pointer must be accepted as "no".
    CHECK(isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(L"ImmersiveColorSet")));
    CHECK(!isThemeChangeMessage(WM_SETTINGCHANGE, reinterpret_cast<LPARAM>(L"Environment")));
    CHECK(!isThemeChangeMessage(WM_SETTINGCHANGE, 0));
}

// Looks up one named string in a version block already filled by GetFileVersionInfoW. The value
// found points into the block, so it is copied out; a failed lookup gives "<missing>", which makes
// the caller's comparison fail.
std::wstring versionString(const std::vector<char> &block, const wchar_t *name)
{
    std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
    wchar_t *value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void **>(&value), &length) || !value)
        return L"<missing>";
    // The length includes the terminating null: "1.2.0+5" is reported as 8 and copied as 7
    // characters. The test for zero keeps the unsigned subtraction from wrapping.
    return std::wstring(value, length ? length - 1 : 0);
}

// The resources of this program, or of the program file given (corvane.exe itself).
void resources(const wchar_t *file)
{
    // Loading as a data file maps the program for its resources without running any of its code.
    HMODULE self = file ? LoadLibraryExW(file, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)
                        : GetModuleHandleW(nullptr);
    CHECK(self != nullptr);
    if (!self)
        return;
    CHECK(FindResourceW(self, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */) != nullptr);
    if (!file)
        CHECK(LoadIconW(self, MAKEINTRESOURCEW(101)) != nullptr);

    wchar_t path[MAX_PATH];
    // The version functions take a file path, not a module handle, so a path is needed in both
    // cases.
    if (file)
        lstrcpynW(path, file, MAX_PATH);
    else
        GetModuleFileNameW(self, path, MAX_PATH);
    const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
    CHECK(size > 0);
    std::vector<char> block(size);
    CHECK(GetFileVersionInfoW(path, 0, size, block.data()));
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT fixedSize = 0;
    // The root query returns a pointer into the block, so the block has to outlive it.
    CHECK(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void **>(&fixed), &fixedSize) && fixed);
    if (fixed) {
        // Each DWORD packs two 16-bit parts, high part first: 1 and 2 here, 0 and 5 below,
        // together 1.2.0.5.
        CHECK(fixed->dwFileVersionMS == ((1u << 16) | 2u));
        CHECK(fixed->dwFileVersionLS == ((0u << 16) | 5u));
    }
    CHECK(versionString(block, L"ProductVersion") == L"1.2.0+5");
    CHECK(versionString(block, L"ProductName") == L"Corvane Server");
    CHECK(versionString(block, L"CompanyName") == L"Corvane");
    CHECK(versionString(block, L"InternalName") == L"corvane");
    CHECK(versionString(block, L"OriginalFilename") == L"corvane.exe");
    CHECK(versionString(block, L"FileDescription") == L"Corvane PC Server - Wireless Controller Receiver");

    HRSRC manifest = FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */);
    CHECK(manifest != nullptr);
    if (manifest) {
        const char *data = static_cast<const char *>(LockResource(LoadResource(self, manifest)));
        // Resource data has no terminating null, so the length comes from SizeofResource.
        const std::string text(data, SizeofResource(self, manifest));
        for (const char *needle : {"name=\"Corvane.Server\"", "level=\"asInvoker\"", ">PerMonitorV2<",
                                   "<longPathAware", ">true</longPathAware>",
                                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
            check(text.find(needle) != std::string::npos, needle);
    }
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // With a path as first argument, the command line, registry and COM checks are skipped.
    if (argc > 1) { // only the given program's resources
        resources(argv[1]);
        std::printf("win32 host check: %d passed, %d failed\n", passed, failed);
        if (failed == 0)
            std::printf("win32 host check: PASS\n");
        return failed == 0 ? 0 : 1;
    }
    commandLine();
    titleBarChoice();
    resources(nullptr);
    {
        ComApartment apartment; // initialises and releases without trouble
    }
    std::printf("win32 host check: %d passed, %d failed\n", passed, failed);
    if (failed == 0)
        std::printf("win32 host check: PASS\n");
    return failed == 0 ? 0 : 1;
}
