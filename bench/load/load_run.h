#pragma once
// The load tool's measuring: the phones' messages, the receivers they go to, and the
// two phases each receiver takes turns in (125 Hz per phone, then flat out).
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corvane::bench {

constexpr int phones = 4;
// The phones that send states and are measured: three while an abuser takes the fourth slot.
extern int measuredPhones;

// The steady clock, as the stand-ins' trace stamps it.
std::int64_t nowNs();

// The full controller state a phone sends, naming the phone and the sequence number.
std::string stateMessage(int phone, std::uint32_t seq);

// Runs the event loop for ms milliseconds.
void runFor(int ms);

struct Sample {
    std::int64_t sentNs;
    int phase;
};

struct Stats {
    std::vector<double> us;
    void add(std::int64_t ns) { us.push_back(double(ns) / 1000.0); }
    double at(double q)
    {
        if (us.empty())
            return 0;
        std::sort(us.begin(), us.end());
        return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))];
    }
    double max()
    {
        return us.empty() ? 0 : *std::max_element(us.begin(), us.end());
    }
    QString text()
    {
        if (us.empty())
            return QStringLiteral("no samples");
        return QStringLiteral("p50 %1 µs, p99 %2 µs, max %3 µs (%4 samples)")
            .arg(at(0.5), 0, 'f', 0)
            .arg(at(0.99), 0, 'f', 0)
            .arg(max(), 0, 'f', 0)
            .arg(us.size());
    }
};

// One receiver under load: the program itself, or a reference receiver.
class Receiver {
public:
    virtual ~Receiver() = default;
    virtual const char *name() const = 0;
    virtual void send(int phone, const std::string &text) = 0;
    // The highest sequence number of each phone's messages that the receiver has taken.
    virtual void poll(std::array<std::uint32_t, phones> &applied) = 0;
    virtual double cpuSeconds() const = 0;
};

struct PhaseResult {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// What one receiver was sent, and how each phase went.
struct Run {
    std::map<std::pair<int, std::uint32_t>, Sample> sent;
    std::array<std::uint32_t, phones> next{};
    std::array<PhaseResult, 2> phases;
    std::array<Stats, 2> latency; // send -> taken (pad update for the program, recv for the floor)
    std::array<std::size_t, 2> handled{};
    // At 125 Hz, per phone: each tick sends phone 0's message first and phone 3's last,
    // so a receiver that serves one message after the other shows it in the later phones.
    std::array<Stats, phones> byPhone;
    void add(int phone, const Sample &sample, std::int64_t takenNs)
    {
        latency[std::size_t(sample.phase)].add(takenNs - sample.sentNs);
        ++handled[std::size_t(sample.phase)];
        if (sample.phase == 0)
            byPhone[std::size_t(phone)].add(takenNs - sample.sentNs);
    }
    std::size_t sentIn(int phase) const
    {
        std::size_t count = 0;
        for (const auto &[key, sample] : sent)
            count += sample.phase == phase;
        return count;
    }
};

void sendOne(Receiver &receiver, Run &run, int phone, int phase);

// Runs one slice of a phase (0: 125 Hz per phone, 1: flat out) and adds it to the run.
void runPhase(Receiver &receiver, Run &run, int phase, int sliceMs, std::uint32_t maxMessages, std::uint32_t window);

} // namespace corvane::bench
