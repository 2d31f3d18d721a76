#pragma once
// A Windows command line read the way the C runtime splits it, for the small launchers
// that hand the rest of their own line on to the program they start.
#include <cwchar>

namespace corvane::test {

// The command line after its first `count` arguments, exactly as it was given (quotes and
// all), so that the program started with it sees the same arguments.
inline const wchar_t *afterArguments(const wchar_t *line, int count)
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

} // namespace corvane::test
