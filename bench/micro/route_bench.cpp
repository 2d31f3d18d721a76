// The whole in-process cost of one phone message, as the connection server routes it:
// the masked client frame as read from the socket through the WebSocket framing (unmask,
// UTF-8 check), JSON decode, the controller report to the simulated bus, the keys to hold
// and the one SendInput call for the key that changed. The stand-ins are loaded through the
// services' real code. Run: build/dev/bench/route_bench
#include "corvane_sim_paths.h"
#include "corvane_state.h"
#include "key_mapping_service.h"
#include "keyboard_service.h"
#include "vigem_service.h"
#include "ws_frames.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace corvane;

namespace {

// The load tool's message: a moving left stick and the face button A toggled, so every
// message changes the report and exactly one key (A is bound to Space by default).
// It comes as a phone's WebSocket puts it on the wire: one final text frame, masked.
std::string phoneFrame(std::uint32_t seq)
{
    char text[160];
    const int length = std::snprintf(text, sizeof text, R"({"lx":%.9f,"ly":0,"rx":0.25,"ry":0,"lt":0,"rt":0,"a":%s})",
                                     double(seq & 0x7fff) / 32767.0, (seq & 1) ? "true" : "false");
    const char mask[4] = {char(seq), char(seq >> 8), 0x5a, char(0xa5)};
    std::string frame{char(0x81), char(0x80 | length)};
    frame.append(mask, 4);
    for (int i = 0; i < length; ++i)
        frame.push_back(char(text[i] ^ mask[i & 3]));
    return frame;
}

void routeMessages(benchmark::State &bench)
{
    QTemporaryDir dir;
    KeyMappingService keyMapping(
        [&] { return std::make_unique<QSettings>(dir.filePath(QStringLiteral("b.ini")), QSettings::IniFormat); });
    VigemService vigem(QString::fromUtf8(sim::vigemLibraryPath), [](const std::string &) {});
    KeyboardService keyboard(QString::fromUtf8(sim::inputLibraryPath));
    if (!vigem.initialize() || !keyboard.initialize()) {
        bench.SkipWithError("stand-in libraries not found");
        return;
    }
    const auto pad = vigem.addPad();
    // Frames made beforehand: building them is the phone's work, not ours.
    std::vector<std::string> frames;
    for (std::uint32_t i = 0; i < 1024; ++i)
        frames.push_back(phoneFrame(i));
    ws::FrameParser parser;
    std::vector<ws::FrameEvent> events;
    std::size_t i = 0;
    for (auto _ : bench) {
        events.clear();
        parser.feed(frames[i++ & 1023], events);
        for (const ws::FrameEvent &event : events) {
            const PhoneMessage message = decodePhoneMessage(event.payload);
            if (const auto *state = std::get_if<CorvaneState>(&message)) {
                vigem.update(pad, *state);
                keyboard.sync(keyMapping.keysFor(*state));
            }
        }
    }
    bench.SetItemsProcessed(std::int64_t(bench.iterations()));
}

void BM_RouteMessage(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    routeMessages(bench);
}
BENCHMARK(BM_RouteMessage);

// The same with both stand-ins writing their trace lines (two per message), as in
// the load tool's runs.
// On a memory file system when there is one, as the load tool puts it.
QString tracePath()
{
    const QDir shm(QStringLiteral("/dev/shm"));
    return (shm.exists() ? shm : QDir::temp()).filePath(QStringLiteral("corvane_route_bench_trace.jsonl"));
}

void BM_RouteMessageTraced(benchmark::State &bench)
{
    const QString trace = tracePath();
    QFile::remove(trace);
    qputenv("CORVANE_SIM_TRACE", trace.toUtf8());
    routeMessages(bench);
    qunsetenv("CORVANE_SIM_TRACE");
    QFile::remove(trace);
}
BENCHMARK(BM_RouteMessageTraced);

// What the two trace lines of a message cost at the least: two appends of lines of the
// stand-ins' length, made beforehand, to the same kind of file. The traced route minus
// the route minus this is what building the lines costs the stand-ins.
void BM_TwoTraceAppends(benchmark::State &bench)
{
    const std::string path = tracePath().toStdString();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        bench.SkipWithError("trace file cannot be opened");
        return;
    }
    const std::string pad = std::string(137, 'p') + '\n', input = std::string(147, 'i') + '\n';
    for (auto _ : bench) {
        benchmark::DoNotOptimize(::write(fd, pad.data(), pad.size()));
        benchmark::DoNotOptimize(::write(fd, input.data(), input.size()));
    }
    ::close(fd);
    ::unlink(path.c_str());
    bench.SetItemsProcessed(std::int64_t(bench.iterations()));
}
BENCHMARK(BM_TwoTraceAppends);

} // namespace
