// The server and the headless program with the Linux outputs: uinput devices against
// the recording stand-in (CORVANE_SIMULATE=uinput), read back from the trace.
#include "headless_program.h"
#include "server_fixture.h"
#include "sim_trace.h"
#include "sim_uinput.h"
#include "wire_messages.h"

#include <QFile>
#include <QProcess>

using namespace corvane;
using namespace corvane::test;

namespace {

using Batch = std::vector<std::array<int, 3>>;
// Closes each expected batch. The triples are type, code and value, as in Linux input events, and
// all zeros is the sync event that ends a report.
constexpr std::array<int, 3> syn{0, 0, 0};

// The device number of the one device of that name.
int deviceNamed(const SimTrace &trace, std::string_view name)
{
    const auto devices = trace.uinputDevices(name);
    // No device and several devices of that name both give -1, so the callers' ASSERT_GT(..., 0)
    // fails on either. A test with two phones has two pads of one name and must index the list
    // instead.
    return devices.size() == 1 ? devices[0].at("device").get<int>() : -1;
}

// Runs the server in the test's own process. TearDown disposes of the server before members are
// destroyed, so the trace is still there when the devices go.
struct UinputServerTest : ServerFixture {
    SimTrace trace;

    void startUinputServer()
    {
        WsServer::Options o = options();
        // Must be set before the server is constructed, as the options are handed over there.
        o.libraries.uinput = OutputChoice::Uinput::simulated;
        server = std::make_unique<WsServer>(keyMapping, o);
        QCoro::waitFor(server->start());
        ASSERT_TRUE(server->running());
        // Proves that the uinput outputs were picked; otherwise the tests would be reading the
        // trace of some other output.
        ASSERT_EQ(server->setup().outputSystem(), OutputSystem::uinput);
        // The flag goes by the older output's name, but it has to be true with uinput as well.
        ASSERT_TRUE(server->setup().vigemAvailable());
    }
};

TEST_F(UinputServerTest, PhonePressingAGetsAnXbox360PadAndKeepsItsNumber)
{
    startUinputServer();
    auto first = connectPhone();
    auto second = connectPhone();
    const auto pads = trace.uinputDevices("Microsoft X-Box 360 pad");
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[0]["vendor"], 0x045e);
    EXPECT_EQ(pads[0]["product"], 0x028e);

    CorvaneState pressed;
    pressed.a = true;
    first->send(pressed);
    const int pad = pads[0]["device"].get<int>();
    // Also ties pads[0] to the first phone: only that phone has pressed anything, so a batch on
    // the other pad would leave this wait to time out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trace.uinputBatches(pad).empty(); }, 5000));
    // Compares the whole list, so a neutral report sent at joining, before the press, would fail
    // here too.
    EXPECT_EQ(trace.uinputBatches(pad), (std::vector<Batch>{{{1, 304, 1}, syn}}));

    // No controller slots on Linux: the numbers stay as given. The server's next ping
    // comes well after any slot lookup would have, and its link message after that.
    for (auto *phone : {first.get(), second.get()}) {
        // Counted first because link messages may have come already; only a new one shows that a
        // ping went out and was answered after this point.
        const int links = phone->links();
        ASSERT_TRUE(QTest::qWaitFor([&] { return phone->links() > links; }, 5000));
    }
    // The list holds every number the phone was told, so being told again, even the same number,
    // would fail this.
    EXPECT_EQ(first->numbers(), std::vector<int>{1});
    EXPECT_EQ(second->numbers(), std::vector<int>{2});

    first->socket.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 5000));
    // Its pad let go of A, then went a moment later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.calls("uinput_destroy").size() == 1; }, 5000));
    // The destroy call is the marker: once it is in the trace, the release of A must already stand
    // before it. The pad saw two batches in all, 304 down and 304 up.
    EXPECT_EQ(trace.uinputBatches(pad), (std::vector<Batch>{{{1, 304, 1}, syn}, {{1, 304, 0}, syn}}));
    const auto removed = trace.calls("uinput_destroy");
    EXPECT_EQ(removed[0]["device"], pad);
}

