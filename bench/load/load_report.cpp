/*
 * Turns finished runs into the printed report: one receiver's phases, the program against a floor
 * with pass or fail goals, and a step by step split of latency and CPU across the references.
 * Nothing is measured here; the figures come from the totals and samples that a Run gathers over
 * its slices. Both phases must have run before the comparisons are printed, since their wall
 * seconds are divisors. Runs are passed by non-const reference because reading a percentile sorts
 * its samples in place.
 */
#include "load_report.h"

#include <cstdio>

namespace corvane::bench {

// Indexed by the phase number that runPhase takes, so the order must match: 0 is paced, 1 is flat
// out.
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
    // A floor figure of zero, which a run without samples gives, yields 0.00 instead of a division
    // by zero.
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    const double cp50 = c.at(0.5), fp50 = f.at(0.5), cp99 = c.at(0.99), fp99 = f.at(0.99);
    // Share of one core: 0.05 CPU seconds over 5 seconds of sending is 1.0 %.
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
    // Both phases count here, so a single message lost at 125 Hz also fails the flat out goal,
    // whatever the rate.
    const bool allTaken = corvane.handled[1] == corvane.sentIn(1) && corvane.handled[0] == corvane.sentIn(0);
    auto verdict = [](bool ok) { return ok ? "met" : "NOT met"; };
    std::printf("\n== goals ==\n");
    // Compares the unrounded values: 100.4 against a floor of 60 prints as 100, 60 and +40, yet is
    // not met.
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
    // Keeps a reference to the run beside its summary figures, because the per-phone medians are
    // read from it later.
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
    // The order carries meaning: each row is subtracted from the next, the step names below follow
    // it, and the summary picks rows by index.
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
        // Phones left out of the measurement get no column. These samples come from the 125 Hz
        // phase alone.
        for (int p = 0; p < measuredPhones; ++p)
            std::printf(" %7.0f", r.run.byPhone[std::size_t(p)].at(0.5));
        std::printf("\n");
    }
    static const char *steps[4] = {"one thread instead of four", "Qt's event loop and socket",
                                   "the stand-ins' trace writes (two appends per message)",
                                   "Corvane's own work (framing, JSON, routing, the stand-ins' calls)"};
    std::printf("\n");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // Step i - 1 names what row i adds to the row before it. Differences can be negative,
        // hence the forced sign.
        const Row &r = rows[i], &before = rows[i - 1];
        std::printf("  %s: %+.0f µs p50, %+.0f µs p99, %+.2f %% of a core\n", steps[i - 1], r.p50 - before.p50,
                    r.p99 - before.p99, r.cpu - before.cpu);
    }
    // The one-thread row is skipped, which merges the first two steps. With p50s of 50, 80, 95 and
    // 120 µs the total of +70 splits into +30, +15 and +25.
    const Row &floorRow = rows[0], &qtRow = rows[2], &tracedRow = rows[3], &corvaneRow = rows[4];
    std::printf("\n  p50 over the floor: %+.0f µs, of which one thread and Qt: %+.0f µs, the trace: %+.0f µs, "
                "Corvane's own: %+.0f µs\n",
                corvaneRow.p50 - floorRow.p50, qtRow.p50 - floorRow.p50, tracedRow.p50 - qtRow.p50,
                corvaneRow.p50 - tracedRow.p50);
    std::printf("  p50 <= Qt floor + 40 µs: %s; p50 <= Qt floor with trace appends + 40 µs: %s\n",
                corvaneRow.p50 <= qtRow.p50 + 40 ? "yes" : "no", corvaneRow.p50 <= tracedRow.p50 + 40 ? "yes" : "no");
    // Tells whether the 1 % CPU goal is already exceeded by the Qt reference, before any of the
    // program's own work.
    std::printf("  CPU: Corvane %.2f %% vs Qt floor %.2f %% of a core (%.2f x); the Qt floor alone is %s 1 %%\n",
                corvaneRow.cpu, qtRow.cpu, qtRow.cpu > 0 ? corvaneRow.cpu / qtRow.cpu : 0.0,
                qtRow.cpu > 1.0 ? "above" : "within");
}

} // namespace corvane::bench
