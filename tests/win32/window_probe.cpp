// Starts the window program under Wine and looks at it as Windows tools would:
//   corvane_window_probe.exe SHOT.bmp PROGRAM ARGS…
// waits for the program's visible top-level window, prints its title, waits for the
// server it starts after its first frame (CORVANE_TRACE_STARTUP's "server_running" on
// the program's standard error), takes the frame from the screen into SHOT.bmp (24-bit),
// asks for a window smaller than any
// allowed and prints the client size it got, then closes it as the title bar's × does
// (WM_CLOSE) and prints the program's exit code.
#include "command_line_win32.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
struct Search {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK findVisible(HWND window, LPARAM argument)
{
    auto *search = reinterpret_cast<Search *>(argument);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    RECT frame{};
    // The program's own window: with a title bar and a size (Wine may show it a moment
    // before it has its size), not one of the short-lived popups a start can bring.
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (owner == search->processId && IsWindowVisible(window) && GetWindowTextLengthW(window) > 0
        && (style & WS_CAPTION) == WS_CAPTION && !(style & WS_CHILD)
        && !(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) && GetWindowRect(window, &frame)
        && frame.right > frame.left && frame.bottom > frame.top) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool saveScreen(const RECT &area, const wchar_t *path)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom-up, as BMP files are
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    const DWORD stride = DWORD((width * 3 + 3) & ~3);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + stride * DWORD(height);
    bool written = false;
    if (FILE *out = _wfopen(path, L"wb")) {
        written = std::fwrite(&file, sizeof file, 1, out) == 1
                  && std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1
                  && std::fwrite(bits, stride * DWORD(height), 1, out) == 1;
        std::fclose(out);
    }
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return copied && written;
}

// Copies the program's standard error to ours and sets `running` once the server runs.
struct ErrorReader {
    HANDLE pipe;
    HANDLE running;
};

DWORD WINAPI readErrors(void *argument)
{
    auto *reader = static_cast<ErrorReader *>(argument);
    std::string seen;
    char buffer[512];
    DWORD got = 0;
    while (ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        std::fwrite(buffer, 1, got, stderr);
        std::fflush(stderr);
        seen.append(buffer, got);
        if (seen.find("corvane: server_running") != std::string::npos)
            SetEvent(reader->running);
        if (seen.size() > 4096)
            seen.erase(0, seen.size() - 64);
    }
    return 0;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3)
        return 2;
    std::wstring command = corvane::test::afterArguments(GetCommandLineW(), 2);
    SetEnvironmentVariableW(L"CORVANE_TRACE_STARTUP", L"1");
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE errorRead = nullptr;
    HANDLE errorWrite = nullptr;
    if (!CreatePipe(&errorRead, &errorWrite, &inherited, 0)) {
        std::printf("probe: no pipe\n");
        return 3;
    }
    SetHandleInformation(errorRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = errorWrite;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::printf("probe: cannot start the program\n");
        return 3;
    }
    CloseHandle(errorWrite);
    ErrorReader reader{errorRead, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CreateThread(nullptr, 0, readErrors, &reader, 0, nullptr);
    Search search{child.dwProcessId, nullptr};
    for (int i = 0; i < 600 && !search.found; ++i) {
        if (WaitForSingleObject(child.hProcess, 50) == WAIT_OBJECT_0)
            break;
        EnumWindows(findVisible, reinterpret_cast<LPARAM>(&search));
    }
    if (!search.found) {
        std::printf("probe: no window\n");
        TerminateProcess(child.hProcess, 1);
        return 4;
    }
    HWND window = search.found;
    wchar_t title[256];
    GetWindowTextW(window, title, 256);
    std::printf("title: %s\n", utf8(title).c_str());
    wchar_t className[256];
    GetClassNameW(window, className, 256);
    std::printf("class: %s\n", utf8(className).c_str());
    // The server starts once the first frame is on screen; its codes are drawn after.
    const bool running = WaitForSingleObject(reader.running, 60000) == WAIT_OBJECT_0;
    std::printf("server: %s\n", running ? "running" : "not running");
    Sleep(1500); // its codes drawn, and the window uncloaked after the first frame
    // Under Wine the one seen first is now and then gone by then (a window of the same
    // title and class, ended as the start goes on): the one that is there now is looked at.
    Search again{child.dwProcessId, nullptr};
    EnumWindows(findVisible, reinterpret_cast<LPARAM>(&again));
    if (again.found && again.found != window) {
        std::printf("window: another one than the first seen\n");
        window = again.found;
    }
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT onScreen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    RECT frame{};
    GetWindowRect(window, &frame);
    std::printf("client: %ld %ld\n", client.right, client.bottom);
    std::printf("frame: %ld %ld\n", frame.right - frame.left, frame.bottom - frame.top);
    std::printf("shot: %s\n", saveScreen(onScreen, argv[1]) ? "saved" : "failed");

    SetWindowPos(window, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Sleep(500);
    RECT shrunk{};
    GetClientRect(window, &shrunk);
    RECT shrunkFrame{};
    GetWindowRect(window, &shrunkFrame);
    std::printf("smallest client: %ld %ld\n", shrunk.right, shrunk.bottom);
    std::printf("smallest frame: %ld %ld\n", shrunkFrame.right - shrunkFrame.left, shrunkFrame.bottom - shrunkFrame.top);
    std::fflush(stdout);

    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(child.hProcess, 20000) != WAIT_OBJECT_0) {
        std::printf("probe: still running after close\n");
        TerminateProcess(child.hProcess, 1);
        return 5;
    }
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    std::printf("exit: %lu\n", code);
    return 0;
}
