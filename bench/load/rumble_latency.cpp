// From a game's rumble to the phone's message: the connection server with the stand-in
// devices and a phone on loopback, in one process. The game's side is the stand-ins' own:
// on Linux a play of an uploaded effect on the uinput pad (CORVANE_SIMULATE=uinput's
// stand-in), on Windows' path the X360 notification of the stand-in bus (fired from a
// thread of the bus, as ViGEmClient does). Each rumble waits until the previous one was
// told and the phone's 10 ms interval is over, so every sample is one message's way.
// Prints the median, the 99th percentile and the worst, in microseconds.
//
// Run: build/dev/bench/corvane_rumble_latency [samples]
#include "corvane_sim_paths.h"
#include "key_mapping_service.h"
#include "sim_uinput.h"
#include "sim_vigem_hooks.h"
#include "ws_server.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <QWebSocket>
#include <QCoro/QCoroTask>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace corvane;
using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
    double median = 0;
    double p99 = 0;
    double worst = 0;
};

Figures figuresOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double share) { return samples[std::min(samples.size() - 1, std::size_t(share * samples.size()))]; };
    return {at(0.5), at(0.99), samples.back()};
}

// One server and one phone; `play(n)` makes the game rumble its n-th strength.
std::vector<double> measure(OutputChoice libraries, int samples,
                            const std::function<std::function<void(int)>(WsServer &)> &game)
{
    QTemporaryDir dir;
    KeyMappingService keys([&] { return std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat); });
    QUdpSocket beacon;
    beacon.bind(QHostAddress::LocalHost, 0);
    WsServer::Options options;
    options.port = 0;
    options.beaconHost = QHostAddress::LocalHost;
    options.beaconPort = beacon.localPort();
    options.systemDir = dir.path();
    options.programDir = dir.path();
    options.libraries = std::move(libraries);
    WsServer server(keys, options);
    QCoro::waitFor(server.start());
    if (!server.running()) {
        std::fprintf(stderr, "the server did not start: %s\n", server.setup().startError().toUtf8().constData());
        return {};
    }

    QWebSocket phone;
    Clock::time_point heardAt;
    int heard = 0;
    QEventLoop waiting; // runs until the phone hears: no polling in between
    QObject::connect(&phone, &QWebSocket::textMessageReceived, [&](const QString &text) {
        if (text.startsWith(QLatin1String(R"({"type":"rumble")"))) {
            heardAt = Clock::now();
            ++heard;
            waiting.quit();
        }
    });
    phone.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.setup().port())));
    if (!QTest::qWaitFor([&] { return !server.players().list().empty(); }, 5000)) {
        std::fprintf(stderr, "the phone did not join\n");
        return {};
    }
    const std::function<void(int)> play = game(server);

    QTimer limit; // a message that never comes
    limit.setSingleShot(true);
    limit.setInterval(2000);
    QObject::connect(&limit, &QTimer::timeout, &waiting, &QEventLoop::quit);
    std::vector<double> micros;
    for (int i = 0; i < samples; ++i) {
        QTest::qWait(12); // past the phone's 10 ms interval
        const int before = heard;
        const Clock::time_point playedAt = Clock::now();
        play(i);
        limit.start();
        if (heard == before)
            waiting.exec();
        limit.stop();
        if (heard == before) {
            std::fprintf(stderr, "sample %d: no message\n", i);
            continue;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(heardAt - playedAt).count());
    }
    phone.close();
    QCoro::waitFor(server.stop());
    return micros;
}

void report(const char *path, const std::vector<double> &micros)
{
    if (micros.empty())
        return;
    const Figures f = figuresOf(micros);
    std::printf("%-44s p50 %7.0f µs   p99 %7.0f µs   max %7.0f µs   (%zu samples)\n", path, f.median, f.p99, f.worst,
                micros.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qunsetenv("CORVANE_SIM_TRACE");
    const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;

    // Linux: the game plays an uploaded effect on the pad's event node.
    OutputChoice uinput;
    uinput.uinput = OutputChoice::Uinput::simulated;
    report("uinput: game's play -> phone's message", measure(uinput, samples, [](WsServer &) {
        std::vector<int> ids;
        int device = 0;
        for (int strength : {0x4000, 0xc000}) {
            ff_effect effect{};
            effect.type = FF_RUMBLE;
            effect.id = -1;
            effect.u.rumble.strong_magnitude = static_cast<std::uint16_t>(strength);
            // The phone's pad is the one device with force feedback (the keyboard and the
            // mouse have none, and the stand-in knows no game for them).
            int request = -ENODEV;
            for (int d = device ? device : 1; request == -ENODEV && d < 16; ++d)
                if ((request = sim::gameUpload(d, effect)) >= 0)
                    device = d;
            if (!QTest::qWaitFor([&] { return sim::gameAnswer(request).has_value(); }, 5000))
                std::fprintf(stderr, "the upload was not answered\n");
            ids.push_back(sim::gameEffectId(request).value_or(0));
        }
        // Alternating between two effects, so that the strength changes every time.
        return [device, ids](int i) {
            sim::gamePlay(device, ids[std::size_t(i % 2)], 1);
            sim::gamePlay(device, ids[std::size_t((i + 1) % 2)], 0);
        };
    }));

    // Windows' path: the bus's X360 notification, from a thread of the bus.
    OutputChoice vigem;
    vigem.vigemClient = QString::fromUtf8(sim::vigemLibraryPath);
    vigem.user32 = QString::fromUtf8(sim::inputLibraryPath);
    static QLibrary bus(QString::fromUtf8(sim::vigemLibraryPath));
    const auto fire = reinterpret_cast<sim::FireX360Notification::Fn>(bus.resolve(sim::FireX360Notification::name));
    if (!fire) {
        std::fprintf(stderr, "the stand-in bus has no notification hook\n");
        return 1;
    }
    report("ViGEm: bus notification -> phone's message", measure(vigem, samples, [fire](WsServer &) {
        // The phone's pad is the only target plugged in; the bus numbers targets from 1
        // in this process, and the uinput run made none.
        return [fire](int i) { fire(1, static_cast<std::uint8_t>(i % 2 ? 200 : 100), 0, 0); };
    }));
    return 0;
}
