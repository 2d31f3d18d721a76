// The Linux outputs against the recording stand-in of /dev/uinput: what the kernel
// would be told, read back from the simulation trace.
#include "keyboard_service.h"
#include "key_codes.h"
#include "mouse_service.h"
#include "sim_trace.h"
#include "sim_uinput.h"
#include "uinput_outputs.h"
#include "vigem_service.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace corvane;
using corvane::test::ScopedEnv;
using corvane::test::SimTrace;

namespace {

using Batch = std::vector<std::array<int, 3>>;
// The closing event of a batch, written as type, code and value: EV_SYN, SYN_REPORT, 0.
constexpr std::array<int, 3> syn{0, 0, 0};

// Joins a service over the simulated device with the trace of what it wrote and the lines it
// logged. Each test starts with its own three, so counts begin at zero.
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
    EXPECT_FALSE(service.hasSlots());
    auto pad = service.addPad();
    ASSERT_TRUE(pad);
    // There is no XInput slot behind a uinput pad, hence an empty index and not 0, which would
    // name the first player.
    EXPECT_EQ(service.userIndex(pad), std::nullopt);

    const auto created = trace.uinputDevices("Microsoft X-Box 360 pad");
    ASSERT_EQ(created.size(), 1u);
    const auto &device = created[0];
    // BUS_USB, followed by the ids by which games and SDL recognise the controller and choose its
    // button layout.
    EXPECT_EQ(device["bus"], 3);
    EXPECT_EQ(device["vendor"], 0x045e);
    EXPECT_EQ(device["product"], 0x028e);
    EXPECT_EQ(device["version"], 0x0114);
    // EV_KEY and EV_ABS: this pad announces buttons and axes but no force feedback.
    EXPECT_EQ(device["types"], nlohmann::json({1, 3}));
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
    // Compared with an explicit empty array, as a default json value is null.
    EXPECT_EQ(device["rel"], nlohmann::json::array());
    EXPECT_TRUE(trace.uinputBatches().empty()); // nothing written before the first state
}

