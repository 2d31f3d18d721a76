/*
 * Runs VigemService against simulated client libraries whose behaviour is set through environment
 * variables. The tests judge the service by its return values, its log lines and the library calls
 * recorded in a trace. Each test builds a service through the fixture and initializes it, and pads
 * are added only after that succeeds. Several services in one process share the same simulated
 * bus, so slots taken by one are missing for another. The variables are scoped, which lets a test
 * change the bus for one step and then put it back.
 */
#include "vigem_service.h"

#include "corvane_sim_paths.h"
#include "sim_trace.h"
#include "sim_vigem_hooks.h"

#include <QLibrary>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvane;
using corvane::test::ScopedEnv;
using corvane::test::SimTrace;

namespace {

class VigemServiceTest : public testing::Test {
protected:
    std::unique_ptr<VigemService> make(const char *library = sim::vigemLibraryPath)
    {
        // The log callback captures the fixture, so a service must not outlive it. The tests keep
        // their services as locals of the test body, which end first.
        return std::make_unique<VigemService>(QString::fromUtf8(library),
                                              [this](const std::string &line) { log.push_back(line); });
    }
    // Counts calls since the trace was last cleared, across all services of the test, not per
    // service.
    std::size_t count(const char *call) const { return trace.calls(call).size(); }

    SimTrace trace;
    // With no delay the user index can be read straight after addPad. The delay test overrides
    // this with its own inner scope.
    ScopedEnv delay{"CORVANE_SIM_USER_INDEX_DELAY_MS", "0"};
    std::vector<std::string> log;
};

TEST_F(VigemServiceTest, ConnectedPadReceivesReportByValue)
{
    auto service = make();
    ASSERT_TRUE(service->initialize());
    EXPECT_TRUE(service->available());
    EXPECT_FALSE(service->driverMissing());
    auto pad = service->addPad();
    ASSERT_TRUE(pad);
    EXPECT_EQ(service->padCount(), 1u);

    CorvaneState state;
    state.b = true;
    state.home = true;
    state.lx = 1.0;
    state.ly = 1.0;
    state.rt = 0.5;
    service->update(pad, state);

    // Little-endian report: b is 0x2000, giving 00 20, and home sets no bit. The triggers follow,
    // lt 0 and rt 0.5 * 255 = 127.5, rounded to 0x80. Then lx 32767 is ff 7f, and ly is negated to
    // -32767, which is 01 80. The right stick stays zero.
    const std::vector<std::uint8_t> expected{0x00, 0x20, 0x00, 0x80, 0xff, 0x7f, 0x01, 0x80, 0, 0, 0, 0};
    EXPECT_EQ(trace.reports(), std::vector<std::vector<std::uint8_t>>{expected});
    // The target must be on the bus before its notification is registered, and both come before
    // the first report.
    const std::vector<std::string> calls{"vigem_alloc", "vigem_connect", "vigem_target_x360_alloc",
                                         "vigem_target_add", "vigem_target_x360_register_notification",
                                         "vigem_target_x360_update"};
    EXPECT_EQ(trace.callNames(), calls);
    EXPECT_TRUE(log.empty());

    // Every line carries the monotonic time of the call, for latency measurements.
    std::int64_t previous = 0;
    for (const auto &line : trace.lines()) {
        ASSERT_TRUE(line["t_ns"].is_number_integer()) << line.dump();
        // Equal times are allowed, since two calls may fall within one clock tick.
        EXPECT_GE(line["t_ns"].get<std::int64_t>(), previous);
        previous = line["t_ns"].get<std::int64_t>();
    }
}

TEST_F(VigemServiceTest, AtMostFourPadsAndEachRemovedOnce)
{
    auto service = make();
    ASSERT_TRUE(service->initialize());
    std::vector<std::shared_ptr<VirtualPad>> pads;
    for (int i = 0; i < 4; ++i)
        pads.push_back(service->addPad());
    EXPECT_TRUE(std::all_of(pads.begin(), pads.end(), [](const auto &p) { return p != nullptr; }));

    // The limit of four is kept by the service itself, and reaching it is not logged as an error.
    EXPECT_EQ(service->addPad(), nullptr);
    EXPECT_EQ(count("vigem_target_x360_alloc"), 4u); // refused before asking the bus
    EXPECT_TRUE(log.empty());

    // The second removal must do nothing: freeing a target twice would corrupt the library's
    // memory. The test's own shared pointer keeps the pad object readable after removal.
    service->removePad(pads[1]);
    service->removePad(pads[1]);
    EXPECT_TRUE(pads[1]->removed());
    EXPECT_EQ(count("vigem_target_remove"), 1u);
    EXPECT_EQ(count("vigem_target_free"), 1u);

    service->update(pads[1], CorvaneState{});
    EXPECT_EQ(count("vigem_target_x360_update"), 0u);
    EXPECT_EQ(service->userIndex(pads[1]), std::nullopt);

    // Removal gives the place back, so 4 - 1 + 1 pads fit again.
    EXPECT_NE(service->addPad(), nullptr);
    EXPECT_EQ(service->padCount(), 4u);
}

TEST_F(VigemServiceTest, UserIndexFollowsTheBusSlots)
{
    struct Case {
        QByteArray order;
        std::vector<unsigned> expected;
    };
    // The order lists the slots to hand out first, and slots left out follow in ascending order:
    // "3" gives 3, then 0 and 1.
    const Case cases[] = {{"", {0, 1, 2}}, {"3", {3, 0, 1}}, {"2,3,1,0", {2, 3, 1}}};
    for (const auto &c : cases) {
        // The service of the previous round is already destroyed here. The expected numbers need
        // that, because they assume all four slots are free.
        ScopedEnv order("CORVANE_SIM_SLOT_ORDER", c.order);
        auto service = make();
        ASSERT_TRUE(service->initialize());
        std::vector<unsigned> indices;
        // A missing index becomes 99, which no slot can have, so it shows up as a mismatch.
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            indices.push_back(service->userIndex(service->addPad()).value_or(99));
        EXPECT_EQ(indices, c.expected) << c.order.constData();
    }
}

TEST_F(VigemServiceTest, UserIndexAppearsAfterADelay)
{
    ScopedEnv slow("CORVANE_SIM_USER_INDEX_DELAY_MS", "100");
    auto service = make();
    ASSERT_TRUE(service->initialize());
    auto first = service->addPad();
    // addPad does not wait for the bus to assign an index. Until it has one, the answer is empty,
    // not 0, which would be a valid slot.
    EXPECT_EQ(service->userIndex(first), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->userIndex(first).has_value(); }, 5000));
    EXPECT_EQ(service->userIndex(first), 0u);

    // A freed slot is given out again.
    auto second = service->addPad();
    // The second pad was added while the first still held slot 0, so it has slot 1. Removing the
    // first leaves 0 as the lowest free slot for the third.
    service->removePad(first);
    auto third = service->addPad();
    EXPECT_TRUE(QTest::qWaitFor([&] { return service->userIndex(third).has_value(); }, 5000));
    EXPECT_EQ(service->userIndex(third), 0u);
    EXPECT_EQ(service->userIndex(second), 1u);
}

