#include "load_run.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace corvane::bench {

int measuredPhones = phones;

std::int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each message says who sent it: the sequence number in the left stick's X axis (15
// bits) and the phone plus the high bits in the right stick's X axis, so the report
// the stand-in bus records names its message. Each message also toggles the phone's
// own face button, so every message makes exactly one SendInput call.
std::string stateMessage(int phone, std::uint32_t seq)
{
    static const char *buttons[phones] = {"a", "b", "x", "y"};
    const int lx = int(seq & 0x7fff);
    const int rx = phone * 64 + int(seq >> 15);
    char text[160];
    std::snprintf(text, sizeof text, R"({"lx":%.9f,"ly":0,"rx":%.9f,"ry":0,"lt":0,"rt":0,"%s":%s})", lx / 32767.0,
                  rx / 32767.0, buttons[phone], (seq & 1) ? "true" : "false");
    return text;
}

// Runs the event loop for a while without the sleeps of QTest::qWait, which would
// throttle the phones.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void sendOne(Receiver &receiver, Run &run, int phone, int phase)
{
    const std::uint32_t seq = ++run.next[std::size_t(phone)];
    const std::string text = stateMessage(phone, seq);
    run.sent[{phone, seq}] = {nowNs(), phase};
    receiver.send(phone, text);
}

// Phase 0: 125 Hz per phone. Phase 1: flat out, keeping a bounded number of messages
// per phone that the receiver has not taken yet. Runs one slice of a phase and adds it
// to the phase's totals: the wall time counts the sending only, the CPU time also the
// short wait for the last messages, so that CPU share and rate are per second of load.
void runPhase(Receiver &receiver, Run &run, int phase, int sliceMs, std::uint32_t maxMessages, std::uint32_t window)
{
    PhaseResult &r = run.phases[std::size_t(phase)];
    const double cpu0 = receiver.cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    double sendingSeconds = 0;
    if (phase == 0) {
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(8);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            for (int p = 0; p < measuredPhones; ++p)
                sendOne(receiver, run, p, 0);
        });
        tick.start();
        runFor(sliceMs);
        tick.stop();
        sendingSeconds = double(wall.elapsed()) / 1000.0;
        runFor(100); // let the last ones arrive
    } else {
        const std::array<std::uint32_t, phones> start = run.next;
        std::array<std::uint32_t, phones> applied = run.next;
        QTimer pump;
        pump.setInterval(0);
        QObject::connect(&pump, &QTimer::timeout, [&] {
            receiver.poll(applied);
            for (int p = 0; p < measuredPhones; ++p)
                while (run.next[p] - applied[p] < window && run.next[p] - start[p] < maxMessages)
                    sendOne(receiver, run, p, 1);
        });
        pump.start();
        runFor(sliceMs);
        pump.stop();
        sendingSeconds = double(wall.elapsed()) / 1000.0;
        runFor(200);
    }
    r.wallSeconds += sendingSeconds;
    r.cpuSeconds += receiver.cpuSeconds() - cpu0;
}

} // namespace corvane::bench
