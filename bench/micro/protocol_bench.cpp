// Cost of decoding what a phone sends, and of working out which keys a state holds.
#include "corvane_state.h"
#include "key_mapping_service.h"
#include "wire_messages.h"

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QTemporaryDir>

using namespace corvane;

static void BM_DecodeFullState(benchmark::State &bench)
{
    CorvaneState s;
    s.lx = 0.73;
    s.ly = -0.41;
    s.rt = 0.5;
    s.a = s.lb = s.dr = true;
    const std::string text = s.toJson(); // all 21 keys, as a phone sends them
    for (auto _ : bench) {
        auto message = decodePhoneMessage(text);
        benchmark::DoNotOptimize(message);
    }
    bench.SetBytesProcessed(static_cast<int64_t>(bench.iterations() * text.size()));
}
BENCHMARK(BM_DecodeFullState);

static void BM_DecodeMouse(benchmark::State &bench)
{
    const std::string text = MouseDelta{3.5, -2.0, true, {}, {}}.toJson();
    for (auto _ : bench) {
        auto message = decodePhoneMessage(text);
        benchmark::DoNotOptimize(message);
    }
}
BENCHMARK(BM_DecodeMouse);

// A player's state through the dispatch to its handler, as the server reads every frame:
// against BM_DecodeFullState, what the dispatch adds.
static void BM_DispatchFullState(benchmark::State &bench)
{
    CorvaneState s; // as in BM_DecodeFullState
    s.lx = 0.73;
    s.ly = -0.41;
    s.rt = 0.5;
    s.a = s.lb = s.dr = true;
    const std::string text = s.toJson();
    double sum = 0;
    for (auto _ : bench) {
        dispatchPhoneFrame<PhoneStage::playing>(
            text, PhoneHandlers{[&](const CorvaneState &state) { sum += state.lx; }, [&](const MouseDelta &) {}});
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DispatchFullState);

// A page's hello at admission (read once it is known to be one).
static void BM_DispatchHello(benchmark::State &bench)
{
    const std::string digest(64, 'a');
    const std::string text = helloMessage({digest, digest, digest, digest, {}, digest});
    std::size_t seen = 0;
    for (auto _ : bench) {
        dispatchPhoneFrame<PhoneStage::admission>(
            text, PhoneHandlers{[&](const Hello &hello) { seen += hello.pair.size(); }, [&](const FirstFrame &) {}});
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_DispatchHello);

static void BM_KeysForDefaultBindings(benchmark::State &bench)
{
    QTemporaryDir dir;
    KeyMappingService service([&] { return std::make_unique<QSettings>(dir.filePath("b.ini"), QSettings::IniFormat); });
    CorvaneState s; // W + D + Space + the d-pad up: four of the 17 bindings active
    s.ly = -0.9;
    s.lx = 0.8;
    s.a = true;
    s.du = true;
    for (auto _ : bench) {
        auto keys = service.keysFor(s);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_KeysForDefaultBindings);