TEST_F(VigemServiceTest, LibraryWithoutUserIndexStillWorks)
{
    auto service = make(sim::vigemNoIndexLibraryPath);
    ASSERT_TRUE(service->initialize());
    auto pad = service->addPad();
    ASSERT_TRUE(pad);
    // The user index export is optional: without it initialization still succeeds and the index
    // just stays unknown.
    EXPECT_EQ(service->userIndex(pad), std::nullopt);
    service->update(pad, CorvaneState{});
    EXPECT_EQ(count("vigem_target_x360_update"), 1u);
    // Such a library calls its notification without our user data: no rumble from it.
    EXPECT_EQ(count("vigem_target_x360_register_notification"), 0u);
}

// Each failed initialisation logs one line, leaves the service harmless and frees
// any client it allocated.
TEST_F(VigemServiceTest, FailedInitialisation)
{
    struct Case {
        const char *name;
        QByteArray library;
        const char *env;
        QByteArray value;
        std::string logLine; // exact, or a prefix when it ends in "…"
        bool driverMissing;
    };
    // The rows fail at successive stages: loading the library, resolving its exports, allocating
    // the client and connecting. Only the missing driver sets driverMissing; another connect code
    // does not.
    const Case cases[] = {
        {"driver missing", sim::vigemLibraryPath, "CORVANE_SIM_DRIVER", "missing",
         "[ViGEm] init failed: ViGEmBus driver not installed", true},
        {"other connect code", sim::vigemLibraryPath, "CORVANE_SIM_CONNECT_CODE", "e0000007",
         "[ViGEm] init failed: vigem_connect: 0xe0000007", false},
        {"null client", sim::vigemLibraryPath, "CORVANE_SIM_NULL", "vigem_alloc",
         "[ViGEm] init failed: vigem_alloc returned null", false},
        {"no library", "ViGEmClient.dll", "CORVANE_SIM_DRIVER", "", "[ViGEm] init failed: …", false},
        {"missing export", sim::inputLibraryPath, "CORVANE_SIM_DRIVER", "",
         "[ViGEm] init failed: missing export vigem_alloc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Trace and log belong to the fixture and would otherwise carry over from the previous
        // row.
        trace.clear();
        log.clear();
        ScopedEnv env(c.env, c.value);
        auto service = make(c.library.constData());
        // A failure must not stick or pile up: the second attempt runs in full and logs its own
        // line, which makes two lines per row.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_FALSE(service->initialize());
            EXPECT_FALSE(service->available());
            EXPECT_EQ(service->driverMissing(), c.driverMissing);
            EXPECT_EQ(service->addPad(), nullptr);
        }
        ASSERT_EQ(log.size(), 2u);
        // The ellipsis takes several bytes in UTF-8, so its length is measured and not assumed to
        // be one.
        if (c.logLine.ends_with("…"))
            EXPECT_TRUE(log[0].starts_with(c.logLine.substr(0, c.logLine.size() - std::string("…").size())));
        else
            EXPECT_EQ(log[0], c.logLine);
        // Each allocated client is freed: two attempts without a driver give two allocations and
        // two frees. When vigem_alloc returns null its two calls are still traced, but there is
        // nothing to free, so 2 - 2 = 0.
        EXPECT_EQ(count("vigem_free"), count("vigem_alloc") - (c.value == "vigem_alloc" ? 2 : 0));
        // No attempt ever connected, so dispose must not disconnect.
        service->dispose();
        EXPECT_EQ(count("vigem_disconnect"), 0u);
    }
}

