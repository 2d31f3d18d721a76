// Load tool for the connection server: starts `corvane --headless` with the stand-in
// bus and SendInput, connects four phones on loopback and sends full controller states,
// first at 125 Hz, then as fast as the server takes them. Reports, per phase, the
// latency from a phone's send to the stand-in's call (taken from the trace's
// steady-clock stamps), messages per second, the server's CPU share and its peak memory.
//
// Beside it, in the same run, the same phones send the same bytes at the same rates to
// reference receivers that only read and stamp (bench/floor_receiver): the floor (a
// blocking recv thread per phone), the one-thread floor (one thread polling the four
// sockets), the Qt floor (a Qt event loop with buffered QTcpSockets) and the Qt floor
// with the stand-ins' two trace appends per message. The steps between them and the
// program show where the latency and CPU go: one thread instead of four, Qt's event loop
// and socket, the stand-ins' trace, and the program's own work.
//
//   corvane_ws_load [--seconds N] [--max-messages N] [--program PATH]
//                   [--abuser idle|fragments|nested|pings]
//
// With --abuser, three phones measure and a fourth, in a process of its own
// (corvane_ws_abuser), stays idle or floods the server; the references are then left out, since
// the comparison that matters is with the same run without an abuser.
//
// Linux only (reads /proc for CPU time and peak memory).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include "floor_receiver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <time.h>
#include <unistd.h>

namespace corvane::bench {
// Where the build put the program and the abuser (a generated source).
extern const char *const programPath;
extern const char *const abuserPath;
} // namespace corvane::bench

namespace {

constexpr int phones = 4;
// The phones that send states and are measured: three while an abuser takes the fourth slot.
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

// The report's sequence number and phone, from a trace line of a pad update.
std::optional<std::pair<int, std::uint32_t>> updateOf(const std::string &line)
{
    const std::size_t at = line.find("\"report\":\"");
    if (at == std::string::npos || line.find("vigem_target_x360_update") == std::string::npos)
        return std::nullopt;
    const std::string hex = line.substr(at + 10, 24);
    if (hex.size() < 24)
        return std::nullopt;
    auto word = [&](int byte) { return std::stoi(hex.substr(byte * 2 + 2, 2) + hex.substr(byte * 2, 2), nullptr, 16); };
    const int lx = word(4);
    const int rx = word(8);
    return std::pair{rx / 64, std::uint32_t((rx % 64) << 15 | lx)};
}

// Follows the trace while it grows, to learn how far the server has got.
class TraceFollower {
public:
    explicit TraceFollower(const QString &path) : m_file(path) {}
    void poll(std::array<std::uint32_t, 4> &applied)
    {
        if (!m_file.isOpen() && !m_file.open(QIODevice::ReadOnly))
            return;
        m_pending += m_file.readAll();
        qsizetype start = 0;
        for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1)
            if (auto u = updateOf(m_pending.mid(start, end - start).toStdString()); u && u->first < 4)
                applied[std::size_t(u->first)] = std::max(applied[std::size_t(u->first)], u->second);
        m_pending.remove(0, start);
    }

private:
    QFile m_file;
    QByteArray m_pending;
};

struct Sample {
    std::int64_t sentNs;
    int phase;
};

// The process's CPU time to the nanosecond through its CPU-time clock: /proc's clock
// ticks (10 ms) are too coarse for turns of half a second at a share near 1 %.
double processCpuSeconds(qint64 pid)
{
    clockid_t clock;
    timespec t{};
    if (::clock_getcpuclockid(pid_t(pid), &clock) == 0 && ::clock_gettime(clock, &t) == 0)
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line; 12 and 13 after the name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

QString peakMemory(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).simplified());
    return QStringLiteral("?");
}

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

