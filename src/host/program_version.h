#pragma once
// The program's version, from the project's version in CMakeLists.txt: 1.2.0.5 is
// written 1.2.0+5 (release 1.2.0, build 5), as the Windows version block does.
namespace corvane::host {

const char *programVersion();

} // namespace corvane::host
