// The Linux outputs against the recording stand-in of /dev/uinput: what the kernel
// would be told, read back from the simulation trace.
#include "keyboard_service.h"
#include "mouse_service.h"
#include "sim_trace.h"
#include "sim_uinput.h"
#include "outputs_uinput.h"
#include "vigem_service.h"
#include "wire_messages.h"

#include <linux/input-event-codes.h>

#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

using namespace corvane;
using corvane::test::ScopedEnv;
using corvane::test::SimTrace;

namespace {

using Batch = std::vector<std::array<int, 3>>;
// Expected events are {type, code, value} triples. This one is EV_SYN, SYN_REPORT, 0, the marker
// at which a reader takes the events before it as one change.
constexpr std::array<int, 3> syn{0, 0, 0};

// Each test gets a fresh service over the simulated device. What the service writes is read back
// through the trace and what it reports lands in log, so a test can check both sides of one call.
class UinputPadTest : public testing::Test {
protected:
    VigemService service{makeUinputPads(sim::simulatedUinput()),
                         [this](const std::string &line) { log.push_back(line); }};
    SimTrace trace;
    std::vector<std::string> log;
};

TEST_F(UinputPadTest, PadLooksLikeTheKernelsXbox360Pad)
{
    ASSERT_TRUE(service.initialize());
    EXPECT_EQ(service.system(), OutputSystem::uinput);
    // A user index is an XInput notion; a uinput pad has none, so the service must say so here and
    // return no index below instead of making up a number.
    EXPECT_FALSE(service.hasSlots());
    auto pad = service.addPad();
    ASSERT_TRUE(pad);
    EXPECT_EQ(service.userIndex(pad), std::nullopt);

    const auto created = trace.uinputDevices("Microsoft X-Box 360 pad");
    ASSERT_EQ(created.size(), 1u);
    const auto &device = created[0];
    // Bus 3 is BUS_USB. SDL builds its controller GUID from bus, vendor, product and version, so
    // changing one of these four numbers can cost the pad its button mapping in games.
    EXPECT_EQ(device["bus"], 3);
    EXPECT_EQ(device["vendor"], 0x045e);
    EXPECT_EQ(device["product"], 0x028e);
    EXPECT_EQ(device["version"], 0x0114);
    EXPECT_EQ(device["types"], nlohmann::json({1, 3, 21})); // EV_KEY, EV_ABS, EV_FF
    // BTN_A, B, X, Y, TL, TR, SELECT, START, MODE, THUMBL, THUMBR
    EXPECT_EQ(device["keys"], nlohmann::json({304, 305, 307, 308, 310, 311, 314, 315, 316, 317, 318}));
    // code, minimum, maximum, fuzz, flat
    EXPECT_EQ(device["abs"], nlohmann::json({{0, -32768, 32767, 16, 128},
                                              {1, -32768, 32767, 16, 128},
                                              {3, -32768, 32767, 16, 128},
                                              {4, -32768, 32767, 16, 128},
                                              {2, 0, 255, 0, 0},
                                              {5, 0, 255, 0, 0},
                                              {16, -1, 1, 0, 0},
                                              {17, -1, 1, 0, 0}}));
    // The empty array is spelled out because a default json value is null and would not compare
    // equal to it.
    EXPECT_EQ(device["rel"], nlohmann::json::array());
    // FF_RUMBLE, FF_PERIODIC, FF_SQUARE, FF_TRIANGLE, FF_SINE, FF_GAIN; 16 effects
    EXPECT_EQ(device["ff"], nlohmann::json({80, 81, 88, 89, 90, 96}));
    // Sixteen effects means ids 0 to 15; the effect table test below checks that id 16 is refused.
    EXPECT_EQ(device["effects"], 16);
    EXPECT_TRUE(trace.uinputBatches().empty()); // nothing written before the first state
}

// Each case starts from a neutral pad; only changes are written, each batch closed by
// SYN_REPORT.
TEST_F(UinputPadTest, StatesBecomeBatchesOfChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Starts from a neutral state and applies one change, so a case names just the controls it is
    // about and the rest stay at rest.
    auto with = [](auto change) {
        CorvaneState s;
        change(s);
        return s;
    };
    // The states go to one pad in order, and expected lists the batches of the whole run. A state
    // that changes nothing therefore shows up as a missing batch, not as an empty one.
    struct Case {
        const char *name;
        std::vector<CorvaneState> states;
        std::vector<Batch> expected;
    };
    // Sticks scale by 32767, so -1.0 gives -32767, while -1.2 gives about -39320 and is clamped to
    // -32768. Trigger 0.5 is 127.5 of 255 and rounds to 128. In the second trigger state rt goes
    // from 1.5 to 1.0, but both end at 255, so just lt is written. A state with a NaN is refused
    // whole: the press of A beside it must not get out either.
    const Case cases[] = {
        {"A pressed", {with([](auto &s) { s.a = true; })}, {{{1, 304, 1}, syn}}},
        {"repeat sends nothing",
         {with([](auto &s) { s.a = true; }), with([](auto &s) { s.a = true; }), CorvaneState{}},
         {{{1, 304, 1}, syn}, {{1, 304, 0}, syn}}},
        {"neutral sends nothing", {CorvaneState{}}, {}},
        {"home is the Guide button", {with([](auto &s) { s.home = true; })}, {{{1, 316, 1}, syn}}},
        {"every other button",
         {with([](auto &s) {
             // One state gives one batch however many buttons change. Within it the keys follow
             // the order in which the device lists them, which this comparison fixes.
             s.a = s.b = s.x = s.y = s.lb = s.rb = s.start = s.select = s.ls = s.rs = true;
         })},
         {{{1, 304, 1}, {1, 305, 1}, {1, 307, 1}, {1, 308, 1}, {1, 310, 1}, {1, 311, 1}, {1, 314, 1},
           {1, 315, 1}, {1, 317, 1}, {1, 318, 1}, syn}}},
        {"sticks: full range, y grows downwards",
         {with([](auto &s) { s.lx = 1.0; s.ly = -1.0; s.rx = -1.0; s.ry = 1.0; })},
         {{{3, 0, 32767}, {3, 1, -32767}, {3, 3, -32767}, {3, 4, 32767}, syn}}},
        {"sticks clamp beyond the range",
         {with([](auto &s) { s.lx = 1.2; s.ly = -1.2; })},
         {{{3, 0, 32767}, {3, 1, -32768}, syn}}},
        {"huge finite values saturate, as in the Windows report",
         {with([](auto &s) { s.lx = 1e308; s.ly = std::numeric_limits<double>::lowest(); s.rt = 1e308; })},
         {{{3, 0, 32767}, {3, 1, -32768}, {3, 5, 255}, syn}}},
        {"triggers round halves up and clamp",
         {with([](auto &s) { s.lt = 0.5; s.rt = 1.5; }), with([](auto &s) { s.lt = -0.2; s.rt = 1.0; })},
         {{{3, 2, 128}, {3, 5, 255}, syn}, {{3, 2, 0}, syn}}},
        {"d-pad as hat, opposite directions cancel",
         {with([](auto &s) { s.du = true; s.dl = true; }), with([](auto &s) { s.dd = true; s.dl = s.dr = true; })},
         {{{3, 16, -1}, {3, 17, -1}, syn}, {{3, 16, 0}, {3, 17, 1}, syn}}},
        {"a value that is not a number sends nothing", {with([&](auto &s) { s.a = true; s.lx = nan; })}, {}},
    };
    ASSERT_TRUE(service.initialize());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto pad = service.addPad();
        ASSERT_TRUE(pad);
        // Removing a pad that still holds something writes its releases, so the trace is cleared
        // here to keep the previous case out of this one.
        trace.clear();
        for (const CorvaneState &state : c.states)
            service.update(pad, state);
        EXPECT_EQ(trace.uinputBatches(), c.expected);
        // There are more cases than the four pads allowed, and no event loop runs between them.
        // The place must therefore be free as soon as the pad is removed, even while its device
        // still lingers.
        service.removePad(pad);
    }
    // One line for the whole table: the NaN case reports itself, and the clamped, huge and
    // repeated values pass without a word.
    ASSERT_EQ(log.size(), 1u);
    // rfind with position 0 is a starts-with check, so whatever follows this text in the line is
    // left open.
    EXPECT_EQ(log[0].rfind("[uinput] update error: lx is not a finite number", 0), 0u) << log[0];
}