// The same bytes a phone's WebSocket puts on the wire for one message: a final frame,
// masked with a fresh key.
QByteArray clientFrame(char opcode, std::string_view text)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    const std::size_t size = text.size();
    if (size < 126) {
        frame.append(char(0x80 | size));
    } else {
        frame.append(char(0x80 | 126));
        frame.append(char(size >> 8));
        frame.append(char(size & 0xff));
    }
    const std::uint32_t key = QRandomGenerator::global()->generate();
    const char mask[4] = {char(key >> 24), char(key >> 16), char(key >> 8), char(key)};
    frame.append(mask, 4);
    for (std::size_t i = 0; i < size; ++i)
        frame.append(char(text[i] ^ mask[i % 4]));
    return frame;
}

QByteArray clientTextFrame(const std::string &text) { return clientFrame(0x1, text); }

// Reads what the server sent a phone (player numbers, pings) and answers each ping as a
// phone's browser does: the server lets a phone go after some seconds without a frame,
// and a phone waits that long while the references take their turns.
void answerPings(QTcpSocket &socket, QByteArray &pending)
{
    pending += socket.readAll();
    for (;;) {
        if (pending.size() < 2)
            return;
        const char opcode = char(pending[0] & 0x0f);
        qsizetype length = pending[1] & 0x7f;
        qsizetype head = 2;
        if (length >= 126) {
            head = length == 126 ? 4 : 10;
            if (pending.size() < head)
                return;
            length = 0;
            for (qsizetype i = 2; i < head; ++i)
                length = length << 8 | qsizetype(quint8(pending[i]));
        }
        if (pending.size() < head + length)
            return;
        if (opcode == 0x9)
            socket.write(clientFrame(0xA, std::string_view(pending.constData() + head, std::size_t(length))));
        pending.remove(0, head + length);
    }
}

// The trace on a memory file system when there is one: the stand-ins write a line per
// call, and a disk file system's journal would add its own cost to every message.
QString workTemplate()
{
    if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
        return QStringLiteral("/dev/shm/corvane_ws_load-XXXXXX");
    return QDir::tempPath() + QStringLiteral("/corvane_ws_load-XXXXXX");
}

// The program under test: `corvane --headless` with the stand-in bus and SendInput,
// four phones.
class CorvaneReceiver : public Receiver {
public:
    explicit CorvaneReceiver(const QString &program)
        : m_work(workTemplate()), m_follower(m_work.filePath(QStringLiteral("trace.jsonl")))
    {
        m_program = program;
    }
    const char *name() const override { return "Corvane"; }
    QString tracePath() const { return m_work.filePath(QStringLiteral("trace.jsonl")); }
    qint64 pid() const { return m_server.processId(); }
    quint16 port() const { return m_port; }

