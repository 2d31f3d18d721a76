// Starts a Windows program under Wine for a test on the Linux side and stops it the way
// Windows asks a program to end: `corvane_test_launcher.exe PROGRAM ARGS…` runs PROGRAM
// with this process's standard handles and, once the file CORVANE_STOP_FILE exists, posts
// WM_CLOSE to the program's windows (what `taskkill /PID` without /F does). Its exit code
// is the program's. (A signal from Linux would end the program under Wine at once, without
// its clean stop.)
#include "command_line_win32.h"

#include <windows.h>

#include <cwchar>
#include <string>

namespace {
// Copies this process's standard input to the program's. Under Wine the input from Linux
// is a Linux pipe, which the program cannot peek at as it peeks at a Windows pipe.
struct Relay {
    HANDLE from;
    HANDLE to;
};
DWORD WINAPI relayInput(void *argument)
{
    const Relay relay = *static_cast<Relay *>(argument);
    char buffer[4096];
    DWORD got = 0;
    DWORD put = 0;
    while (ReadFile(relay.from, buffer, sizeof buffer, &got, nullptr) && got > 0)
        if (!WriteFile(relay.to, buffer, got, &put, nullptr))
            break;
    CloseHandle(relay.to); // the program sees its input end
    return 0;
}

BOOL CALLBACK closeWindowOf(HWND window, LPARAM processId)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == DWORD(processId))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}
} // namespace

int main()
{
    std::wstring command = corvane::test::afterArguments(GetCommandLineW(), 1);
    if (command.empty())
        return 2;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE childInput = nullptr;
    static Relay relay{GetStdHandle(STD_INPUT_HANDLE), nullptr};
    if (!CreatePipe(&childInput, &relay.to, &inherited, 0))
        return 3;
    SetHandleInformation(relay.to, HANDLE_FLAG_INHERIT, 0);
    startup.hStdInput = childInput;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
        return 3;
    CloseHandle(childInput);
    CloseHandle(CreateThread(nullptr, 0, relayInput, &relay, 0, nullptr));
    const wchar_t *stopFile = _wgetenv(L"CORVANE_STOP_FILE");
    DWORD lastAsk = 0;
    while (WaitForSingleObject(child.hProcess, 50) == WAIT_TIMEOUT) {
        if (!stopFile || GetFileAttributesW(stopFile) == INVALID_FILE_ATTRIBUTES)
            continue;
        // Asked again each second, in case its window was not there yet.
        if (lastAsk == 0 || GetTickCount() - lastAsk > 1000) {
            EnumWindows(closeWindowOf, LPARAM(child.dwProcessId));
            lastAsk = GetTickCount();
        }
    }
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    return int(code);
}