TEST_F(UinputPadTest, FourPadsAtMostEachRemovedOnce)
{
    ASSERT_TRUE(service.initialize());
    // The pointers are kept so that a pad can be handed back to the service after it was removed.
    std::vector<std::shared_ptr<VirtualPad>> pads;
    for (int i = 0; i < 4; ++i)
        pads.push_back(service.addPad());
    // The fifth pad is refused with a null pointer; the create count below shows that no device
    // was made for it.
    EXPECT_EQ(service.addPad(), nullptr);
    service.removePad(pads[1]);
    service.removePad(pads[1]);
    // The device goes a moment after the removal, from the event loop. QTRY_COMPARE runs that loop
    // while it waits; a plain comparison here would come too early.
    QTRY_COMPARE(trace.calls("uinput_destroy").size(), 1u);
    // An update through a stale pointer must be ignored. The trace has not been cleared since the
    // start, so the empty batches also show that removing a neutral pad writes no releases.
    service.update(pads[1], CorvaneState{.a = true});
    EXPECT_TRUE(trace.uinputBatches().empty());
    EXPECT_TRUE(service.addPad());
    service.dispose();
    // Four pads plus the one added after the removal make five devices. Five destroys then mean
    // that dispose took the four still there and did not destroy the second pad again.
    EXPECT_EQ(trace.calls("uinput_create").size(), 5u);
    QTRY_COMPARE(trace.calls("uinput_destroy").size(), 5u);
    EXPECT_FALSE(service.available());
    // Reaching the limit, removing twice and updating a removed pad are ordinary use and are not
    // reported.
    EXPECT_TRUE(log.empty());
}