    bool start()
    {
        {
            // Both outputs, and only the face buttons bound: every message drives the pad
            // and exactly one key.
            QSettings settings(m_work.filePath(QStringLiteral("Corvane/Corvane Server.conf")), QSettings::IniFormat);
            settings.setValue(QStringLiteral("output_mode_v1"), QStringLiteral("both"));
            settings.setValue(QStringLiteral("key_bindings_v1"),
                              QStringLiteral(R"({"a":"space","b":"c","x":"r","y":"f"})"));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CORVANE_SIMULATE"), QStringLiteral("1"));
        env.insert(QStringLiteral("CORVANE_SIM_TRACE"), tracePath());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_work.path());
        m_server.setProcessEnvironment(env);
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_server, &QProcess::readyReadStandardOutput,
                         [this] { m_out += m_server.readAllStandardOutput(); });
        // The beacon goes to a loopback port nobody listens on.
        m_server.start(m_program, {QStringLiteral("--headless"), QStringLiteral("--port"), QStringLiteral("0"),
                                   QStringLiteral("--beacon-to"), QStringLiteral("127.0.0.1:9")});
        const QRegularExpression addressLine(QStringLiteral("Pairing address: \\S+:(\\d+)\n"));
        QRegularExpressionMatch match;
        if (!QTest::qWaitFor([&] { return (match = addressLine.match(QString::fromUtf8(m_out))).hasMatch(); },
                             15000)) {
            std::fprintf(stderr, "corvane_ws_load: the server did not start\n%s", m_out.constData());
            return false;
        }
        const quint16 port = m_port = quint16(match.captured(1).toUInt());
        // Each phone does the opening handshake by hand; after it, the phones write the
        // same frame bytes, the same way, as to the floor.
        const QByteArray request = QStringLiteral("GET / HTTP/1.1\r\nHost: 127.0.0.1:%1\r\nUpgrade: websocket\r\n"
                                                  "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                                  "Sec-WebSocket-Version: 13\r\n\r\n")
                                       .arg(port)
                                       .toLatin1();
        for (int phone = 0; phone < measuredPhones; ++phone) {
            QTcpSocket &s = m_sockets[std::size_t(phone)];
            s.connectToHost(QHostAddress::LocalHost, port);
            if (!s.waitForConnected(5000)) {
                std::fprintf(stderr, "corvane_ws_load: a phone could not connect\n");
                return false;
            }
            s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            s.write(request);
            QByteArray answer;
            if (!QTest::qWaitFor([&] { return (answer += s.readAll()).contains("\r\n\r\n"); }, 5000) ||
                !answer.startsWith("HTTP/1.1 101")) {
                std::fprintf(stderr, "corvane_ws_load: a phone's handshake failed\n%s", answer.constData());
                return false;
            }
            // What the server sends later is read; its pings are answered.
            QByteArray &received = m_received[std::size_t(phone)];
            received = answer.mid(answer.indexOf("\r\n\r\n") + 4);
            QObject::connect(&s, &QTcpSocket::readyRead, &s, [&s, &received] { answerPings(s, received); });
        }
        QTest::qWait(500); // the pads are plugged in and numbered
        return true;
    }
    void send(int phone, const std::string &text) override
    {
        QTcpSocket &socket = m_sockets[std::size_t(phone)];
        socket.write(clientTextFrame(text));
        socket.flush(); // on the wire now, not when the event loop next runs
    }
    void poll(std::array<std::uint32_t, phones> &applied) override { m_follower.poll(applied); }
    double cpuSeconds() const override { return processCpuSeconds(pid()); }
    QString stop()
    {
        const QString peak = peakMemory(pid());
        m_server.terminate();
        m_server.waitForFinished(10000);
        return peak;
    }

    // Send -> pad update and send -> SendInput, matched through the trace.
    void collect(Run &run, std::array<Stats, 2> &toKeys) const
    {
        std::ifstream trace(tracePath().toStdString());
        Sample lastUpdate{0, -1}; // phase -1: no update waiting for its SendInput
        for (std::string line; std::getline(trace, line);) {
            const auto entry = nlohmann::json::parse(line, nullptr, false);
            if (!entry.is_object())
                continue;
            const std::string call = entry.value("call", "");
            const std::int64_t t = entry.value("t_ns", std::int64_t(0));
            if (call == "vigem_target_x360_update") {
                const auto key = updateOf(line);
                const auto it = key ? run.sent.find(*key) : run.sent.end();
                lastUpdate.phase = -1;
                if (it == run.sent.end())
                    continue;
                lastUpdate = it->second;
                run.add(key->first, it->second, t);
            } else if (call == "SendInput" && lastUpdate.phase >= 0) {
                toKeys[std::size_t(lastUpdate.phase)].add(t - lastUpdate.sentNs);
                lastUpdate.phase = -1;
            }
        }
    }

private:
    QTemporaryDir m_work;
    QString m_program;
    QProcess m_server;
    quint16 m_port = 0;
    QByteArray m_out;
    std::array<QTcpSocket, phones> m_sockets;
    std::array<QByteArray, phones> m_received;
    TraceFollower m_follower;
};

// A reference receiver: the same phones, rate and bytes into a receiver that only reads
// and stamps (bench/floor_receiver).
class FloorTarget : public Receiver {
public:
    FloorTarget(corvane::bench::FloorReceiver &floor, const char *name) : m_floor(floor), m_name(name) {}
    const char *name() const override { return m_name; }

