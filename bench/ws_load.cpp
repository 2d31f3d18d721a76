// Load tool for the connection server: starts `corvane --headless` with the stand-in
// bus and SendInput, connects four phones on loopback and sends full controller states,
// first at 125 Hz, then as fast as the server takes them. Reports, per phase, the
// latency from a phone's send to the stand-in's call (taken from the trace's
// steady-clock stamps), messages per second, the server's CPU share and its peak memory.
//
//   corvane_ws_load [--seconds N] [--max-messages N] [--program PATH]
//                   [--abuser idle|fragments|nested|pings]
//
// With --abuser the fourth phone sends no states; instead it stays idle, or floods the
// server: messages in 1000 fragments, 60 KiB of nested brackets, or pings whose answers
// it never reads (reconnecting whenever the server closes it). The three others measure.
//
// Linux only (reads /proc for CPU time and peak memory).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTcpSocket>
#include <QTimer>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

constexpr int phones = 4;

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

struct Cpu {
    double seconds;
};

double processCpuSeconds(qint64 pid)
{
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
    QString text()
    {
        if (us.empty())
            return QStringLiteral("no samples");
        std::sort(us.begin(), us.end());
        auto at = [&](double q) { return us[std::min(us.size() - 1, std::size_t(q * double(us.size())))]; };
        return QStringLiteral("p50 %1 µs, p99 %2 µs, max %3 µs (%4 samples)")
            .arg(at(0.5), 0, 'f', 0)
            .arg(at(0.99), 0, 'f', 0)
            .arg(us.back(), 0, 'f', 0)
            .arg(us.size());
    }
};

} // namespace

// One client frame, masked as clients must.
QByteArray maskedFrame(quint8 opcode, const QByteArray &payload)
{
    QByteArray frame;
    frame.append(char(0x80 | opcode));
    frame.append(char(0x80 | payload.size())); // payloads under 126 bytes only
    const char key[4] = {1, 2, 3, 4};
    frame.append(key, 4);
    for (qsizetype i = 0; i < payload.size(); ++i)
        frame.append(char(payload[i] ^ key[i % 4]));
    return frame;
}

// The fourth phone when it misbehaves; one step per event-loop turn.
struct Abuser {
    QString kind;
    quint16 port = 0;
    QWebSocket *socket = nullptr; // fragments, nested
    QTcpSocket raw;               // pings: handshake by hand, never reads
    bool rawReady = false;

