#pragma once
// One JSON object per call of a stand-in export, appended to the file named by
// CORVANE_SIM_TRACE (nothing is written when it is unset or empty).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(_WIN32)
#define CORVANE_SIM_EXPORT extern "C" __declspec(dllexport)
#else
#define CORVANE_SIM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace corvane::sim {

// Lower-case hex digits of the raw bytes, two per byte, in memory order.
std::string toHex(const void *data, std::size_t size);

// Monotonic clock in nanoseconds (std::chrono::steady_clock), comparable across
// processes on one machine.
std::int64_t steadyNowNs();

// The value of an environment variable, or an empty string.
std::string environment(const char *name);

// Builds nothing unless CORVANE_SIM_TRACE names a file, so an untraced call stays cheap.
class TraceLine {
public:
    explicit TraceLine(std::string_view call); // takes t_ns now
    bool enabled() const { return !m_path.empty(); }
    TraceLine &number(std::string_view key, std::uint64_t value);
    TraceLine &text(std::string_view key, std::string_view value); // value must not need escaping
    TraceLine &texts(std::string_view key, const std::vector<std::string> &values);
    TraceLine &json(std::string_view key, std::string_view value); // value is JSON text as it stands
    void write() const;

private:
    std::string m_path;
    std::string m_line;
};

} // namespace corvane::sim
