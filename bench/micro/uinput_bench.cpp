// The Linux output path: one state to a virtual pad (values, only the changes, one
// write) and one keyboard sync step, against the stand-in of /dev/uinput with its trace
// off, so the figures are the program's own cost. Run: build/dev/bench/uinput_bench
#include "key_catalogue.h"
#include "keyboard_service.h"
#include "sim_uinput.h"
#include "outputs_uinput.h"
#include "vigem_service.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

using namespace corvane;

namespace {

// A stick that moves every time: one or two axis events and SYN_REPORT per state.
void BM_UinputPadUpdate(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    VigemService pads(makeUinputPads(sim::simulatedUinput()), [](const std::string &) {});
    pads.initialize();
    auto pad = pads.addPad();
    CorvaneState state;
    double phase = 0.0;
    for (auto _ : bench) {
        phase = phase > 0.99 ? -1.0 : phase + 0.001;
        state.lx = phase;
        pads.update(pad, state);
    }
}
BENCHMARK(BM_UinputPadUpdate);

// The same state again: nothing changed, nothing written.
void BM_UinputPadUnchanged(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    VigemService pads(makeUinputPads(sim::simulatedUinput()), [](const std::string &) {});
    pads.initialize();
    auto pad = pads.addPad();
    CorvaneState state;
    state.a = true;
    state.lx = 0.5;
    pads.update(pad, state);
    for (auto _ : bench)
        pads.update(pad, state);
}
BENCHMARK(BM_UinputPadUnchanged);

// {W, A} <-> {D}: three key events and SYN_REPORT in one write.
void BM_UinputKeyboardSyncStep(benchmark::State &bench)
{
    qunsetenv("CORVANE_SIM_TRACE");
    KeyboardService keyboard(makeUinputKeyboard(sim::simulatedUinput(), {}));
    keyboard.initialize();
    const std::vector<const KeyDef *> wa{keysById("w"), keysById("a")};
    const std::vector<const KeyDef *> d{keysById("d")};
    bool flip = false;
    for (auto _ : bench) {
        keyboard.sync(flip ? wa : d);
        flip = !flip;
    }
}
BENCHMARK(BM_UinputKeyboardSyncStep);

} // namespace
