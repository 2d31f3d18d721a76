// Output path: building a controller report, and one keyboard sync step into the
// recording SendInput stand-in (src/sim), loaded through the service's real code.
#include "corvane_sim_paths.h"
#include "key_catalogue.h"
#include "keyboard_service.h"
#include "vigem_service.h"
#include "xusb_report.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QtGlobal>

using namespace corvane;

namespace {

void BM_XusbReportFromState(benchmark::State &bench)
{
    CorvaneState state;
    state.a = true;
    state.lb = true;
    state.rt = 0.75;
    double phase = 0.0;
    for (auto _ : bench) {
        phase = phase > 0.99 ? -1.0 : phase + 0.001;
        state.lx = phase;
        state.ry = -phase;
        XusbReport report = xusbReportFrom(state);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_XusbReportFromState);

// One sync step that changes the held set ({W, A} <-> {D}: two releases and a press,
// or one release and two presses), sent in one SendInput call.
void keyboardSyncSteps(benchmark::State &bench)
{
    KeyboardService keyboard(QString::fromUtf8(sim::inputLibraryPath));
    if (!keyboard.initialize()) {
        bench.SkipWithError("stand-in SendInput not found");
        return;
    }
    const std::vector<const KeyDef *> wa{keysById("w"), keysById("a")};
    const std::vector<const KeyDef *> d{keysById("d")};
    bool flip = false;
    for (auto _ : bench) {
        keyboard.sync(flip ? wa : d);
        flip = !flip;
    }
}

void BM_KeyboardSyncStep(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    keyboardSyncSteps(bench);
}
BENCHMARK(BM_KeyboardSyncStep);

// The same with the stand-in writing its JSON trace line for every call.
void BM_KeyboardSyncStepTraced(benchmark::State &bench)
{
    const QString trace = QDir::temp().filePath(QStringLiteral("corvane_bench_trace.jsonl"));
    qputenv("CORVANE_SIM_TRACE", trace.toUtf8());
    keyboardSyncSteps(bench);
    qunsetenv("CORVANE_SIM_TRACE");
    QFile::remove(trace);
}
BENCHMARK(BM_KeyboardSyncStepTraced);

// A sync with nothing to change: no call at all.
void BM_KeyboardSyncUnchanged(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    KeyboardService keyboard(QString::fromUtf8(sim::inputLibraryPath));
    keyboard.initialize();
    const std::vector<const KeyDef *> wa{keysById("w"), keysById("a")};
    keyboard.sync(wa);
    for (auto _ : bench)
        keyboard.sync(wa);
}
BENCHMARK(BM_KeyboardSyncUnchanged);

// One state to a virtual controller of the simulated bus (report built and passed by value).
void BM_VigemUpdate(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    VigemService vigem(QString::fromUtf8(sim::vigemLibraryPath), [](const std::string &) {});
    if (!vigem.initialize()) {
        bench.SkipWithError("stand-in bus not found");
        return;
    }
    auto pad = vigem.addPad();
    CorvaneState state;
    double phase = 0.0;
    for (auto _ : bench) {
        phase = phase > 0.99 ? -1.0 : phase + 0.001;
        state.lx = phase;
        vigem.update(pad, state);
    }
}
BENCHMARK(BM_VigemUpdate);

} // namespace
