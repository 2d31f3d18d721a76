// Keeps a Wine prefix's server and system processes running for the length of a test
// run (tests/win32/wine_prefix.sh starts it with its output on /dev/null, and ends it).
// Without it the first test to start Wine starts them, they inherit that test's output
// pipes, and CTest waits on those pipes for the test's whole time limit.
#include <windows.h>

int main()
{
    Sleep(2 * 60 * 60 * 1000); // never longer than two hours
    return 0;
}
