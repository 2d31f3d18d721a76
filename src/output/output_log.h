#pragma once
// Where the outputs' failure lines go: one line each, standard output unless a test or a
// tool hands its own sink.
#include <functional>
#include <string>

namespace corvane {

using LogSink = std::function<void(const std::string &line)>;

// One line on standard output, flushed at once.
void printLogLine(const std::string &line);

} // namespace corvane
