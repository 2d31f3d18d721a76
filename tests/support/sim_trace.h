#pragma once
// Reads the trace of the stand-in libraries (src/sim): one JSON object per call,
// appended to the file named by CORVANE_SIM_TRACE.
//
//   corvane::test::SimTrace trace;          // points CORVANE_SIM_TRACE at a temp file
//   … run code that calls the stand-ins …
//   for (const auto &call : trace.calls("SendInput"))
//       auto bytes = corvane::test::hexBytes(call["records"][0].get<std::string>());
//
// The stand-ins' paths in the build come from "corvane_sim_paths.h" (link the
// target corvane_sim_paths).
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::test {

// The bytes of a string of hex digits ("0a1b…"). Throws on an odd length or a bad digit.
inline std::vector<std::uint8_t> hexBytes(std::string_view hex)
{
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("not a hex digit");
    };
    if (hex.size() % 2 != 0)
        throw std::invalid_argument("odd number of hex digits");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(digit(hex[i]) * 16 + digit(hex[i + 1])));
    return bytes;
}

// Every line of a trace file, parsed; an absent file is an empty trace.
inline std::vector<nlohmann::json> readSimTrace(const std::string &path)
{
    std::vector<nlohmann::json> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The lines of one call name ("SendInput", "vigem_target_x360_update", …), in order.
inline std::vector<nlohmann::json> simCalls(const std::string &path, std::string_view call)
{
    std::vector<nlohmann::json> matching;
    for (auto &line : readSimTrace(path))
        if (line.value("call", std::string()) == call)
            matching.push_back(std::move(line));
    return matching;
}

// Sets CORVANE_SIM_TRACE to a fresh file for its lifetime and restores the previous
// value afterwards.
class SimTrace {
public:
    SimTrace()
        : m_path(m_dir.filePath(QStringLiteral("trace.jsonl")).toStdString()),
          m_hadPrevious(qEnvironmentVariableIsSet("CORVANE_SIM_TRACE")),
          m_previous(qgetenv("CORVANE_SIM_TRACE"))
    {
        qputenv("CORVANE_SIM_TRACE", QByteArray::fromStdString(m_path));
    }
    ~SimTrace()
    {
        if (m_hadPrevious)
            qputenv("CORVANE_SIM_TRACE", m_previous);
        else
            qunsetenv("CORVANE_SIM_TRACE");
    }
    SimTrace(const SimTrace &) = delete;
    SimTrace &operator=(const SimTrace &) = delete;

    const std::string &path() const { return m_path; }
    std::vector<nlohmann::json> lines() const { return readSimTrace(m_path); }
    std::vector<nlohmann::json> calls(std::string_view call) const { return simCalls(m_path, call); }
    // Names of all calls so far, in order.
    std::vector<std::string> callNames() const
    {
        std::vector<std::string> names;
        for (const auto &line : lines())
            names.push_back(line.value("call", std::string()));
        return names;
    }
    // The records of every SendInput call, decoded: one vector of records per call.
    std::vector<std::vector<std::vector<std::uint8_t>>> sendInputRecords() const
    {
        std::vector<std::vector<std::vector<std::uint8_t>>> out;
        for (const auto &call : calls("SendInput")) {
            auto &records = out.emplace_back();
            for (const auto &hex : call.at("records"))
                records.push_back(hexBytes(hex.get<std::string>()));
        }
        return out;
    }
    // The report bytes of every vigem_target_x360_update call, in order.
    std::vector<std::vector<std::uint8_t>> reports() const
    {
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto &call : calls("vigem_target_x360_update"))
            out.push_back(hexBytes(call.at("report").get<std::string>()));
        return out;
    }
    // The event batches written to uinput devices ([type, code, value] each, SYN_REPORT
    // included), in order; only those of one device when device is not 0.
    std::vector<std::vector<std::array<int, 3>>> uinputBatches(int device = 0) const
    {
        std::vector<std::vector<std::array<int, 3>>> out;
        for (const auto &call : calls("uinput_write"))
            if (device == 0 || call.at("device").get<int>() == device)
                out.push_back(call.at("events").get<std::vector<std::array<int, 3>>>());
        return out;
    }
    // The creation lines of the uinput devices with this name, in order.
    std::vector<nlohmann::json> uinputDevices(std::string_view name) const
    {
        std::vector<nlohmann::json> out;
        for (auto &call : calls("uinput_create"))
            if (call.at("name").get<std::string>() == name)
                out.push_back(std::move(call));
        return out;
    }
    // How many user-index lookups the stand-in bus answered with a slot.
    std::size_t slotsAnswered() const
    {
        std::size_t n = 0;
        for (const auto &call : calls("vigem_target_x360_get_user_index"))
            n += call.contains("index");
        return n;
    }
    // Forgets everything recorded so far.
    void clear() const { std::ofstream(m_path, std::ios::trunc); }

private:
    QTemporaryDir m_dir;
    std::string m_path;
    bool m_hadPrevious;
    QByteArray m_previous;
};

// Sets (or, with an empty value, unsets) one environment variable for its lifetime,
// e.g. the stand-ins' knobs CORVANE_SIM_DRIVER or CORVANE_SIM_SLOT_ORDER.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_hadPrevious(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_hadPrevious)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    bool m_hadPrevious;
    QByteArray m_previous;
};

} // namespace corvane::test
