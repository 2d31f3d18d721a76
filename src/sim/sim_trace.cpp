#include "sim_trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace corvane::sim {

std::string toHex(const void *data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto *bytes = static_cast<const unsigned char *>(data);
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0f]);
    }
    return out;
}

std::int64_t steadyNowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

TraceLine::TraceLine(std::string_view call) : m_path(environment("CORVANE_SIM_TRACE"))
{
    if (!enabled())
        return;
    m_line = "{\"t_ns\":" + std::to_string(steadyNowNs()) + ",\"call\":\"";
    m_line.append(call);
    m_line.push_back('"');
}

TraceLine &TraceLine::number(std::string_view key, std::uint64_t value)
{
    if (!enabled())
        return *this;
    m_line.append(",\"").append(key).append("\":").append(std::to_string(value));
    return *this;
}

TraceLine &TraceLine::text(std::string_view key, std::string_view value)
{
    if (!enabled())
        return *this;
    m_line.append(",\"").append(key).append("\":\"").append(value).push_back('"');
    return *this;
}

TraceLine &TraceLine::texts(std::string_view key, const std::vector<std::string> &values)
{
    if (!enabled())
        return *this;
    m_line.append(",\"").append(key).append("\":[");
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_line.push_back(',');
        m_line.append("\"").append(values[i]).push_back('"');
    }
    m_line.push_back(']');
    return *this;
}

TraceLine &TraceLine::json(std::string_view key, std::string_view value)
{
    if (!enabled())
        return *this;
    m_line.append(",\"").append(key).append("\":").append(value);
    return *this;
}

void TraceLine::write() const
{
    if (!enabled())
        return;
    // Opened per line in append mode, so several processes can share one trace file.
    std::FILE *file = std::fopen(m_path.c_str(), "ab");
    if (!file)
        return;
    const std::string line = m_line + "}\n";
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

} // namespace corvane::sim