TEST_F(UinputPadTest, UnusableDeviceIsSaidOnceAndStaysHarmless)
{
    {
        ScopedEnv denied("CORVANE_SIM_UINPUT", "denied");
        EXPECT_FALSE(service.initialize());
        EXPECT_TRUE(service.driverMissing()); // a set-up step for the user
        // Both failures count as a missing driver, but the remedy differs: a node without
        // permission needs access, a node that is not there needs the module.
        EXPECT_EQ(service.setupNeed(), SetupNeed::access);
        EXPECT_EQ(service.addPad(), nullptr);
    }
    {
        ScopedEnv missing("CORVANE_SIM_UINPUT", "missing");
        // Trying again must work out the need afresh; a kept value would still say access here.
        EXPECT_FALSE(service.reinitialize());
        EXPECT_TRUE(service.driverMissing());
        EXPECT_EQ(service.setupNeed(), SetupNeed::module); // no node: load the module
    }
    // A set-up step is the server's advice to word, with its fix: no line of ours.
    EXPECT_EQ(log, std::vector<std::string>{});

    log.clear();
    // With the variable gone, the same service object recovers. The earlier failures must leave
    // nothing behind, neither the missing flag nor the need.
    ASSERT_TRUE(service.reinitialize());
    EXPECT_FALSE(service.driverMissing());
    EXPECT_EQ(service.setupNeed(), SetupNeed::none);
    auto pad = service.addPad();
    // Set after the pad exists, so that opening succeeds and the writes fail.
    ScopedEnv broken("CORVANE_SIM_UINPUT", "broken"); // e.g. access lost while running
    service.update(pad, CorvaneState{.a = true});
    service.update(pad, CorvaneState{.b = true});
    // Two updates fail but one line is logged: a pad updated many times a second would otherwise
    // flood the log with the same error.
    EXPECT_EQ(log, std::vector<std::string>{"[uinput] update error: write failed: No such device"});
    service.dispose();
}

// --- force feedback: what games do through the pad's event node -------------------------

ff_effect rumbleEffect(std::uint16_t strong, std::uint16_t weak, std::uint16_t length = 0, std::uint16_t delay = 0,
                       std::int16_t id = -1)
{
    ff_effect effect{};
    effect.type = FF_RUMBLE;
    // An id of -1 asks for a new effect. The id of an existing one changes that effect in place,
    // which is how the SDL case uses it.
    effect.id = id;
    effect.u.rumble.strong_magnitude = strong;
    effect.u.rumble.weak_magnitude = weak;
    // Both times are in milliseconds. A length of 0 plays until the effect is stopped, which is
    // why many cases below end with an explicit stop.
    effect.replay.length = length;
    effect.replay.delay = delay;
    return effect;
}

// A game on one pad: uploads and erases wait for the program's answer, as EVIOCSFF does.
struct Game {
    int device;
    // May stay null as long as heardAtLeast is not called, since that method follows the pointer
    // without a check.
    const std::vector<Rumble> *heard = nullptr; // what the program passed on

    // Effects with a time of their own: wait until the program passed on this many.
    void heardAtLeast(std::size_t count)
    {
        // Waiting runs the event loop, which the service's timers need to end or repeat an effect.
        // The five seconds are a limit for failure, not a delay.
        EXPECT_TRUE(QTest::qWaitFor([&] { return heard->size() >= count; }, 5000));
    }

