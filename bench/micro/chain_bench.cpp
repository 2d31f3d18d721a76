// What checking a browser phone's chain link costs the server (phone_proof.h): a
// remembered phone's link within the window, and a stranger's link against its anchor
// (the whole chain at worst), once when the owner allows it or its pairing proof holds.
#include "phone_proof.h"

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

void BM_LinkWithinTheWindow(benchmark::State &bench)
{
    const QByteArray seed = deviceSecret("AbCdEfGhIjKlMnOpQrStU_");
    const int below = int(bench.range(0));
    const QByteArray tip = chainAnchor(seed);
    const QByteArray link = chainLink(seed, chainLength - below);
    for (auto _ : bench)
        benchmark::DoNotOptimize(chainSteps(link, tip, chainWindow));
}
BENCHMARK(BM_LinkWithinTheWindow)->Arg(1)->Arg(chainWindow);

void BM_StrangersLinkAgainstItsAnchor(benchmark::State &bench)
{
    const QByteArray seed = deviceSecret("AbCdEfGhIjKlMnOpQrStU_");
    const QByteArray anchor = chainAnchor(seed);
    for (auto _ : bench)
        benchmark::DoNotOptimize(chainSteps(seed, anchor, chainLength));
}
BENCHMARK(BM_StrangersLinkAgainstItsAnchor)->Unit(benchmark::kMicrosecond);

} // namespace
