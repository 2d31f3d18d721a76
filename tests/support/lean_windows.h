#pragma once
// <windows.h> on the Windows build, without its min/max macros and its rarely used parts,
// for the test helpers that ask Windows something; nothing on other systems.
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif
