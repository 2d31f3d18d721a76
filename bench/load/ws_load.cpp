// Load tool for the connection server: starts `corvane --headless` with the stand-in
// bus and SendInput, connects four phones on loopback and sends full controller states,
// first at 125 Hz, then as fast as the server takes them. Reports, per phase, the
// latency from a phone's send to the stand-in's call (taken from the trace's
// steady-clock stamps), messages per second, the server's CPU share and its peak memory.
//
// Beside it, in the same run, the same phones send the same bytes at the same rates to
// reference receivers that only read and stamp (floor_receiver.h): the floor (a
// blocking recv thread per phone), the one-thread floor (one thread polling the four
// sockets), the Qt floor (a Qt event loop with buffered QTcpSockets) and the Qt floor
// with the stand-ins' two trace appends per message. The steps between them and the
// program show where the latency and CPU go: one thread instead of four, Qt's event loop
// and socket, the stand-ins' trace, and the program's own work.
//
//   corvane_ws_load [--seconds N] [--max-messages N] [--program PATH]
//                   [--abuser idle|fragments|nested|pings|hellos] [--ask]
//
// With --abuser, three phones measure and a fourth, in a process of its own
// (corvane_ws_abuser), stays idle or floods the server; the references are then left out, since
// the comparison that matters is with the same run without an abuser. hellos: four pages
// that nobody has allowed, from four addresses, stream deeply nested hellos; with --ask
// (approval on: the measured phones are apps allowed before), compare with --ask
// --abuser idle.
//
// Linux only (reads /proc for CPU time and peak memory).
//
// The parts: load_run (messages, receivers, phases), corvane_receiver (the program and
// its trace), floor_target and floor_receiver (the references), client_frames (the
// phones' bytes), process_figures (CPU time, peak memory), load_report (the printout).
#include "corvane_receiver.h"
#include "floor_receiver.h"
#include "floor_target.h"
#include "load_report.h"
#include "load_run.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace corvane::bench {
// Where the build put the program and the abuser (a generated source).
extern const char *const programPath;
extern const char *const abuserPath;
} // namespace corvane::bench

using namespace corvane::bench;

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
    const QCommandLineOption askOption(QStringLiteral("ask"),
                                       QStringLiteral("Approval on: the measured phones were allowed before."));
    parser.addOptions({secondsOption, maxOption, programOption, windowOption, sliceOption, noFloorOption,
                       abuserOption, askOption});
    parser.process(app);
    const QString abuserKind = parser.value(abuserOption);
    if (!abuserKind.isEmpty())
        measuredPhones = phones - 1;
    const int phaseMs = std::clamp(parser.value(secondsOption).toInt(), 1, 60) * 1000;
    const std::uint32_t maxMessages = std::clamp(parser.value(maxOption).toUInt(), 1000u, 2'000'000u);
    const std::uint32_t window = std::clamp(parser.value(windowOption).toUInt(), 1u, 4096u);
    const int sliceMs = std::clamp(parser.value(sliceOption).toInt(), 100, phaseMs);

    CorvaneReceiver corvane(parser.value(programOption));
    corvane.setAsking(parser.isSet(askOption));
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