TEST_F(UinputServerTest, KeyboardModeHoldsKeysAndLeavingReleasesEverything)
{
    // No key is bound here, so A giving Space below rests on the mapping service's default
    // bindings.
    keyMapping.setMode(OutputMode::keyboard);
    startUinputServer();
    // Keyboard and mouse exist as soon as the server has started, before any phone joins, while a
    // pad comes with its phone.
    const int keyboard = deviceNamed(trace, "Corvane virtual keyboard");
    const int mouse = deviceNamed(trace, "Corvane virtual mouse");
    ASSERT_GT(keyboard, 0);
    ASSERT_GT(mouse, 0);
    auto phone = connectPhone();

    CorvaneState pressed;
    pressed.a = true;
    phone->send(pressed);
    phone->send(R"({"type":"mouse","dx":0,"dy":0,"ld":true})");
    // Waiting for the mouse is enough: both messages went over one connection in order, so the key
    // press was handled first. The zero dx and dy add no motion events, which leaves the button
    // alone in the batch.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.uinputBatches(mouse).size() == 1; }, 5000));
    EXPECT_EQ(trace.uinputBatches(keyboard), (std::vector<Batch>{{{1, 57, 1}, syn}})); // KEY_SPACE down
    EXPECT_EQ(trace.uinputBatches(mouse), (std::vector<Batch>{{{1, 272, 1}, syn}}));

    phone->socket.close(); // leaves while holding both
    // The releases are compared right after this without another wait, so they must be written by
    // the time the player is off the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server->players().connected(); }, 5000));
    EXPECT_EQ(trace.uinputBatches(keyboard), (std::vector<Batch>{{{1, 57, 1}, syn}, {{1, 57, 0}, syn}}));
    EXPECT_EQ(trace.uinputBatches(mouse), (std::vector<Batch>{{{1, 272, 1}, syn}, {{1, 272, 0}, syn}}));
    // In keyboard mode the pad is fed nothing.
    const int pad = trace.uinputDevices("Microsoft X-Box 360 pad").at(0).at("device").get<int>();
    EXPECT_TRUE(trace.uinputBatches(pad).empty());
}

// As SDL does it: upload FF_RUMBLE, play; update the same effect in place and play it
// again; stop by uploading 0/0 and playing that.
TEST_F(UinputServerTest, AGamesRumbleOnThePadReachesItsPhone)
{
    startUinputServer();
    auto phone = connectPhone();
    const int pad = deviceNamed(trace, "Microsoft X-Box 360 pad");
    ASSERT_GT(pad, 0);
    // Phones also receive number and link messages, so those are filtered out to make the counts
    // below mean rumbles only.
    const auto rumbles = [&] {
        std::vector<std::string> out;
        for (const QString &m : phone->received)
            if (parseRumble(m.toStdString()))
                out.push_back(m.toStdString());
        return out;
    };
    // Plays the game's side. An id of -1 asks for a new effect, and the returned slot, passed in
    // again, updates that effect in place. The upload stays open until the server answers it, so
    // the wait has to keep events running.
    const auto rumble = [&](std::int16_t id, std::uint16_t strong, std::uint16_t weak) {
        ff_effect effect{};
        effect.type = FF_RUMBLE;
        effect.id = id;
        // The most the 16-bit field holds, in milliseconds: about 65 seconds, so the effect does
        // not run out during the test.
        effect.replay.length = 65535;
        effect.u.rumble.strong_magnitude = strong;
        effect.u.rumble.weak_magnitude = weak;
        const int request = sim::gameUpload(pad, effect);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sim::gameAnswer(request).has_value(); }, 5000));
        EXPECT_EQ(sim::gameAnswer(request), 0);
        const int slot = sim::gameEffectId(request).value_or(-1);
        EXPECT_TRUE(sim::gamePlay(pad, slot, 1));
        return static_cast<std::int16_t>(slot);
    };
    const std::int16_t id = rumble(-1, 0xffff, 0x4000);
    QTRY_COMPARE(rumbles().size(), 1u);
    // Strong becomes large and weak becomes small, each scaled from 0..65535 to 0..1: 0xffff gives
    // 1, and 0x4000 is 16384 / 65535, told as 0.25.
    EXPECT_EQ(rumbles()[0], R"({"type":"rumble","large":1,"small":0.25})");
    rumble(id, 0, 0);
    QTRY_COMPARE(rumbles().size(), 2u);
    EXPECT_EQ(rumbles()[1], R"({"type":"rumble","large":0,"small":0})");
}

// The program itself, as a user runs it.
struct UinputHeadlessTest : ::testing::Test {
    HeadlessProgram headless;
    // These references point into headless, which therefore has to be declared before them.
    QProcess &program = headless.process;
    QByteArray &out = headless.out;
    quint16 &port = headless.port;

    void run(const QProcessEnvironment &env)
    {
        // Port 0 lets the system choose, so tests may use port only after run has returned.
        ASSERT_TRUE(headless.start({QStringLiteral("--port"), QStringLiteral("0")}, env));
        ASSERT_TRUE(headless.waitReady()) << out.toStdString();
    }
    QProcessEnvironment environment(const QString &simulate) const { return headless.environment(simulate); }
    void storeOutputMode(const char *mode) const { headless.storeOutputMode(mode); }
    void stop() { EXPECT_TRUE(headless.stop()) << out.toStdString(); }
};

