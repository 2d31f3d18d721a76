#pragma once
// Calling conventions of the Windows exports we bind at run time. On 64-bit Windows
// there is only one convention and these expand to nothing that matters; elsewhere
// (the stand-in libraries on Linux) they are empty.
#if defined(_WIN32) && !defined(_WIN64)
#define CORVANE_CDECL __cdecl
#define CORVANE_WINAPI __stdcall
#else
#define CORVANE_CDECL
#define CORVANE_WINAPI
#endif
