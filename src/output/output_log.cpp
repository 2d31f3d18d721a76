/*
 * Prints a line with C stdio, adding the newline fputs omits.
 */
#include "output_log.h"

#include <cstdio>

namespace corvane {

void printLogLine(const std::string &line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace corvane
