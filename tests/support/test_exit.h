#pragma once
// How a test program ends once GoogleTest has printed its results. Under Wine a process
// now and then hangs in its exit (in the libraries' detach, after main has returned), in
// test programs without Qt as well; the results are out by then, so the Windows build
// ends the process at once with their code.
#include "lean_windows.h"

#include <cstdio>

namespace corvane::test {

inline int endTests(int result)
{
#ifdef _WIN32
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
#endif
    return result;
}

} // namespace corvane::test