    // The effect's id, or the refusal (-errno).
    int upload(const ff_effect &effect)
    {
        const int request = sim::gameUpload(device, effect);
        if (request < 0)
            return request;
        // Game and program share this thread, so the wait must run the event loop. Simply blocking
        // would keep the program from ever answering.
        if (!QTest::qWaitFor([&] { return sim::gameAnswer(request).has_value(); }, 5000))
            return -ETIMEDOUT;
        // The answer is 0 or a negative errno. The id is asked for just on success, because a
        // refused effect has none.
        const int answer = *sim::gameAnswer(request);
        return answer < 0 ? answer : *sim::gameEffectId(request);
    }
    int erase(int id)
    {
        const int request = sim::gameErase(device, id);
        // A request refused at once keeps its own errno; one that nobody answers becomes
        // -ETIMEDOUT, so a failed test shows which of the two happened.
        if (request < 0 || !QTest::qWaitFor([&] { return sim::gameAnswer(request).has_value(); }, 5000))
            return request < 0 ? request : -ETIMEDOUT;
        return *sim::gameAnswer(request);
    }
    // Each taken by the program before the game goes on, as a game's writes usually are.
    void play(int id, int count = 1)
    {
        // A count of 0 stops the effect, as in the kernel's interface.
        EXPECT_TRUE(sim::gamePlay(device, id, count));
        taken();
    }
    void gain(int gain)
    {
        // The gain runs from 0 to 0xffff and belongs to the pad, not to an effect.
        EXPECT_TRUE(sim::gameSetGain(device, gain));
        taken();
    }
    // Counts what the program has not yet read. Without this wait two quick writes could be read
    // together, and a rumble between them that a case expects might not be passed on.
    void taken() { EXPECT_TRUE(QTest::qWaitFor([&] { return sim::gameWaiting(device) == 0; }, 5000)); }
};

bool near(const std::vector<Rumble> &got, const std::vector<Rumble> &expected)
{
    // The lengths must match, so a rumble sent twice fails the test just as a missing one does.
    if (got.size() != expected.size())
        return false;
    // The tolerance is about six steps of 1/65535: enough for rounding, yet far below the gap
    // between any two rumbles that a case tells apart.
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::abs(got[i].large - expected[i].large) > 1e-4 || std::abs(got[i].small - expected[i].small) > 1e-4)
            return false;
    return true;
}

std::string shown(const std::vector<Rumble> &rumbles)
{
    std::string out;
    for (const Rumble &r : rumbles)
        out += rumbleMessage(r) + " ";
    return out;
}