    void step()
    {
        if (kind == QLatin1String("pings")) {
            if (raw.state() == QAbstractSocket::UnconnectedState) {
                rawReady = false;
                raw.connectToHost(QHostAddress::LocalHost, port);
                raw.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
                return;
            }
            if (raw.state() != QAbstractSocket::ConnectedState || raw.bytesToWrite() > 4 << 20)
                return;
            static const QByteArray batch = [] {
                QByteArray b;
                for (int i = 0; i < 1000; ++i)
                    b += maskedFrame(0x9, QByteArray(125, 'p'));
                return b;
            }();
            raw.write(batch);
            return;
        }
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
            return;
        }
        if (socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 1 << 20)
            return;
        if (kind == QLatin1String("fragments")) {
            socket->setOutgoingFrameSize(64);
            socket->sendTextMessage(QString(64 * 1000, QLatin1Char(' ')));
        } else if (kind == QLatin1String("nested")) {
            socket->sendTextMessage(QString(30 * 1024, QLatin1Char('[')) + QString(30 * 1024, QLatin1Char(']')));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption secondsOption(QStringLiteral("seconds"), QStringLiteral("Length of each phase."),
                                           QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption maxOption(QStringLiteral("max-messages"),
                                       QStringLiteral("Most messages per phone in the flat-out phase."),
                                       QStringLiteral("N"), QStringLiteral("200000"));
    const QCommandLineOption programOption(QStringLiteral("program"), QStringLiteral("The corvane program."),
                                           QStringLiteral("PATH"), QStringLiteral(CORVANE_PROGRAM));
    const QCommandLineOption abuserOption(QStringLiteral("abuser"),
                                          QStringLiteral("The fourth phone: idle, fragments, nested or pings."),
                                          QStringLiteral("KIND"));
    parser.addOptions({secondsOption, maxOption, programOption, abuserOption});
    parser.process(app);
    const int phaseMs = std::clamp(parser.value(secondsOption).toInt(), 1, 60) * 1000;
    const std::uint32_t maxMessages = std::clamp(parser.value(maxOption).toUInt(), 1000u, 2'000'000u);

    QTemporaryDir work;
    const QString tracePath = work.filePath(QStringLiteral("trace.jsonl"));
    {
        // Both outputs, and only the face buttons bound: every message drives the pad
        // and exactly one key.
        QSettings settings(work.filePath(QStringLiteral("Corvane/Corvane Server.conf")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("output_mode_v1"), QStringLiteral("both"));
        settings.setValue(QStringLiteral("key_bindings_v1"), QStringLiteral(R"({"a":"space","b":"c","x":"r","y":"f"})"));
    }
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_SIMULATE"), QStringLiteral("1"));
    env.insert(QStringLiteral("CORVANE_SIM_TRACE"), tracePath);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.path());
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray out;
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&] { out += server.readAllStandardOutput(); });
    // The beacon goes to a loopback port nobody listens on.
    server.start(parser.value(programOption),
                 {QStringLiteral("--headless"), QStringLiteral("--port"), QStringLiteral("0"),
                  QStringLiteral("--beacon-to"), QStringLiteral("127.0.0.1:9")});
    const QRegularExpression addressLine(QStringLiteral("Pairing address: \\S+:(\\d+)\n"));
    QRegularExpressionMatch match;
    if (!QTest::qWaitFor([&] { return (match = addressLine.match(QString::fromUtf8(out))).hasMatch(); }, 15000)) {
        std::fprintf(stderr, "corvane_ws_load: the server did not start\n%s", out.constData());
        return 1;
    }
    const quint16 port = quint16(match.captured(1).toUInt());
    const qint64 pid = server.processId();

    std::array<QWebSocket, phones> sockets;
    for (QWebSocket &s : sockets)
        s.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    if (!QTest::qWaitFor(
            [&] {
                return std::all_of(sockets.begin(), sockets.end(),
                                   [](QWebSocket &s) { return s.state() == QAbstractSocket::ConnectedState; });
            },
            5000)) {
        std::fprintf(stderr, "corvane_ws_load: the phones could not connect\n");
        return 1;
    }
    QTest::qWait(500); // the pads are plugged in and numbered

    Abuser abuser{parser.value(abuserOption), port, &sockets[phones - 1]};
    const int measured = abuser.kind.isEmpty() ? phones : phones - 1;
    QTimer abuse;
    abuse.setInterval(0);
    QObject::connect(&abuse, &QTimer::timeout, [&] { abuser.step(); });
    if (!abuser.kind.isEmpty()) {
        if (abuser.kind == QLatin1String("pings"))
            sockets[phones - 1].close(); // its slot goes to the raw client
        if (abuser.kind != QLatin1String("idle"))
            abuse.start();
        QTest::qWait(500);
    }

    std::map<std::pair<int, std::uint32_t>, Sample> sent;
    std::array<std::uint32_t, phones> next{};
    auto sendOne = [&](int phone, int phase) {
        const std::uint32_t seq = ++next[phone];
        const std::string text = stateMessage(phone, seq);
        sent[{phone, seq}] = {nowNs(), phase};
        sockets[phone].sendTextMessage(QString::fromStdString(text));
    };

    struct PhaseResult {
        double wallSeconds = 0;
        double cpuSeconds = 0;
        std::int64_t startNs = 0;
        std::int64_t endNs = 0;
    };
    std::array<PhaseResult, 2> phases;