TEST_F(VigemServiceTest, ReinitializeAfterTheDriverArrives)
{
    auto service = make();
    {
        ScopedEnv missing("CORVANE_SIM_DRIVER", "missing");
        EXPECT_FALSE(service->initialize());
        EXPECT_TRUE(service->driverMissing());
        EXPECT_FALSE(service->reinitialize()); // still missing: flag cleared, then set again
    }
    // The end of the scope restores the driver, but the service does not notice by itself. Its
    // state stays as the last attempt left it until reinitialize runs.
    EXPECT_FALSE(service->available());
    ASSERT_TRUE(service->driverMissing());
    EXPECT_TRUE(service->reinitialize());
    EXPECT_TRUE(service->available());
    EXPECT_FALSE(service->driverMissing());
    EXPECT_NE(service->addPad(), nullptr);
}

TEST_F(VigemServiceTest, RefusedTargetIsFreedAndLogged)
{
    auto owner = make();
    ASSERT_TRUE(owner->initialize());
    // These pads count against the owner's own limit only. The other service still has room by its
    // own count, so its request reaches the bus and is refused there.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(owner->addPad());

    auto other = make(); // same bus, no free slot left
    ASSERT_TRUE(other->initialize());
    EXPECT_EQ(other->addPad(), nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "[ViGEm] addPad failed: vigem_target_add: 0xe0000003");
    const auto adds = trace.calls("vigem_target_add");
    const auto frees = trace.calls("vigem_target_free");
    ASSERT_EQ(frees.size(), 1u);
    // The last add is the refused one. Its target was allocated but never plugged in, so it is
    // freed without a remove.
    EXPECT_EQ(frees[0]["target"], adds.back()["target"]);
    EXPECT_EQ(other->padCount(), 0u);

    // The bus is still full, but allocation comes before the add, so the log names the allocation.
    ScopedEnv nullTarget("CORVANE_SIM_NULL", "vigem_target_x360_alloc");
    auto third = make();
    ASSERT_TRUE(third->initialize());
    EXPECT_EQ(third->addPad(), nullptr);
    EXPECT_EQ(log.back(), "[ViGEm] addPad failed: vigem_target_x360_alloc returned null");
}

TEST_F(VigemServiceTest, NonFiniteStateIsNeverSent)
{
    auto service = make();
    ASSERT_TRUE(service->initialize());
    auto pad = service->addPad();
    CorvaneState state;
    state.lt = std::numeric_limits<double>::infinity();
    // The bad value costs just this one report: update logs the field's name and returns, and the
    // pad goes on working.
    service->update(pad, state);
    EXPECT_EQ(count("vigem_target_x360_update"), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with("[ViGEm] update error: lt ")) << log[0];

    service->update(pad, CorvaneState{});
    EXPECT_EQ(count("vigem_target_x360_update"), 1u);
}

