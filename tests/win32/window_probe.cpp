// Starts the window program under Wine and looks at it as Windows tools would:
//   corvane_window_probe.exe SHOT.bmp PROGRAM ARGS…
// waits for the program's visible top-level window, prints its title, takes its first
// frame from the screen into SHOT.bmp (24-bit), asks for a window smaller than any
// allowed and prints the client size it got, then closes it as the title bar's × does
// (WM_CLOSE) and prints the program's exit code.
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
    if (owner == search->processId && IsWindowVisible(window) && GetWindowTextLengthW(window) > 0) {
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

const wchar_t *afterArguments(const wchar_t *line, int count)
{
    for (int i = 0; i < count; ++i) {
        if (*line == L'"') {
            ++line;
            while (*line && *line != L'"')
                ++line;
            if (*line)
                ++line;
        } else {
            while (*line && *line != L' ' && *line != L'\t')
                ++line;
        }
        while (*line == L' ' || *line == L'\t')
            ++line;
    }
    return line;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc < 3)
        return 2;
    std::wstring command = afterArguments(GetCommandLineW(), 2);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child)) {
        std::printf("probe: cannot start the program\n");
        return 3;
    }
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
    const HWND window = search.found;
    wchar_t title[256];
    GetWindowTextW(window, title, 256);
    std::printf("title: %s\n", utf8(title).c_str());
    Sleep(2500); // the first frame, and the window uncloaked after it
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
