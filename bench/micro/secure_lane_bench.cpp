// What the secure lane's check at start costs: one TLS handshake served with this PC's
// certificate to a client of the server's own, over loopback (SecureLane::tryServing).
#include "secure_lane.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include <benchmark/benchmark.h>

using namespace corvane;

namespace {

void BM_TryServingAtStart(benchmark::State &bench)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    SecureLane lane(QString(), {}); // for this run only
    if (!lane.prepare({QStringLiteral("192.168.1.20")})) {
        bench.SkipWithError(lane.error().toUtf8().constData());
        return;
    }
    for (auto _ : bench)
        if (!QCoro::waitFor(lane.tryServing(std::chrono::seconds(3)))) {
            bench.SkipWithError(lane.error().toUtf8().constData());
            return;
        }
}
BENCHMARK(BM_TryServingAtStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