    bool start()
    {
        // One after the other: the receiver takes the connections in this order.
        for (QTcpSocket &s : m_sockets) {
            s.connectToHost(QHostAddress::LocalHost, m_floor.port());
            if (!s.waitForConnected(5000)) {
                std::fprintf(stderr, "corvane_ws_load: the %s receiver took no connection\n", m_name);
                return false;
            }
            s.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        return true;
    }
    void send(int phone, const std::string &text) override
    {
        const QByteArray frame = clientTextFrame(text);
        m_written[std::size_t(phone)] += std::uint64_t(frame.size());
        m_ends[std::size_t(phone)].push_back(m_written[std::size_t(phone)]);
        QTcpSocket &socket = m_sockets[std::size_t(phone)];
        socket.write(frame);
        socket.flush();
    }
    void poll(std::array<std::uint32_t, phones> &applied) override
    {
        for (int p = 0; p < phones; ++p) {
            const auto &ends = m_ends[std::size_t(p)];
            const std::uint64_t got = m_floor.receivedBytes(p);
            std::uint32_t &taken = m_taken[std::size_t(p)];
            while (taken < ends.size() && ends[taken] <= got)
                ++taken;
            applied[std::size_t(p)] = std::max(applied[std::size_t(p)], taken); // sequence numbers start at 1
        }
    }
    double cpuSeconds() const override { return processCpuSeconds(m_floor.pid()); }

    // Send -> the recv that completed the message.
    void stopAndCollect(Run &run)
    {
        for (QTcpSocket &s : m_sockets) {
            s.flush();
            s.disconnectFromHost();
        }
        const auto recvs = m_floor.finish();
        for (int p = 0; p < phones; ++p) {
            const auto &ends = m_ends[std::size_t(p)];
            const auto &got = recvs[std::size_t(p)];
            std::size_t r = 0;
            for (std::size_t m = 0; m < ends.size(); ++m) {
                while (r < got.size() && got[r].totalBytes < ends[m])
                    ++r;
                if (r == got.size())
                    break;
                run.add(p, run.sent.at({p, std::uint32_t(m + 1)}), got[r].tNs);
            }
        }
    }

private:
    corvane::bench::FloorReceiver &m_floor;
    const char *m_name;
    std::array<QTcpSocket, phones> m_sockets;
    std::array<std::uint64_t, phones> m_written{};
    std::array<std::vector<std::uint64_t>, phones> m_ends;
    std::array<std::uint32_t, phones> m_taken{};
};

const char *phaseNames[2] = {"125 Hz per phone", "flat out"};

void printRun(Run &run, const char *what)
{
    for (int p = 0; p < 2; ++p) {
        const PhaseResult &r = run.phases[std::size_t(p)];
        std::printf("\n%s (%.1f s): sent %zu, taken %zu, %.0f messages/s\n", phaseNames[p], r.wallSeconds,
                    run.sentIn(p), run.handled[std::size_t(p)], double(run.handled[std::size_t(p)]) / r.wallSeconds);
        std::printf("  send -> %s  %s\n", what, qPrintable(run.latency[std::size_t(p)].text()));
        std::printf("  CPU: %.2f %% of one core\n", 100.0 * r.cpuSeconds / r.wallSeconds);
    }
}

// Corvane's figures over the floor's, measured in the same run.
void printRatios(Run &corvane, Run &floor)
{
    Stats &c = corvane.latency[0];
    Stats &f = floor.latency[0];
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const double cp50 = c.at(0.5), fp50 = f.at(0.5), cp99 = c.at(0.99), fp99 = f.at(0.99);
    const double cpuC = 100.0 * corvane.phases[0].cpuSeconds / corvane.phases[0].wallSeconds;
    const double cpuF = 100.0 * floor.phases[0].cpuSeconds / floor.phases[0].wallSeconds;
    const double rateC = double(corvane.handled[1]) / corvane.phases[1].wallSeconds;
    const double rateF = double(floor.handled[1]) / floor.phases[1].wallSeconds;
    std::printf("\n== Corvane / floor, same run (125 Hz per phone unless said) ==\n");
    std::printf("  p50:        %5.2f x  (%.0f µs vs %.0f µs, +%.0f µs)\n", ratio(cp50, fp50), cp50, fp50, cp50 - fp50);
    std::printf("  p99:        %5.2f x  (%.0f µs vs %.0f µs)\n", ratio(cp99, fp99), cp99, fp99);
    std::printf("  max:        %5.2f x  (%.0f µs vs %.0f µs)\n", ratio(c.max(), f.max()), c.max(), f.max());
    std::printf("  CPU share:  %5.2f x  (%.2f %% vs %.2f %% of one core)\n", ratio(cpuC, cpuF), cpuC, cpuF);
    std::printf("  flat out:   %5.2f x  (%.0f vs %.0f messages/s)\n", ratio(rateC, rateF), rateC, rateF);
    const bool allTaken = corvane.handled[1] == corvane.sentIn(1) && corvane.handled[0] == corvane.sentIn(0);
    auto verdict = [](bool ok) { return ok ? "met" : "NOT met"; };
    std::printf("\n== goals ==\n");
    std::printf("  p50 <= floor + 40 µs:              %s\n", verdict(cp50 <= fp50 + 40));
    std::printf("  p99 <= 2 x floor p99:              %s\n", verdict(cp99 <= 2 * fp99));
    std::printf("  CPU <= 1 %% of one core at 125 Hz:  %s\n", verdict(cpuC <= 1.0));
    std::printf("  flat out >= 20000/s, none lost:    %s\n", verdict(rateC >= 20000 && allTaken));
}

// Where the program's latency and CPU go at 125 Hz per phone. Each reference adds one
// part of the program's receiving path to the one before it, so each step is what that
// part costs on this machine, in the same run: one thread for all phones, then Qt's
// event loop and buffered socket, then the stand-ins' trace appends, then the program's
// own work.
void printAttribution(Run &floor, Run &oneThread, Run &qt, Run &qtTraced, Run &corvane)
{
    struct Row {
        const char *name;
        Run &run;
        double p50, p99, cpu, rate;
    };
    auto row = [](const char *name, Run &run) {
        return Row{name,
                   run,
                   run.latency[0].at(0.5),
                   run.latency[0].at(0.99),
                   100.0 * run.phases[0].cpuSeconds / run.phases[0].wallSeconds,
                   double(run.handled[1]) / run.phases[1].wallSeconds};
    };
    const std::array<Row, 5> rows{row("floor (a thread per phone)", floor), row("one-thread floor", oneThread),
                                  row("Qt floor", qt), row("Qt floor + trace appends", qtTraced),
                                  row("Corvane", corvane)};
    std::printf("\n== where the time goes (125 Hz per phone, same run) ==\n");
    std::printf("                                p50 µs   p99 µs   CPU %% of a core   flat out messages/s\n");
    for (const Row &r : rows)
        std::printf("  %-28s %7.0f  %7.0f   %6.2f            %7.0f\n", r.name, r.p50, r.p99, r.cpu, r.rate);
    std::printf("\n  p50 by phone in the order each tick sends them (µs):\n");
    for (const Row &r : rows) {
        std::printf("  %-28s", r.name);
        for (int p = 0; p < measuredPhones; ++p)
            std::printf(" %7.0f", r.run.byPhone[std::size_t(p)].at(0.5));
        std::printf("\n");
    }
    static const char *steps[4] = {"one thread instead of four", "Qt's event loop and socket",
                                   "the stand-ins' trace writes (two appends per message)",
                                   "Corvane's own work (framing, JSON, routing, the stand-ins' calls)"};
    std::printf("\n");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const Row &r = rows[i], &before = rows[i - 1];
        std::printf("  %s: %+.0f µs p50, %+.0f µs p99, %+.2f %% of a core\n", steps[i - 1], r.p50 - before.p50,
                    r.p99 - before.p99, r.cpu - before.cpu);
    }
    const Row &floorRow = rows[0], &qtRow = rows[2], &tracedRow = rows[3], &corvaneRow = rows[4];
    std::printf("\n  p50 over the floor: %+.0f µs, of which one thread and Qt: %+.0f µs, the trace: %+.0f µs, "
                "Corvane's own: %+.0f µs\n",
                corvaneRow.p50 - floorRow.p50, qtRow.p50 - floorRow.p50, tracedRow.p50 - qtRow.p50,
                corvaneRow.p50 - tracedRow.p50);
    std::printf("  p50 <= Qt floor + 40 µs: %s; p50 <= Qt floor with trace appends + 40 µs: %s\n",
                corvaneRow.p50 <= qtRow.p50 + 40 ? "yes" : "no", corvaneRow.p50 <= tracedRow.p50 + 40 ? "yes" : "no");
    std::printf("  CPU: Corvane %.2f %% vs Qt floor %.2f %% of a core (%.2f x); the Qt floor alone is %s 1 %%\n",
                corvaneRow.cpu, qtRow.cpu, qtRow.cpu > 0 ? corvaneRow.cpu / qtRow.cpu : 0.0,
                qtRow.cpu > 1.0 ? "above" : "within");
}

} // namespace