TEST_F(UinputHeadlessTest, PhonePressingAReachesTheVirtualPad)
{
    SimTrace trace; // inherited by the program
    run(environment(QStringLiteral("uinput")));
    EXPECT_TRUE(out.contains("Virtual controllers, keyboard and mouse: available (uinput)\n")) << out.toStdString();

    Phone phone;
    ASSERT_TRUE(phone.open(port));
    // The pad is looked up once, without waiting, so the joining line has to be seen first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return out.contains("Player 1 joined from 127.0.0.1 (virtual controller)\n"); }, 5000));
    const int pad = deviceNamed(trace, "Microsoft X-Box 360 pad");
    ASSERT_GT(pad, 0);
    const auto created = trace.uinputDevices("Microsoft X-Box 360 pad")[0];
    EXPECT_EQ(created["vendor"], 0x045e);
    EXPECT_EQ(created["product"], 0x028e);
    CorvaneState pressed;
    pressed.a = true;
    phone.send(pressed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trace.uinputBatches(pad).empty(); }, 5000));
    EXPECT_EQ(trace.uinputBatches(pad), (std::vector<Batch>{{{1, 304, 1}, syn}}));
    stop();
    // Counted after the program has ended. The phone is still connected then, so its pad is
    // removed by the shutdown, not by its leaving.
    EXPECT_EQ(trace.calls("uinput_destroy").size(), 3u); // pad, keyboard, mouse
}

TEST_F(UinputHeadlessTest, KeyboardModePhoneHoldingAPressesSpace)
{
    SimTrace trace;
    // Has to come before run: the mode reaches this separate process through its stored settings,
    // not through a mapping object the test holds.
    storeOutputMode("keyboard");
    run(environment(QStringLiteral("uinput")));
    const int keyboard = deviceNamed(trace, "Corvane virtual keyboard");
    ASSERT_GT(keyboard, 0);

    Phone phone;
    ASSERT_TRUE(phone.open(port));
    CorvaneState pressed;
    pressed.a = true;
    phone.send(pressed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.uinputBatches(keyboard).size() == 1; }, 5000));
    // A neutral state lets go of A while the phone stays connected, unlike the release on leaving
    // tested above.
    phone.send(CorvaneState{});
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.uinputBatches(keyboard).size() == 2; }, 5000));
    EXPECT_EQ(trace.uinputBatches(keyboard), (std::vector<Batch>{{{1, 57, 1}, syn}, {{1, 57, 0}, syn}}));
    stop();
}

// Without access to /dev/uinput the program says why and how to fix it, and still
// serves phones.
TEST_F(UinputHeadlessTest, WithoutUinputSaysWhyAndStillServesPhones)
{
    struct Case {
        const char *name;
        // Empty means no simulation: the program meets the real system.
        QString simulate;
        QString knob;
        const char *said; // what is wrong, in the advice
        const char *fix;  // a piece of the fix's command
    };
    const Case cases[] = {
        {"simulated: no permission", QStringLiteral("uinput"), QStringLiteral("denied"),
         "Virtual controllers, keyboard and mouse: not available — /dev/uinput can’t be opened: this user has no "
         "access to it.",
         "TAG+=\"uaccess\""},
        {"simulated: no device", QStringLiteral("uinput"), QStringLiteral("missing"),
         "the kernel’s uinput module isn’t loaded", "sudo modprobe uinput && echo uinput | sudo tee"},
        {"this system, without the device", QString(), QString(),
         "the kernel’s uinput module isn’t loaded", "sudo modprobe uinput && echo uinput | sudo tee"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a real device present the advice expected by this case would not be given, so it is
        // skipped rather than failed.
        if (c.simulate.isEmpty() && QFile::exists(QStringLiteral("/dev/uinput"))) {
            std::cout << "skipped \"" << c.name << "\": this system has /dev/uinput\n";
            continue;
        }
        // Text left from the case before would raise the count of the advice to two and satisfy
        // the wait for the joining line too early.
        out.clear();
        QProcessEnvironment env = environment(c.simulate);
        if (!c.knob.isEmpty())
            env.insert(QStringLiteral("CORVANE_SIM_UINPUT"), c.knob);
        run(env);
        // Said once, by the advice: no raw lines of the outputs before it.
        EXPECT_EQ(out.count(c.said), 1) << out.toStdString();
        EXPECT_FALSE(out.contains("[uinput]")) << out.toStdString();
        EXPECT_TRUE(out.contains(c.fix)) << out.toStdString();
        // One arg call fills both %1 places: port 5000 would read "allow TCP port 5000 (with ufw:
        // sudo ufw allow 5000/tcp)".
        EXPECT_TRUE(out.contains(QStringLiteral("allow TCP port %1 (with ufw: sudo ufw allow %1/tcp)").arg(port).toUtf8()))
            << out.toStdString();
        EXPECT_FALSE(out.contains("keyboard output only"));
        EXPECT_FALSE(out.contains("Windows Firewall"));

        Phone phone;
        ASSERT_TRUE(phone.open(port));
        EXPECT_TRUE(QTest::qWaitFor([&] { return out.contains("Player 1 joined from 127.0.0.1 (no virtual controller)\n"); }, 5000))
            << out.toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return phone.numbers() == std::vector<int>{1}; }, 5000));
        // There is no output to take this press; the stop after it checks that the program still
        // ends properly.
        phone.send(CorvaneState{.a = true});
        stop();
        // One headless object serves all the cases, so its process and beacon socket are closed
        // before the next start.
        program.close();
        headless.beacon.close();
    }
}

} // namespace