// Each case starts from a neutral pad; only changes are written, each batch closed by
// SYN_REPORT.
TEST_F(UinputPadTest, StatesBecomeBatchesOfChanges)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Builds a state from a neutral one, so that a case shows just what differs from rest.
    auto with = [](auto change) {
        CorvaneState s;
        change(s);
        return s;
    };
    // All states of a case go to the same pad; expected holds the batches they produce together,
    // and a state without effect adds none.
    struct Case {
        const char *name;
        std::vector<CorvaneState> states;
        std::vector<Batch> expected;
    };
    // A stick at -1.0 gives -32767, and -1.2 is clamped to -32768. Trigger 0.5 is 127.5 and rounds
    // to 128; a step from 1.5 to 1.0 stays at 255 and is not sent. With left and right both held
    // the hat returns to 0. The pad declares key 316, yet home writes nothing. A NaN stops the
    // whole state, including the A pressed with it.
    const Case cases[] = {
        {"A pressed", {with([](auto &s) { s.a = true; })}, {{{1, 304, 1}, syn}}},
        {"repeat sends nothing",
         {with([](auto &s) { s.a = true; }), with([](auto &s) { s.a = true; }), CorvaneState{}},
         {{{1, 304, 1}, syn}, {{1, 304, 0}, syn}}},
        {"neutral sends nothing", {CorvaneState{}}, {}},
        {"home is not carried", {with([](auto &s) { s.home = true; })}, {}},
        {"every other button",
         {with([](auto &s) {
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
        // Clears away the releases written when the previous case's pad was removed with controls
        // still held.
        trace.clear();
        for (const CorvaneState &state : c.states)
            service.update(pad, state);
        EXPECT_EQ(trace.uinputBatches(), c.expected);
        // Gives the place back; with four pads at most, the table would otherwise run out of them.
        service.removePad(pad);
    }
    // The NaN case alone is logged; clamping a value is not an error.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("[uinput] update error: lx is not a finite number", 0), 0u) << log[0];
}

TEST_F(UinputPadTest, FourPadsAtMostEachRemovedOnce)
{
    ASSERT_TRUE(service.initialize());
    std::vector<std::shared_ptr<VigemPad>> pads;
    for (int i = 0; i < 4; ++i)
        pads.push_back(service.addPad());
    // A fifth pad is refused with null, and the create count further down shows that no device was
    // made for it.
    EXPECT_EQ(service.addPad(), nullptr);
    service.removePad(pads[1]);
    service.removePad(pads[1]);
    // The second removal of the same pad did nothing. The device goes within the call, so no
    // waiting is needed.
    EXPECT_EQ(trace.calls("uinput_destroy").size(), 1u);
    service.update(pads[1], CorvaneState{.a = true});
    // Covers the update of the removed pad, and also that pads which were at rest have nothing to
    // release.
    EXPECT_TRUE(trace.uinputBatches().empty());
    EXPECT_TRUE(service.addPad());
    service.dispose();
    // Four pads and the one that took the freed place. Five destroys match them, so dispose
    // removed the remaining four and left the gone one alone.
    EXPECT_EQ(trace.calls("uinput_create").size(), 5u);
    EXPECT_EQ(trace.calls("uinput_destroy").size(), 5u);
    EXPECT_FALSE(service.available());
    EXPECT_TRUE(log.empty());
}

TEST_F(UinputPadTest, UnusableDeviceIsSaidOnceAndStaysHarmless)
{
    {
        // Set after the service was built, so it takes effect when the device is opened.
        ScopedEnv denied("CORVANE_SIM_UINPUT", "denied");
        EXPECT_FALSE(service.initialize());
        EXPECT_TRUE(service.driverMissing()); // a set-up step for the user
        EXPECT_EQ(service.setupNeed(), SetupNeed::access);
        EXPECT_EQ(service.addPad(), nullptr);
    }
    {
        ScopedEnv missing("CORVANE_SIM_UINPUT", "missing");
        // The second attempt has to replace the need found by the first, from access to module.
        EXPECT_FALSE(service.reinitialize());
        EXPECT_TRUE(service.driverMissing());
        EXPECT_EQ(service.setupNeed(), SetupNeed::module); // no node: load the module
    }
    // Each failed attempt logs one line that ends with the system's reason, which tells the two
    // causes apart.
    EXPECT_EQ(log, (std::vector<std::string>{"[uinput] init failed: cannot open /dev/uinput: Permission denied",
                                              "[uinput] init failed: cannot open /dev/uinput: No such file or directory"}));

    log.clear();
    ASSERT_TRUE(service.reinitialize());
    EXPECT_FALSE(service.driverMissing());
    EXPECT_EQ(service.setupNeed(), SetupNeed::none);
    auto pad = service.addPad();
    // The pad was created while the device still worked, so here it is the writes that fail.
    ScopedEnv broken("CORVANE_SIM_UINPUT", "broken"); // e.g. access lost while running
    service.update(pad, CorvaneState{.a = true});
    service.update(pad, CorvaneState{.b = true});
    // Both updates fail, but the error is said once and not for each state.
    EXPECT_EQ(log, std::vector<std::string>{"[uinput] update error: write failed: No such device"});
    service.dispose();
}

TEST(UinputKeyCodes, EveryCatalogueKeyHasItsOwnCode)
{
    std::set<std::uint16_t> codes;
    for (const KeyDef *key : supportedKeys()) {
        const auto code = uinput::keyCodeFor(key->id);
        // Stops at a key without a code, because the next lines read the optional.
        ASSERT_TRUE(code) << key->id;
        // A second key with the same code would not be inserted, and the kernel could not tell the
        // two apart.
        EXPECT_TRUE(codes.insert(*code).second) << key->id << " shares its code";
        // Keys without the E0 prefix: the kernel's code is the scan code itself.
        if (!key->extended) {
            EXPECT_EQ(*code, key->scanCode) << key->id;
        }
    }
    EXPECT_EQ(codes.size(), 97u);
    // Extended keys do not follow their scan codes, so these 14 are checked by number.
    const std::pair<const char *, int> extended[] = {
        {"numEnter", 96}, {"numDivide", 98}, {"ctrlRight", 97}, {"altRight", 100}, {"home", 102},
        {"up", 103}, {"pageUp", 104}, {"left", 105}, {"right", 106}, {"end", 107},
        {"down", 108}, {"pageDown", 109}, {"insert", 110}, {"delete", 111},
    };
    for (const auto &[id, code] : extended)
        EXPECT_EQ(uinput::keyCodeFor(id), code) << id;
    // Ids are matched exactly: the catalogue has "a", and a capital letter finds nothing.
    EXPECT_EQ(uinput::keyCodeFor("A"), std::nullopt);
}

TEST(UinputKeyboard, SyncSendsTheDifferenceReleasesFirst)
{
    SimTrace trace;
    KeyboardService keyboard(makeUinputKeyboard(sim::simulatedUinput(), {}));
    ASSERT_TRUE(keyboard.initialize());
    const auto created = trace.uinputDevices("Corvane virtual keyboard");
    ASSERT_EQ(created.size(), 1u);
    // The whole catalogue must be declared at creation, since the kernel ignores events for
    // undeclared keys.
    EXPECT_EQ(created[0]["keys"].size(), 97u);

    const KeyDef *w = keysById("w");
    const KeyDef *a = keysById("a");
    const KeyDef *d = keysById("d");
    // Each call passes the full set of keys that should be down. The repeat sends nothing, going
    // to D releases W (17) and A (30) before pressing 32, and adding Enter sends 96 alone. Dispose
    // releases the last two.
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
    EXPECT_EQ(trace.calls("uinput_destroy").size(), 1u);
}

TEST(UinputKeyboard, WithoutDeviceKeepsBookkeepingAndSaysWhy)
{
    SimTrace trace;
    ScopedEnv denied("CORVANE_SIM_UINPUT", "denied");
    std::vector<std::string> log;
    KeyboardService keyboard(
        makeUinputKeyboard(sim::simulatedUinput(), [&](const std::string &line) { log.push_back(line); }));
    EXPECT_FALSE(keyboard.initialize());
    // The held keys are tracked even though no device could be opened, and dispose has to empty
    // that set too.
    keyboard.sync({keysById("space")});
    EXPECT_EQ(keyboard.held().size(), 1u);
    keyboard.dispose();
    EXPECT_TRUE(keyboard.held().empty());
    EXPECT_TRUE(trace.lines().empty());
    // One line for the failed opening; the sync and dispose after it add none.
    EXPECT_EQ(log, std::vector<std::string>{"[uinput] keyboard: cannot open /dev/uinput: Permission denied"});
}

TEST(UinputMouse, MessagesBecomeBatches)
{
    // Empty optionals mean that the message does not mention the button or wheel, while false is a
    // release.
    auto delta = [](double dx, double dy, std::optional<bool> ld = {}, std::optional<bool> rd = {},
                    std::optional<double> sc = {}) { return MouseDelta{dx, dy, ld, rd, sc}; };
    struct Case {
        const char *name;
        std::vector<MouseDelta> messages;
        std::vector<Batch> expected;
    };
    // Each message is rounded alone, halves away from zero: 2.5 becomes 3, -0.5 becomes -1, and
    // ten times 0.3 stays nothing. Wheel movement adds up instead: 0.5 sends 60 units, and the
    // next 0.5 reaches 120 and sends the notch as well.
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
        SimTrace trace;
        // Built anew for each case, since held buttons and half notches are remembered between
        // messages.
        MouseService mouse(makeUinputMouse(sim::simulatedUinput(), {}));
        ASSERT_TRUE(mouse.initialize());
        const auto created = trace.uinputDevices("Corvane virtual mouse");
        ASSERT_EQ(created.size(), 1u);
        // The two motion axes, the wheel and the high-resolution wheel, which newer readers use in
        // place of whole notches.
        EXPECT_EQ(created[0]["rel"], nlohmann::json({0, 1, 8, 11}));
        EXPECT_EQ(created[0]["keys"], nlohmann::json({272, 273}));
        for (const MouseDelta &m : c.messages)
            mouse.handle(m);
        EXPECT_EQ(trace.uinputBatches(), c.expected);
    }
}

TEST(UinputMouse, DisposeReleasesHeldButtonsBeforeRemovingTheDevice)
{
    SimTrace trace;
    MouseService mouse(makeUinputMouse(sim::simulatedUinput(), {}));
    ASSERT_TRUE(mouse.initialize());
    // Both buttons go down without motion, so that dispose has two releases to write.
    mouse.handle(MouseDelta{0, 0, true, true, {}});
    trace.clear();
    mouse.dispose();
    // The buttons are released in separate batches, left before right.
    EXPECT_EQ(trace.uinputBatches(), (std::vector<Batch>{{{1, 272, 0}, syn}, {{1, 273, 0}, syn}}));
    // As the last call, the destroy comes after both releases; the kernel would take no events for
    // a removed device.
    EXPECT_EQ(trace.callNames().back(), "uinput_destroy");
    mouse.handle(MouseDelta{5, 5, {}, {}, {}});
    // Still the two release batches: motion after dispose is dropped.
    EXPECT_EQ(trace.uinputBatches().size(), 2u);
}

} // namespace