int main(int argc, char **argv)
{
    // The reference receivers fork their processes now, while this process has one
    // thread and no QCoreApplication yet.
    const bool withFloor = std::none_of(argv + 1, argv + argc, [](const char *a) {
        return std::strcmp(a, "--no-floor") == 0 || std::strncmp(a, "--abuser", 8) == 0;
    });
    using corvane::bench::FloorReceiver;
    FloorReceiver floorReceiver(FloorReceiver::Kind::threadPerConnection);
    FloorReceiver oneThreadReceiver(FloorReceiver::Kind::oneThread);
    FloorReceiver qtReceiver(FloorReceiver::Kind::qtEventLoop);
    FloorReceiver qtTracedReceiver(FloorReceiver::Kind::qtEventLoopTraced);
    if (withFloor)
        for (FloorReceiver *receiver : {&floorReceiver, &oneThreadReceiver, &qtReceiver, &qtTracedReceiver})
            if (!receiver->start()) {
                std::fprintf(stderr, "corvane_ws_load: a reference receiver could not start\n");
                return 1;
            }

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each phase."),
                                           QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption maxOption(QStringLiteral("max-messages"),
                                       QStringLiteral("Most messages per phone in the flat-out phase."),
                                       QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The corvane program."),
                                           QStringLiteral("PATH"), QString::fromUtf8(corvane::bench::programPath));
    const QCommandLineOption windowOption(QStringLiteral("window"),
                                          QStringLiteral("Flat out: most messages per phone not taken yet."),
                                          QStringLiteral("N"), QStringLiteral("64"));
    const QCommandLineOption sliceOption(QStringLiteral("slice-ms"),
                                         QStringLiteral("Length of the turns the program and the references take."),
                                         QStringLiteral("MS"), QStringLiteral("500"));
    const QCommandLineOption noFloorOption(QStringLiteral("no-floor"),
                                           QStringLiteral("Skip the reference receivers and the comparisons."));
    const QCommandLineOption abuserOption(QStringLiteral("abuser"),
                                          QStringLiteral("A fourth phone that is idle or floods: idle, fragments, "
                                                         "nested or pings (its own process)."),
                                          QStringLiteral("KIND"));
    parser.addOptions({secondsOption, maxOption, programOption, windowOption, sliceOption, noFloorOption,
                       abuserOption});
    parser.process(app);
    const QString abuserKind = parser.value(abuserOption);
    if (!abuserKind.isEmpty())
        measuredPhones = phones - 1;
    const int phaseMs = std::clamp(parser.value(secondsOption).toInt(), 1, 60) * 1000;
    const std::uint32_t maxMessages = std::clamp(parser.value(maxOption).toUInt(), 1000u, 2'000'000u);
    const std::uint32_t window = std::clamp(parser.value(windowOption).toUInt(), 1u, 4096u);
    const int sliceMs = std::clamp(parser.value(sliceOption).toInt(), 100, phaseMs);

    CorvaneReceiver corvane(parser.value(programOption));
    if (!corvane.start())
        return 1;
    QProcess abuser;
    if (!abuserKind.isEmpty()) {
        abuser.setProcessChannelMode(QProcess::ForwardedChannels);
        abuser.start(QString::fromUtf8(corvane::bench::abuserPath), {QString::number(corvane.port()), abuserKind});
        if (!abuser.waitForStarted(5000)) {
            std::fprintf(stderr, "corvane_ws_load: the abuser could not start\n");
            return 1;
        }
        QTest::qWait(1000); // connected, and flooding
    }
    FloorTarget floor(floorReceiver, "floor");
    FloorTarget oneThread(oneThreadReceiver, "one-thread floor");
    FloorTarget qtFloor(qtReceiver, "Qt floor");
    FloorTarget qtTraced(qtTracedReceiver, "Qt floor + trace appends");
    if (withFloor && !(floor.start() && oneThread.start() && qtFloor.start() && qtTraced.start()))
        return 1;

    // The receivers take turns in short slices of each phase, so that all see the same
    // machine even while its load changes.
    Run corvaneRun, floorRun, oneThreadRun, qtRun, qtTracedRun;
    std::vector<std::pair<Receiver *, Run *>> turns;
    if (withFloor)
        turns = {{&floor, &floorRun}, {&oneThread, &oneThreadRun}, {&qtFloor, &qtRun}, {&qtTraced, &qtTracedRun}};
    turns.emplace_back(&corvane, &corvaneRun);
    for (int phase = 0; phase < 2; ++phase)
        for (int done = 0; done < phaseMs; done += sliceMs)
            for (auto [receiver, run] : turns)
                runPhase(*receiver, *run, phase, sliceMs, maxMessages, window);
    if (abuser.state() != QProcess::NotRunning) {
        abuser.terminate();
        abuser.waitForFinished(5000);
    }
    const QString peak = corvane.stop();
    std::array<Stats, 2> toKeys;
    corvane.collect(corvaneRun, toKeys);
    if (withFloor) {
        floor.stopAndCollect(floorRun);
        oneThread.stopAndCollect(oneThreadRun);
        qtFloor.stopAndCollect(qtRun);
        qtTraced.stopAndCollect(qtTracedRun);
    }

    std::printf("corvane_ws_load: %d phones on loopback, stand-in bus and SendInput with trace\n", measuredPhones);
    if (!abuserKind.isEmpty())
        std::printf("abuser (fourth phone, own process): %s\n", qPrintable(abuserKind));
    std::printf("\n-- Corvane (corvane --headless, simulated bus) --");
    printRun(corvaneRun, "pad update:");
    for (int p = 0; p < 2; ++p)
        std::printf("  %s: send -> SendInput: %s\n", phaseNames[p], qPrintable(toKeys[std::size_t(p)].text()));
    std::printf("\nserver peak memory (VmHWM): %s\n", qPrintable(peak));
    if (withFloor) {
        std::printf("\n-- floor (blocking recv on loopback, no parsing) --");
        printRun(floorRun, "recv:");
        printRatios(corvaneRun, floorRun);
        std::printf("\n-- one-thread floor (one thread polls the four sockets, recv, no parsing) --");
        printRun(oneThreadRun, "recv:");
        std::printf("\n-- Qt floor (Qt event loop, buffered QTcpSocket, readyRead -> read, no parsing) --");
        printRun(qtRun, "read:");
        std::printf("\n-- Qt floor + trace appends (the Qt floor, then the stand-ins' two appends per message) --");
        printRun(qtTracedRun, "read:");
        printAttribution(floorRun, oneThreadRun, qtRun, qtTracedRun, corvaneRun);
    }
    return 0;
}
