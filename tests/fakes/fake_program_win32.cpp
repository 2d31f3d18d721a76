// The Windows build of the stand-in programs (netsh.exe, WindowsPowerShell/v1.0/
// powershell.exe): the same behaviour as the scripts beside this file, by the name it is
// started under. Appends its arguments (separated by the unit separator) to calls.log in
// the system folder and answers as the files there say (README.md).
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {
std::string utf8(const std::wstring &text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

bool read(const std::wstring &path, std::string &content)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    content = all.str();
    return true;
}

bool exists(const std::wstring &path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

int exitCode(const std::wstring &path)
{
    std::string text;
    return read(path, text) ? std::atoi(text.c_str()) : 0;
}
} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    folder.resize(folder.find_last_of(L"\\/"));
    std::wstring name(self + folder.size() + 1);
    name.resize(name.size() - 4); // .exe
    for (wchar_t &c : name)
        c = wchar_t(towlower(c));
    const bool powershell = name == L"powershell";
    std::wstring dir = folder;
    if (powershell) // WindowsPowerShell\v1.0\ below the system folder
        for (int up = 0; up < 2; ++up)
            dir.resize(dir.find_last_of(L"\\/"));

    std::string line = utf8(name);
    for (int i = 1; i < argc; ++i)
        line += '\x1f' + utf8(argv[i]);
    std::ofstream((dir + L"\\calls.log").c_str(), std::ios::app | std::ios::binary) << line << '\n';

    if (powershell) {
        std::string delay;
        if (read(dir + L"\\powershell.delay", delay))
            Sleep(DWORD(std::atof(delay.c_str()) * 1000));
        while (exists(dir + L"\\powershell.hold"))
            Sleep(50);
        return exitCode(dir + L"\\powershell.exit");
    }
    const std::wstring verb = argc > 3 ? argv[3] : L"";
    std::string out;
    if (read(dir + L"\\" + name + L"-" + verb + L".out", out)) {
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return exitCode(dir + L"\\" + name + L"-" + verb + L".exit");
}
