// Stand-in for user32's SendInput: records the raw INPUT records it is handed (one
// JSON line per call to CORVANE_SIM_TRACE) and reports them all as inserted.
#include "input_records.h"
#include "sim_trace.h"

#include <type_traits>

using corvane::win32::InputRecord;

CORVANE_SIM_EXPORT std::uint32_t CORVANE_WINAPI SendInput(std::uint32_t count, InputRecord *inputs,
                                                          std::int32_t size)
{
    corvane::sim::TraceLine line("SendInput");
    if (!line.enabled())
        return count;
    std::vector<std::string> records;
    if (inputs && size > 0) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(inputs);
        records.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            records.push_back(corvane::sim::toHex(bytes + std::size_t(i) * std::size_t(size), std::size_t(size)));
    }
    line.number("size", static_cast<std::uint64_t>(size < 0 ? 0 : size))
        .texts("records", records)
        .write();
    return count;
}

static_assert(std::is_same_v<decltype(&SendInput), corvane::win32::user32_export::SendInput::Fn>);
