// Any bytes a client sends after its handshake must frame into events or end in one
// error: no crash, no undefined behaviour, nothing buffered beyond the limits. And the
// events must not depend on how the bytes were cut into reads.
#include "ws_frames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Small limits, so that the fuzzer reaches them.
constexpr corvane::ws::FrameLimits limits{512, 4};

bool same(const std::vector<corvane::ws::FrameEvent> &a, const std::vector<corvane::ws::FrameEvent> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].payload != b[i].payload || a[i].closeCode != b[i].closeCode)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the length of the reads; the rest is what the client sent.
    const std::size_t step = std::size_t(data[0] % 17) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data) + 1, size - 1);

    using namespace corvane::ws;
    std::vector<FrameEvent> whole;
    FrameParser(limits).feed(bytes, whole);

    FrameParser parser(limits);
    std::vector<FrameEvent> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        parser.feed(bytes.substr(at, step), pieces);
    if (!same(whole, pieces))
        std::abort();

    for (const FrameEvent &event : whole) {
        if (event.payload.size() > limits.maxMessageBytes)
            std::abort();
        if (event.kind == FrameEvent::Kind::text && !isValidUtf8(event.payload))
            std::abort();
        // An error or a close is the last thing said.
        if ((event.kind == FrameEvent::Kind::error || event.kind == FrameEvent::Kind::close) && &event != &whole.back())
            std::abort();
    }
    return 0;
}