    // Phase 0: 125 Hz per phone.
    {
        PhaseResult &r = phases[0];
        const double cpu0 = processCpuSeconds(pid);
        r.startNs = nowNs();
        QElapsedTimer wall;
        wall.start();
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(8);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            for (int p = 0; p < measured; ++p)
                sendOne(p, 0);
        });
        tick.start();
        runFor(phaseMs);
        tick.stop();
        runFor(300); // let the last ones arrive
        r.endNs = nowNs();
        r.wallSeconds = double(wall.elapsed()) / 1000.0;
        r.cpuSeconds = processCpuSeconds(pid) - cpu0;
    }
    // Phase 1: flat out, keeping a bounded amount in flight per phone.
    {
        PhaseResult &r = phases[1];
        const double cpu0 = processCpuSeconds(pid);
        r.startNs = nowNs();
        QElapsedTimer wall;
        wall.start();
        std::array<std::uint32_t, phones> start = next;
        std::array<std::uint32_t, phones> applied = next;
        TraceFollower follower(tracePath);
        QTimer pump;
        pump.setInterval(0);
        // As fast as the server takes them: at most `window` messages of a phone that
        // the server has not applied yet.
        constexpr std::uint32_t window = 8;
        QObject::connect(&pump, &QTimer::timeout, [&] {
            follower.poll(applied);
            for (int p = 0; p < measured; ++p)
                while (next[p] - applied[p] < window && next[p] - start[p] < maxMessages)
                    sendOne(p, 1);
        });
        pump.start();
        runFor(phaseMs);
        pump.stop();
        runFor(500);
        r.endNs = nowNs();
        r.wallSeconds = double(wall.elapsed()) / 1000.0;
        r.cpuSeconds = processCpuSeconds(pid) - cpu0;
    }
    abuse.stop();
    const QString peak = peakMemory(pid);
    server.terminate();
    server.waitForFinished(10000);

    // Match the trace to what was sent.
    std::array<Stats, 2> toPad, toKeys;
    std::array<std::size_t, 2> handled{};
    std::ifstream trace(tracePath.toStdString());
    Sample lastUpdate{0, -1}; // phase -1: no update waiting for its SendInput
    for (std::string line; std::getline(trace, line);) {
        const auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object())
            continue;
        const std::string call = entry.value("call", "");
        const std::int64_t t = entry.value("t_ns", std::int64_t(0));
        if (call == "vigem_target_x360_update") {
            const auto key = updateOf(line);
            const auto it = key ? sent.find(*key) : sent.end();
            lastUpdate.phase = -1;
            if (it == sent.end())
                continue;
            lastUpdate = it->second;
            toPad[it->second.phase].add(t - it->second.sentNs);
            ++handled[it->second.phase];
        } else if (call == "SendInput" && lastUpdate.phase >= 0) {
            toKeys[std::size_t(lastUpdate.phase)].add(t - lastUpdate.sentNs);
            lastUpdate.phase = -1;
        }
    }

    const char *names[2] = {"125 Hz per phone", "flat out"};
    std::printf("corvane_ws_load: %d phones on loopback, stand-in bus and SendInput with trace\n", phones);
    for (int p = 0; p < 2; ++p) {
        std::size_t sentCount = 0;
        for (const auto &[key, sample] : sent)
            sentCount += sample.phase == p;
        const PhaseResult &r = phases[p];
        std::printf("\n%s (%.1f s): sent %zu, applied %zu, %.0f messages/s\n", names[p], r.wallSeconds, sentCount,
                    handled[p], double(handled[p]) / r.wallSeconds);
        std::printf("  send -> pad update:  %s\n", qPrintable(toPad[p].text()));
        std::printf("  send -> SendInput:   %s\n", qPrintable(toKeys[p].text()));
        std::printf("  server CPU: %.0f %% of one core\n", 100.0 * r.cpuSeconds / r.wallSeconds);
    }
    std::printf("\nserver peak memory (VmHWM): %s\n", qPrintable(peak));
    return 0;
}