TEST_F(VigemServiceTest, DisposeUnplugsEverythingAndDisconnects)
{
    auto service = make();
    ASSERT_TRUE(service->initialize());
    auto first = service->addPad();
    auto second = service->addPad();
    // Taken before the trace is cleared, so that the targets can still be matched afterwards.
    const auto adds = trace.calls("vigem_target_add");
    trace.clear();

    service->dispose();
    // Per pad, the notification ends before its target is removed, and the target is freed last.
    // The client is disconnected and freed only after both pads, since removing a target needs it.
    const std::vector<std::string> calls{"vigem_target_x360_unregister_notification", "vigem_target_remove",
                                         "vigem_target_free", "vigem_target_x360_unregister_notification",
                                         "vigem_target_remove", "vigem_target_free", "vigem_disconnect", "vigem_free"};
    EXPECT_EQ(trace.callNames(), calls);
    const auto removes = trace.calls("vigem_target_remove");
    EXPECT_EQ(removes[0]["target"], adds[0]["target"]); // in insertion order
    EXPECT_EQ(removes[1]["target"], adds[1]["target"]);
    EXPECT_TRUE(first->removed());
    EXPECT_TRUE(second->removed());
    EXPECT_FALSE(service->available());
    EXPECT_EQ(service->padCount(), 0u);

    // Neither a late update nor a second dispose reaches the library, so the trace stays at eight
    // calls.
    service->update(first, CorvaneState{});
    service->dispose();
    EXPECT_EQ(trace.lines().size(), calls.size());

    // The service can be started again.
    EXPECT_TRUE(service->initialize());
    EXPECT_NE(service->addPad(), nullptr);
}

// A game sets the motors of one of our targets: the bus calls the notification on a thread
// of its own, and the service hands it on from the event loop, 0–255 as 0–1, only changes.
TEST_F(VigemServiceTest, GamesRumbleComesBackThroughTheNotification)
{
    // Loading the same path again yields the library instance the service uses, so a notification
    // fired here reaches the service's targets.
    QLibrary bus(QString::fromUtf8(sim::vigemLibraryPath));
    const auto fire = reinterpret_cast<sim::FireX360Notification::Fn>(bus.resolve(sim::FireX360Notification::name));
    ASSERT_NE(fire, nullptr);

    auto service = make();
    // Raw pointers serve only to compare identity; first and second keep the pads alive.
    std::vector<std::pair<VirtualPad *, Rumble>> heard;
    service->setRumbleHandler([&](const std::shared_ptr<VirtualPad> &pad, const Rumble &r) { heard.emplace_back(pad.get(), r); });
    ASSERT_TRUE(service->initialize());
    auto first = service->addPad();
    auto second = service->addPad();
    const auto adds = trace.calls("vigem_target_add");
    const auto target = [&](int i) { return adds.at(i).at("target").get<std::uint64_t>(); };
    EXPECT_EQ(count("vigem_target_x360_register_notification"), 2u);

    EXPECT_EQ(fire(target(1), 255, 64, 1), 1);
    EXPECT_TRUE(heard.empty()); // never from inside the bus's call: from the event loop
    // QTRY_COMPARE runs the event loop while it waits, which is what lets the queued rumble
    // arrive.
    QTRY_COMPARE(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, second.get());
    EXPECT_EQ(heard[0].second, (Rumble{1.0, 64 / 255.0}));

    // Had the repeat been passed on, it would take place 1 in the list, ahead of the first pad's
    // rumble.
    fire(target(1), 255, 64, 1); // games repeat themselves: nothing new
    fire(target(0), 0, 128, 0);
    QTRY_COMPARE(heard.size(), 2u);
    EXPECT_EQ(heard[1].first, first.get());
    EXPECT_EQ(heard[1].second, (Rumble{0.0, 128 / 255.0}));

    // A pad removed while it rumbles is told a stop first; its notification ends.
    service->removePad(second);
    // The stop is delivered inside removePad, so no event loop is needed before this check.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].first, second.get());
    EXPECT_TRUE(heard[2].second.stopped());
    EXPECT_EQ(count("vigem_target_x360_unregister_notification"), 1u);
    EXPECT_EQ(fire(target(1), 10, 10, 1), 0);

    // Four shots were fired: the first, its repeat, the other pad's and the one after removal. The
    // last is traced too, but as not delivered.
    const auto fired = trace.calls("x360_notification");
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_EQ(fired[0]["large"], 255);
    EXPECT_EQ(fired[0]["small"], 64);
    EXPECT_EQ(fired[0]["delivered"], 1);
    EXPECT_EQ(fired[3]["delivered"], 0);
}

} // namespace
