#include "sim_trace.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace corvane::sim {

namespace {

// The trace file, opened once and kept open for appending. Every line goes out in one
// write to a file opened for appending only, so the lines of several processes (the
// program's two stand-ins, a test) interleave whole. Reopened when CORVANE_SIM_TRACE
// names another file. A trace may be emptied while it is open (truncating keeps the
// appends going); deleting it and expecting a new file under the same name does not
// work, so readers start a new trace under a new name.
class AppendFile {
public:
    ~AppendFile() { _close(); }

    void append(const std::string &path, const std::string &line)
    {
        const std::lock_guard lock(m_mutex);
        if (path != m_path || !_isOpen()) { // a failed open is tried again
            _close();
            m_path = path;
            _open();
        }
        _write(line);
    }

private:
#if defined(_WIN32)
    // FILE_APPEND_DATA without FILE_WRITE_DATA: the system puts each write at the end.
    void _open()
    {
        m_handle = CreateFileA(m_path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    bool _isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    void _write(const std::string &line)
    {
        DWORD written = 0;
        if (m_handle != INVALID_HANDLE_VALUE)
            WriteFile(m_handle, line.data(), DWORD(line.size()), &written, nullptr);
    }
    void _close()
    {
        if (m_handle != INVALID_HANDLE_VALUE)
            CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
    }
    HANDLE m_handle = INVALID_HANDLE_VALUE;
#else
    void _open() { m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644); }
    bool _isOpen() const { return m_fd >= 0; }
    void _write(const std::string &line)
    {
        // A line that cannot be written is lost; the stand-in's call itself goes on.
        if (m_fd >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(m_fd, line.data(), line.size());
        }
    }
    void _close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
#endif
    std::mutex m_mutex;
    std::string m_path;
};

AppendFile &traceFile()
{
    static AppendFile file;
    return file;
}

} // namespace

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
    traceFile().append(m_path, m_line + "}\n");
}

} // namespace corvane::sim