// Each case ends with the motors still; a marker effect then shows that nothing came
// between the expected rumble and it.
TEST(UinputForceFeedback, EffectsAsGamesUseThem)
{
    constexpr std::uint16_t full = 0xffff;
    constexpr std::uint16_t half = 0x8000;
    // 0x8000 is 32768, so this is 32768 / 65535, slightly above 0.5.
    const double h = half / 65535.0;
    // The expected rumbles are what the service's handler hears up to the marker, in order.
    // Requests that leave the motors as they are add nothing to the list.
    struct Case {
        const char *name;
        std::function<void(Game &)> game;
        std::vector<Rumble> expected;
    };
    const Case cases[] = {
        {"upload and play: strong is the large motor, weak the small one",
         [](Game &g) {
             // Full strength of 0xffff becomes 1 and 0x4000 becomes 16384 / 65535, about 0.25. The
             // first effect on a new pad gets id 0.
             const int id = g.upload(rumbleEffect(full, 0x4000));
             EXPECT_EQ(id, 0);
             g.play(id);
             g.play(id, 0);
         },
         {{1, 0x4000 / 65535.0}, {0, 0}}},
        {"SDL: updates in place and plays again, stops by playing 0/0",
         [](Game &g) {
             const int id = g.upload(rumbleEffect(half, 0, 65535));
             g.play(id);
             // Three uploads and three plays must give three rumbles: changing a playing effect
             // and playing it again count as one change. Playing it at 0/0 then reads as a stop.
             EXPECT_EQ(g.upload(rumbleEffect(full, half, 65535, 0, static_cast<std::int16_t>(id))), id);
             g.play(id);
             EXPECT_EQ(g.upload(rumbleEffect(0, 0, 65535, 0, static_cast<std::int16_t>(id))), id);
             g.play(id);
         },
         {{h, 0}, {1, h}, {0, 0}}},
        {"erase stops a playing effect",
         [](Game &g) {
             const int id = g.upload(rumbleEffect(full, full));
             g.play(id);
             EXPECT_EQ(g.erase(id), 0);
             EXPECT_FALSE(sim::gamePlay(g.device, id, 1)); // the slot is free again
         },
         {{1, 1}, {0, 0}}},
        {"the gain scales every effect",
         [](Game &g) {
             // A gain set before an effect exists holds for it later, giving h, and a new gain
             // reaches an effect that is already playing. The stop at gain 0 changes nothing
             // audible, and the last gain must not bring the stopped effect back.
             g.gain(half);
             const int id = g.upload(rumbleEffect(full, full));
             g.play(id);
             g.gain(full);
             g.gain(0);
             g.play(id, 0);
             g.gain(full);
         },
         {{h, h}, {1, 1}, {0, 0}}},
        {"an effect with a length ends by itself",
         [](Game &g) {
             g.play(g.upload(rumbleEffect(full, 0, 60)));
             // Waits for the start and for the end after 60 ms; the marker would otherwise be
             // played while the effect still runs.
             g.heardAtLeast(2);
         },
         {{1, 0}, {0, 0}}},
        {"a count plays it that often, each time after its delay",
         [](Game &g) {
             // Phases long enough that a busy machine's late timer still lands in them.
             g.play(g.upload(rumbleEffect(0, full, 150, 150)), 2);
             // The motors run from 150 to 300 ms and from 450 to 600 ms, which makes four changes.
             // The first delay passes unheard because the motors are still already.
             g.heardAtLeast(4);
         },
         {{0, 1}, {0, 0}, {0, 1}, {0, 0}}},
        {"two effects: each motor the strongest",
         [](Game &g) {
             // Each motor takes the larger value, not the sum: large is 0.5 against 0.25, small is
             // 0.125 against 1, so both together give {h, 1}. Stopping one must fall back to the
             // other's own values.
             const int engine = g.upload(rumbleEffect(half, 0x2000));
             const int crash = g.upload(rumbleEffect(0x4000, full));
             EXPECT_EQ(crash, 1);
             g.play(engine);
             g.play(crash);
             g.play(engine, 0);
             g.play(crash, 0);
         },
         {{h, 0x2000 / 65535.0}, {h, 1}, {0x4000 / 65535.0, 1}, {0, 0}}},
        {"a periodic effect drives both motors",
         [](Game &g) {
             ff_effect sine{};
             sine.type = FF_PERIODIC;
             sine.id = -1;
             sine.u.periodic.waveform = FF_SINE;
             // The magnitude is signed and its sign merely flips the wave, so the strength is
             // 16384 / 32767, about 0.5. The motors get this steady level; no rumble follows the
             // 100 ms period.
             sine.u.periodic.magnitude = -0x4000;
             sine.u.periodic.period = 100;
             const int id = g.upload(sine);
             g.play(id);
             g.play(id, 0);
         },
         {{0x4000 / 32767.0, 0x4000 / 32767.0}, {0, 0}}},
        {"effects we cannot play are refused",
         [](Game &g) {
             // FF_CONSTANT is not among the effects the pad announces. The request must still be
             // answered, because a real game is blocked in its upload until then.
             ff_effect constant{};
             constant.type = FF_CONSTANT;
             constant.id = -1;
             EXPECT_EQ(g.upload(constant), -EINVAL);
         },
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimTrace trace;
        // Declared before the service whose handler appends to it, so it outlives that handler.
        std::vector<Rumble> rumbles;
        VigemService service(makeUinputPads(sim::simulatedUinput()), [](const std::string &) {});
        service.setRumbleHandler([&](const std::shared_ptr<VirtualPad> &, const Rumble &r) { rumbles.push_back(r); });
        ASSERT_TRUE(service.initialize());
        auto pad = service.addPad();
        ASSERT_TRUE(pad);
        // at() throws when the device was not created, which fails the case instead of reading
        // past the end.
        Game game{trace.uinputDevices("Microsoft X-Box 360 pad").at(0).at("device").get<int>(), &rumbles};
        c.game(game);
        // Weak but distinct: about 0.0039 and 0.0078, a pair that no case expects and that lies
        // well clear of zero.
        const ff_effect marker = rumbleEffect(0x0101, 0x0202);
        game.play(game.upload(marker));
        const Rumble mark{0x0101 / 65535.0, 0x0202 / 65535.0};
        std::vector<Rumble> expected = c.expected;
        expected.push_back(mark);
        // Waits for the marker to come last, not for a number of rumbles, so that surplus rumbles
        // are still in the list when it is compared.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !rumbles.empty() && near({rumbles.back()}, {mark}); }, 5000));
        EXPECT_TRUE(near(rumbles, expected)) << shown(rumbles) << "\n expected " << shown(expected);
        EXPECT_EQ(sim::gameWaiting(game.device), 0); // every request was answered
    }
}

// The answers the kernel gets are in the trace.
TEST(UinputForceFeedback, AnswersAreTraced)
{
    SimTrace trace;
    // No rumble handler is set here: requests have to be answered whether or not someone listens.
    VigemService service(makeUinputPads(sim::simulatedUinput()), [](const std::string &) {});
    ASSERT_TRUE(service.initialize());
    auto pad = service.addPad();
    Game game{trace.uinputDevices("Microsoft X-Box 360 pad").at(0).at("device").get<int>()};
    const int id = game.upload(rumbleEffect(1, 2));
    ff_effect constant{};
    constant.type = FF_CONSTANT;
    constant.id = -1;
    EXPECT_EQ(game.upload(constant), -EINVAL);
    EXPECT_EQ(game.erase(id), 0);
    const auto uploads = trace.calls("uinput_ff_upload");
    // The refused upload is traced too, in the order of the requests, so the second entry carries
    // -EINVAL.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0]["id"], 0);
    EXPECT_EQ(uploads[0]["type"], FF_RUMBLE);
    EXPECT_EQ(uploads[0]["retval"], 0);
    EXPECT_EQ(uploads[1]["retval"], -EINVAL);
    const auto erases = trace.calls("uinput_ff_erase");
    ASSERT_EQ(erases.size(), 1u);
    EXPECT_EQ(erases[0]["retval"], 0);
}

// The envelope of a periodic effect, in time passed in: no waiting.
TEST(UinputEffectTable, EnvelopeRampsAndTimesAreKept)
{
    using namespace std::chrono_literals;
    uinput::EffectTable table;
    ff_effect sine{};
    sine.type = FF_PERIODIC;
    // The table works with the id it is given, and 3 shows that it need not start at 0.
    sine.id = 3;
    sine.u.periodic.waveform = FF_SINE;
    sine.u.periodic.magnitude = 0x7fff;
    sine.u.periodic.envelope.attack_length = 100;
    sine.u.periodic.envelope.attack_level = 0;
    sine.u.periodic.envelope.fade_length = 100;
    sine.u.periodic.envelope.fade_level = 0;
    // With the delay the effect runs from 50 to 450 ms. The attack then takes 50 to 150 ms and the
    // fade 350 to 450 ms, both between level 0 and full.
    sine.replay.length = 400;
    sine.replay.delay = 50;
    // An hour past the clock's epoch, so that a time left at its default cannot be mistaken for
    // the start.
    const auto t0 = uinput::Clock::time_point{} + 1h;
    ASSERT_EQ(table.upload(sine, t0), 0);
    table.play(3, 1, t0);
    // next is when the table wants to be asked again. On a ramp that is 20 ms ahead (100 to 120,
    // 400 to 420); on a level stretch it is the next edge, the end of the delay at 50 or the start
    // of the fade at 350. Nothing means that no timer is needed.
    const struct {
        std::chrono::milliseconds at;
        double strength;
        std::optional<std::chrono::milliseconds> next;
    } moments[] = {
        {0ms, 0.0, 50ms},     // waiting for its delay
        {100ms, 0.5, 120ms},  // halfway up the attack, looked at again in a step
        {200ms, 1.0, 350ms},  // full until the fade begins
        {400ms, 0.5, 420ms},  // halfway down
        {450ms, 0.0, std::nullopt}, // over
    };
    for (const auto &m : moments) {
        SCOPED_TRACE(m.at.count());
        const auto now = t0 + m.at;
        const uinput::Motors motors = table.motors(now);
        EXPECT_NEAR(motors.large, m.strength, 1e-3);
        EXPECT_NEAR(motors.small, m.strength, 1e-3);
        const auto next = table.nextChange(now);
        EXPECT_EQ(next.has_value(), m.next.has_value());
        // Guards the dereference: if one side is empty, the check above has already failed and the
        // loop goes on.
        if (next && m.next) {
            EXPECT_EQ(*next - t0, *m.next);
        }
    }
    // This call takes no time, so the end must have been noted while the table was asked about 450
    // ms.
    EXPECT_FALSE(table.playing(3));
    EXPECT_EQ(table.upload(sine, t0), 0);
    sine.id = 16;
    // The pad offers 16 effects, so 15 is the last valid id and 16 must be refused, not stored.
    EXPECT_EQ(table.upload(sine, t0), -EINVAL);
}

// The position table's evdev column against the kernel's own names.
TEST(UinputKeyCodes, EveryCatalogueKeyHasItsOwnKernelCode)
{
    std::set<std::uint16_t> codes;
    for (const KeyDef *key : supportedKeys()) {
        // insert reports false for a value already in the set; two keys with one code could not be
        // told apart by the kernel.
        EXPECT_TRUE(codes.insert(key->evdevCode).second) << key->id << " shares its code";
        // Keys without the E0 prefix: the kernel's code is the scan code itself.
        if (!key->extended) {
            // For example space is 57 and W is 17 in both numberings. Extended keys have no such
            // rule, so the list below checks them by name.
            EXPECT_EQ(key->evdevCode, key->scanCode) << key->id;
        }
    }
    EXPECT_EQ(codes.size(), 97u);
    const std::pair<const char *, int> named[] = {
        {"esc", KEY_ESC}, {"q", KEY_Q}, {"quote", KEY_APOSTROPHE}, {"numMultiply", KEY_KPASTERISK},
        {"f11", KEY_F11}, {"f12", KEY_F12}, {"numDecimal", KEY_KPDOT},
        {"numEnter", KEY_KPENTER}, {"numDivide", KEY_KPSLASH}, {"ctrlRight", KEY_RIGHTCTRL},
        {"altRight", KEY_RIGHTALT}, {"home", KEY_HOME}, {"up", KEY_UP}, {"pageUp", KEY_PAGEUP},
        {"left", KEY_LEFT}, {"right", KEY_RIGHT}, {"end", KEY_END}, {"down", KEY_DOWN},
        {"pageDown", KEY_PAGEDOWN}, {"insert", KEY_INSERT}, {"delete", KEY_DELETE},
    };
    for (const auto &[id, code] : named) {
        const KeyDef *key = keysById(id);
        // Stops here on an unknown id, because the next line follows the pointer.
        ASSERT_NE(key, nullptr) << id;
        EXPECT_EQ(key->evdevCode, code) << id;
    }
}

TEST(UinputKeyboard, SyncSendsTheDifferenceReleasesFirst)
{
    SimTrace trace;
    KeyboardService keyboard(makeUinputKeyboard(sim::simulatedUinput(), {}));
    ASSERT_TRUE(keyboard.initialize());
    const auto created = trace.uinputDevices("Corvane virtual keyboard");
    ASSERT_EQ(created.size(), 1u);
    // The kernel drops events for keys a device did not declare, so the whole catalogue has to be
    // announced at creation.
    EXPECT_EQ(created[0]["keys"].size(), 97u);

    const KeyDef *w = keysById("w");
    const KeyDef *a = keysById("a");
    const KeyDef *d = keysById("d");
    // sync takes the full set of keys that should be down, not a change. W and A go down, the
    // repeat sends nothing, then W (17) and A (30) are released before D (32) is pressed. The
    // fourth call adds Enter alone, and dispose releases what is left: five calls, four batches.
    keyboard.sync({w, a});
    keyboard.sync({w, a});
    keyboard.sync({d});
    keyboard.sync({d, keysById("numEnter")});
    keyboard.dispose();
    const std::vector<Batch> expected = {
        {{1, 17, 1}, {1, 30, 1}, syn},
        {{1, 17, 0}, {1, 30, 0}, {1, 32, 1}, syn},
        {{1, 96, 1}, syn},
        {{1, 32, 0}, {1, 96, 0}, syn},
    };
    EXPECT_EQ(trace.uinputBatches(), expected);
    QTRY_COMPARE(trace.calls("uinput_destroy").size(), 1u);
}

TEST(UinputKeyboard, WithoutDeviceKeepsBookkeepingAndSaysWhy)
{
    SimTrace trace;
    ScopedEnv denied("CORVANE_SIM_UINPUT", "denied");
    std::vector<std::string> log;
    KeyboardService keyboard(
        makeUinputKeyboard(sim::simulatedUinput(), [&](const std::string &line) { log.push_back(line); }));
    EXPECT_FALSE(keyboard.initialize());
    // Without a device the set of held keys is still kept, so callers see the same state as on a
    // working system.
    keyboard.sync({keysById("space")});
    EXPECT_EQ(keyboard.held().size(), 1u);
    // Disposing must clear that set as well, although there is nothing to release.
    keyboard.dispose();
    EXPECT_TRUE(keyboard.held().empty());
    // The trace stays wholly empty: no device was created, and neither sync nor dispose tried to
    // write.
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_EQ(log, std::vector<std::string>{}); // a set-up step: the server's advice says it
}

TEST(UinputMouse, MessagesBecomeBatches)
{
    // An empty optional means that the message says nothing about that button or the wheel, which
    // differs from false, a release.
    auto delta = [](double dx, double dy, std::optional<bool> ld = {}, std::optional<bool> rd = {},
                    std::optional<double> sc = {}) { return MouseDelta{dx, dy, ld, rd, sc}; };
    struct Case {
        const char *name;
        std::vector<MouseDelta> messages;
        std::vector<Batch> expected;
    };
    // Motion is rounded message by message with no remainder kept, so ten times 0.3 moves nothing.
    // The wheel does keep one: two halves send 60 units each, and the second completes the 120
    // that make a notch. A zero axis is left out of the batch, and a button that is already down
    // is not sent again.
    const Case cases[] = {
        {"rounded per message", {delta(2.5, -0.4)}, {{{2, 0, 3}, syn}}},
        {"both axes, halves away from zero", {delta(-0.5, -2.5)}, {{{2, 0, -1}, {2, 1, -3}, syn}}},
        {"motion under half a pixel is lost", std::vector<MouseDelta>(10, delta(0.3, 0.2)), {}},
        {"button edges only",
         {delta(0, 0, true), delta(0, 0, true), delta(0, 0, false), delta(0, 0, {}, true), delta(0, 0, {}, false)},
         {{{1, 272, 1}, syn}, {{1, 272, 0}, syn}, {{1, 273, 1}, syn}, {{1, 273, 0}, syn}}},
        {"wheel: 120 high-resolution units per notch",
         {delta(0, 0, {}, {}, 1.0), delta(0, 0, {}, {}, -2.0)},
         {{{2, 11, 120}, {2, 8, 1}, syn}, {{2, 11, -240}, {2, 8, -2}, syn}}},
        {"half notches add up to a notch",
         {delta(0, 0, {}, {}, 0.5), delta(0, 0, {}, {}, 0.5)},
         {{{2, 11, 60}, syn}, {{2, 11, 60}, {2, 8, 1}, syn}}},
        {"one message: motion, button, wheel in that order",
         {delta(1, 0, true, {}, 1.0)},
         {{{2, 0, 1}, syn}, {{1, 272, 1}, syn}, {{2, 11, 120}, {2, 8, 1}, syn}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mouse for each case, because held buttons and a partial notch would carry over.
        SimTrace trace;
        MouseService mouse(makeUinputMouse(sim::simulatedUinput(), {}));
        ASSERT_TRUE(mouse.initialize());
        const auto created = trace.uinputDevices("Corvane virtual mouse");
        ASSERT_EQ(created.size(), 1u);
        // REL_X, REL_Y, REL_WHEEL and REL_WHEEL_HI_RES; the keys are BTN_LEFT and BTN_RIGHT.
        EXPECT_EQ(created[0]["rel"], nlohmann::json({0, 1, 8, 11}));
        EXPECT_EQ(created[0]["keys"], nlohmann::json({272, 273}));
        for (const MouseDelta &m : c.messages)
            mouse.handle(m);
        EXPECT_EQ(trace.uinputBatches(), c.expected);
    }
}

// Whatever a device holds is let go and synced before it goes, and the device stays a
// moment so that readers get those events (the kernel drops unread ones with it).
TEST(UinputRemoval, ReleasesFirstThenTheDeviceLingersBeforeItGoes)
{
    // The device goes from the event loop once its moment is over, while the service lives.
    const auto gone = [](const SimTrace &trace) {
        // Has to be called while the service is in scope, so each case below waits inside its own
        // function.
        return QTest::qWaitFor([&] { return trace.calls("uinput_destroy").size() == 1; }, 2000);
    };
    struct Case {
        const char *name;
        std::function<void(const SimTrace &)> holdThenRemove;
        Batch release;
    };
    const Case cases[] = {
        {"pad",
         [&](const SimTrace &trace) {
             VigemService pads(makeUinputPads(sim::simulatedUinput()), [](const std::string &) {});
             pads.initialize();
             auto pad = pads.addPad();
             // Holds a key and an axis, so the release batch has to reset both kinds, the key
             // first.
             pads.update(pad, CorvaneState{.lx = 1.0, .a = true});
             // Drops the creation and the press, which leaves just the removal for the two-line
             // check at the end.
             trace.clear();
             pads.removePad(pad);
             pads.update(pad, CorvaneState{.b = true}); // gone: nothing more is written
             EXPECT_TRUE(gone(trace));
         },
         {{1, 304, 0}, {3, 0, 0}, syn}},
        {"keyboard",
         [&](const SimTrace &trace) {
             KeyboardService keyboard(makeUinputKeyboard(sim::simulatedUinput(), {}));
             keyboard.initialize();
             keyboard.sync({keysById("space")});
             trace.clear();
             keyboard.dispose();
             EXPECT_TRUE(gone(trace));
         },
         {{1, 57, 0}, syn}},
        {"mouse",
         [&](const SimTrace &trace) {
             MouseService mouse(makeUinputMouse(sim::simulatedUinput(), {}));
             mouse.initialize();
             mouse.handle(MouseDelta{0, 0, true, {}, {}});
             trace.clear();
             mouse.dispose();
             // Motion after dispose must be ignored; a write would appear as a third line.
             mouse.handle(MouseDelta{5, 5, {}, {}, {}});
             EXPECT_TRUE(gone(trace));
         },
         {{1, 272, 0}, syn}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SimTrace trace;
        c.holdThenRemove(trace);
        const auto lines = trace.lines();
        // Exactly one write and one destroy: this also catches a second removal when the service
        // itself is destroyed.
        ASSERT_EQ(lines.size(), 2u) << nlohmann::json(lines).dump();
        EXPECT_EQ(lines[0]["call"], "uinput_write");
        EXPECT_EQ(lines[0]["events"].get<Batch>(), c.release);
        EXPECT_EQ(lines[1]["call"], "uinput_destroy");
        // The times are in nanoseconds, so the device must stay at least 40 ms after its last
        // events. There is just a lower bound, since a busy machine may take longer.
        EXPECT_GE(lines[1]["t_ns"].get<std::int64_t>() - lines[0]["t_ns"].get<std::int64_t>(), 40'000'000);
    }
}

} // namespace
