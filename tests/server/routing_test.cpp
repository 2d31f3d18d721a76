// What reaches the devices: the stand-in bus and SendInput record every call, and these
// tests read their trace while real phones talk to the server over loopback.
#include "server_fixture.h"
#include "raw_client.h"
#include "sim_trace.h"
#include "system_tools.h"

#include <QSignalSpy>

#include <set>

using namespace corvane;
using namespace corvane::test;

namespace {

// Joins four bytes, lowest first, so 01 02 00 00 gives 0x201. There is no bounds check: b must
// reach at least at + 4 bytes. The last byte is widened to unsigned before its shift, since 0x80
// or more moved up 24 places doesn't fit a signed int.
std::uint32_t le32(const std::vector<std::uint8_t> &b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// Keys down after replaying every keyboard record of the trace (by scan code).
std::set<int> heldScanCodes(const SimTrace &trace)
{
    std::set<int> held;
    // Each entry is one SendInput call and holds the records passed in it, so the two loops replay
    // them in the order they were sent.
    for (const auto &call : trace.sendInputRecords())
        for (const auto &r : call)
            if (le32(r, 0) == 1) {
                // A record is a 64-bit Windows INPUT: type at byte 0 (1 is keyboard), the union at
                // byte 8 after padding, so wScan lies at bytes 10-11 and dwFlags at 12.
                const int scan = r[10] | (r[11] << 8);
                // 0x2 is KEYEVENTF_KEYUP. Because this is a set, a repeated down changes nothing
                // and an up for a key that isn't held is ignored.
                if (le32(r, 12) & 0x2)
                    held.erase(scan);
                else
                    held.insert(scan);
            }
    return held;
}

// How many mouse records carry this flag (0x2 left down, 0x4 left up, …).
int mouseRecords(const SimTrace &trace, std::uint32_t flag)
{
    int n = 0;
    // Type 0 is a mouse record, with its dwFlags at byte 20. The count runs over everything since
    // the trace was last cleared, and a record matching several bits of the flag counts once.
    for (const auto &call : trace.sendInputRecords())
        for (const auto &r : call)
            if (le32(r, 0) == 0 && (le32(r, 20) & flag))
                ++n;
    return n;
}

constexpr int space = 57;
constexpr int enter = 28;

CorvaneState pressA()
{
    CorvaneState s;
    s.a = true;
    return s;
}

// The server isn't started here, so that a test can first set the output mode or the environment.
// The base's TearDown disposes of the server while the trace still exists.
struct RoutingTest : ServerFixture {
    SimTrace trace;

    void SetUp() override
    {
        // Whatever bindings the service begins with must go, or an extra key would break the exact
        // comparisons of held keys.
        keyMapping.clearAll();
        keyMapping.bind(PadInput::a, keysById("space"));
        keyMapping.bind(PadInput::b, keysById("enter"));
    }
    // Turns the event loop while it replays the trace again and again, until exactly these keys
    // are down. An empty set is also true before anything was pressed, so wait for the press
    // before waiting for the release.
    bool waitHeld(const std::set<int> &keys)
    {
        return QTest::qWaitFor([&] { return heldScanCodes(trace) == keys; }, 3000);
    }
};

} // namespace

TEST_F(RoutingTest, OutputModeDecidesWhereAStateGoes)
{
    struct Case {
        OutputMode mode;
        bool toPad;
        bool toKeys;
    } cases[] = {
        {OutputMode::controller, true, false},
        {OutputMode::keyboard, false, true},
        {OutputMode::both, true, true},
    };
    startServer();
    auto phone = connectPhone();
    for (const Case &c : cases) {
        keyMapping.setMode(c.mode);
        trace.clear();
        CorvaneState state = pressA();
        state.lx = 1.0;
        phone->send(state);
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == state; }, 3000));
        const auto reports = trace.reports();
        EXPECT_EQ(!reports.empty(), c.toPad) << int(c.mode);
        if (c.toPad) { // A pressed: bit 0x1000 of the buttons word (bytes 0-1)
            EXPECT_EQ(reports.back()[1] & 0x10, 0x10);
        }
        EXPECT_EQ(heldScanCodes(trace), c.toKeys ? std::set<int>{space} : std::set<int>{}) << int(c.mode);
        phone->send(CorvaneState{});
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == CorvaneState{}; }, 3000));
    }
}

TEST_F(RoutingTest, SharedKeyStaysDownUntilEveryPhoneLetGo)
{
    keyMapping.setMode(OutputMode::keyboard);
    startServer();
    auto first = connectPhone();
    auto second = connectPhone();
    first->send(pressA());
    second->send(pressA());
    ASSERT_TRUE(waitHeld({space}));
    first->send(CorvaneState{});
    // The last state taken is the neutral one: the first phone's release has been applied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == CorvaneState{}; }, 3000));
    EXPECT_EQ(heldScanCodes(trace), std::set<int>{space});
    second->send(CorvaneState{});
    EXPECT_TRUE(waitHeld({}));
}

TEST_F(RoutingTest, DepartureReleasesOnlyWhatThatPhoneHeld)
{
    keyMapping.setMode(OutputMode::both);
    startServer();
    auto stays = connectPhone();
    auto leaves = connectPhone();
    CorvaneState both = pressA();
    both.b = true;
    stays->send(pressA());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == pressA(); }, 3000));
    leaves->send(both);
    ASSERT_TRUE(waitHeld({space, enter}));

    leaves->socket.close();
    EXPECT_TRUE(waitHeld({space}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    EXPECT_EQ(server->onscreenPad().lastState(), CorvaneState{}); // it was the last sender
    EXPECT_EQ(trace.calls("vigem_target_remove").size(), 1u);

    // Another phone sent last: the last state stays that phone's.
    auto third = connectPhone();
    stays->send(pressA());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == pressA(); }, 3000));
    third->socket.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    EXPECT_EQ(server->onscreenPad().lastState(), pressA());
}

TEST_F(RoutingTest, SettingsChangeReleasesKeysAndCentresPads)
{
    keyMapping.setMode(OutputMode::both);
    startServer();
    auto phone = connectPhone();
    phone->send(pressA());
    ASSERT_TRUE(waitHeld({space}));
    trace.clear();
    // The keys are let go inside this call: the checks that follow don't turn the event loop
    // first.
    keyMapping.bind(PadInput::x, keysById("enter"));
    EXPECT_TRUE(heldScanCodes(trace).empty());
    // The mask matches a mouse record with any flag at all, so this says that no button release is
    // sent when no button was down.
    EXPECT_EQ(mouseRecords(trace, 0xffffffff), 0);
    ASSERT_EQ(trace.reports().size(), 1u);
    // The 12 bytes are two of buttons, two triggers and four 16-bit stick axes, all zero at rest.
    EXPECT_EQ(trace.reports()[0], std::vector<std::uint8_t>(12, 0)); // neutral
    // Nothing is pressed again until the next state arrives.
    const std::size_t downUp = trace.sendInputRecords().size();
    // The same state as before the change still counts as a fresh press, because the release made
    // the server forget what this phone held.
    phone->send(pressA());
    EXPECT_TRUE(QTest::qWaitFor([&] { return trace.sendInputRecords().size() > downUp; }, 3000));
}

TEST_F(RoutingTest, MouseButtonOfALeavingPhoneIsReleasedAndStopReleasesTheRest)
{
    startServer();
    auto presser = connectPhone();
    auto other = connectPhone();
    presser->send(std::string(R"({"type":"mouse","dx":3,"dy":0,"ld":true})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mouseRecords(trace, 0x2) == 1; }, 3000));
    other->socket.close(); // pressed nothing: the button stays down
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    EXPECT_EQ(mouseRecords(trace, 0x4), 0);
    presser->socket.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return mouseRecords(trace, 0x4) == 1; }, 3000));

    auto again = connectPhone();
    again->send(std::string(R"({"type":"mouse","dx":0,"dy":0,"rd":true})"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return mouseRecords(trace, 0x8) == 1; }, 3000));
    QCoro::waitFor(server->stop());
    EXPECT_EQ(mouseRecords(trace, 0x10), 1);
}

TEST_F(RoutingTest, TestControllerKeysAreReleasedEvenWithoutAPad)
{
    ScopedEnv noDriver("CORVANE_SIM_DRIVER", "missing");
    keyMapping.setMode(OutputMode::both);
    startServer();
    server->onscreenPad().apply(pressA());
    EXPECT_TRUE(waitHeld({space}));
    server->onscreenPad().release();
    EXPECT_TRUE(waitHeld({}));
}

TEST_F(RoutingTest, TestControllerIsIgnoredWhileStoppedAndRemovedOnRelease)
{
    keyMapping.setMode(OutputMode::both);
    server = std::make_unique<WsServer>(keyMapping, options());
    server->onscreenPad().apply(pressA());
    EXPECT_TRUE(trace.lines().empty());
    QCoro::waitFor(server->start());
    server->onscreenPad().apply(pressA());
    EXPECT_EQ(trace.calls("vigem_target_add").size(), 1u);
    EXPECT_EQ(heldScanCodes(trace), std::set<int>{space});
    server->onscreenPad().release();
    EXPECT_EQ(trace.calls("vigem_target_remove").size(), 1u);
    EXPECT_TRUE(heldScanCodes(trace).empty());
}

TEST_F(RoutingTest, DisposeReleasesEverythingBeforeItReturns)
{
    keyMapping.setMode(OutputMode::both);
    startServer();
    auto phone = connectPhone();
    phone->send(std::string(R"({"type":"mouse","dx":0,"dy":0,"ld":true})"));
    phone->send(pressA());
    ASSERT_TRUE(waitHeld({space}));
    // The mouse message went out before the state on the same connection, so once Space is down
    // the button record must be there too and needs no wait.
    ASSERT_EQ(mouseRecords(trace, 0x2), 1);
    server->dispose(); // no event loop turn after this
    // Keys, mouse button and pad are all checked without waiting, so dispose() has to do its
    // releasing synchronously. TearDown calls it a second time, which it must tolerate.
    EXPECT_TRUE(heldScanCodes(trace).empty());
    EXPECT_EQ(mouseRecords(trace, 0x4), 1);
    EXPECT_EQ(trace.calls("vigem_target_remove").size(), 1u);
    EXPECT_FALSE(server->running());
}

TEST_F(RoutingTest, SlotAlreadyNumberedByAnotherPlayerKeepsTheNumbers)
{
    // The bus hands out slot 1 first, then 0: each phone's slot matches the other's number.
    ScopedEnv order("CORVANE_SIM_SLOT_ORDER", "1,0,2,3");
    startServer();
    auto a = connectPhone();
    auto b = connectPhone(); // before the first user index appears (300 ms)
    // Both slots are known, and what came of them has reached the phones.
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace.slotsAnswered() == 2; }, 5000));
    ASSERT_TRUE(a->roundTrip());
    ASSERT_TRUE(b->roundTrip());
    // Slot 1 would make the first phone number 2 and slot 0 the second phone number 1, but each
    // number is taken by the other. numbers() lists every number a phone was told, so one entry
    // means that no renumbering was sent.
    EXPECT_EQ(a->numbers(), std::vector<int>{1});
    EXPECT_EQ(b->numbers(), std::vector<int>{2});
}

TEST_F(RoutingTest, WithoutTheBridgePhonesAreNumberedAndStillDriveKeys)
{
    ScopedEnv noDriver("CORVANE_SIM_DRIVER", "missing");
    keyMapping.setMode(OutputMode::both);
    startServer();
    EXPECT_TRUE(server->setup().driverMissing());
    std::vector<std::unique_ptr<Phone>> phones;
    for (int i = 0; i < 4; ++i)
        phones.push_back(connectPhone());
    for (auto &phone : phones)
        ASSERT_TRUE(phone->roundTrip()); // without pads there is no slot to look up
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(phones[i]->numbers(), std::vector<int>{i + 1});
        EXPECT_FALSE(server->players().list()[i]->hasPad());
    }
    phones[2]->send(pressA());
    EXPECT_TRUE(waitHeld({space}));
}

// --- driver installation through the stand-in powershell -----------------------------

namespace {
struct InstallTest : RoutingTest {
    QString installerFolder;

    void putInstaller(const QString &folderName)
    {
        // Must run before installOptions(), which hands this folder to the server as its program
        // directory.
        installerFolder = programDir.filePath(folderName);
        QDir().mkpath(installerFolder);
        QFile(QDir(installerFolder).filePath(QLatin1String(installerFileName))).open(QIODevice::WriteOnly);
    }
    WsServer::Options installOptions()
    {
        auto o = options();
        o.programDir = installerFolder;
        return o;
    }
};
} // namespace

TEST_F(InstallTest, InstallingTheDriverGivesEveryPhoneAPadAndItsNumberAgain)
{
    putInstaller(QStringLiteral("Bob's games"));
    std::vector<std::unique_ptr<Phone>> phones;
    {
        ScopedEnv noDriver("CORVANE_SIM_DRIVER", "missing");
        server = std::make_unique<WsServer>(keyMapping, installOptions());
        QCoro::waitFor(server->start());
        ASSERT_TRUE(server->setup().driverMissing());
        phones.push_back(connectPhone());
        phones.push_back(connectPhone());
    }
    ASSERT_TRUE(server->setup().installerPath());
    QSignalSpy changed(&server->setup(), &SetupView::changed);
    EXPECT_TRUE(QCoro::waitFor(server->installDriver()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(server->setup().vigemAvailable());
    for (const PlayerPtr &p : server->players().list())
        EXPECT_TRUE(p->hasPad());
    for (auto &phone : phones)
        EXPECT_TRUE(QTest::qWaitFor([&] { return phone->numbers().size() == 2; }, 3000));

    const auto calls = system.calls();
    ASSERT_EQ(calls.size(), 3u); // netsh show and add at start, then powershell
    const QString path = *server->setup().installerPath();
    EXPECT_TRUE(path.contains(QStringLiteral("Bob's games")));
    QString quoted = path;
    quoted.replace(QStringLiteral("'"), QStringLiteral("''"));
    EXPECT_EQ(calls[2], (QStringList{QStringLiteral("powershell"), QStringLiteral("-Command"),
                                     QStringLiteral("Start-Process -FilePath '%1' -ArgumentList "
                                                    "'/exenoui /qn /norestart' -Verb RunAs -Wait")
                                         .arg(quoted)}));
}

TEST_F(InstallTest, DeclinedElevationOrNoInstallerChangesNothing)
{
    putInstaller(QStringLiteral("setup"));
    ScopedEnv noDriver("CORVANE_SIM_DRIVER", "missing");
    system.answer(QStringLiteral("powershell.exit"), "1");
    server = std::make_unique<WsServer>(keyMapping, installOptions());
    QCoro::waitFor(server->start());
    auto phone = connectPhone();
    QSignalSpy changed(&server->setup(), &SetupView::changed);
    trace.clear();
    EXPECT_FALSE(QCoro::waitFor(server->installDriver()));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(trace.calls("vigem_connect").empty());
    EXPECT_EQ(phone->numbers().size(), 1u);

    QFile::remove(QDir(installerFolder).filePath(QLatin1String(installerFileName)));
    QCoro::waitFor(server->stop());
    QCoro::waitFor(server->start());
    EXPECT_FALSE(server->setup().installerPath());
    const std::size_t callsBefore = system.calls().size();
    EXPECT_FALSE(QCoro::waitFor(server->installDriver()));
    EXPECT_EQ(system.calls().size(), callsBefore); // no process started
}

// --- what one phone sends must not bend what the others get --------------------------

TEST_F(RoutingTest, HugeFiniteTriggerStillGivesAReportInStepWithTheKeys)
{
    keyMapping.setMode(OutputMode::both);
    startServer();
    auto phone = connectPhone();
    phone->send(pressA());
    ASSERT_TRUE(waitHeld({space}));
    // Both numbers are valid doubles, but scaling overflows: 1e308 × 255 is above the largest
    // double, about 1.8e308. The values must end at the limits of the report's fields instead of
    // spoiling it.
    phone->send(std::string(R"({"a":false,"lt":1e308,"lx":-1e308})"));
    ASSERT_TRUE(waitHeld({}));
    // Byte 2 is the left trigger, 255 when fully pulled. Waiting for it also makes sure that the
    // report read below belongs to the second state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trace.reports().empty() && trace.reports().back()[2] == 255; }, 3000));
    const auto report = trace.reports().back();
    EXPECT_EQ(report[0] | (report[1] << 8), 0);                    // A let go on the controller too
    EXPECT_EQ(std::int16_t(report[4] | (report[5] << 8)), -32768); // stick fully left
}

TEST_F(RoutingTest, SubPixelMotionAddsUpPerPhone)
{
    startServer();
    auto slow = connectPhone();
    auto other = connectPhone();
    auto moves = [&] { // horizontal motion of each move record, in order
        std::vector<int> dx;
        for (const auto &call : trace.sendInputRecords())
            for (const auto &r : call)
                if (le32(r, 0) == 0 && (le32(r, 20) & 0x1))
                    dx.push_back(std::int32_t(le32(r, 8)));
        return dx;
    };
    for (int i = 0; i < 5; ++i)
        slow->send(std::string(R"({"type":"mouse","dx":0.4,"dy":0})"));
    // Then a state: it is taken after the phone's mouse messages before it.
    slow->send(pressA());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == pressA(); }, 3000));
    EXPECT_EQ(moves(), (std::vector<int>{1, 1})); // 5 × 0.4 px = 2 px, rounded half away

    // Each phone keeps its own remainder: +0.4 twice and −0.4 twice, interleaved, move
    // one pixel each way (a shared remainder would cancel out and move nothing).
    trace.clear();
    for (int i = 0; i < 2; ++i) {
        slow->send(std::string(R"({"type":"mouse","dx":0.4,"dy":0})"));
        other->send(std::string(R"({"type":"mouse","dx":-0.4,"dy":0})"));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return moves().size() == 2; }, 3000)) << moves().size();
    auto sorted = moves();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{-1, 1}));
}

TEST_F(RoutingTest, WaitingStatesMergeOnlyWhenTheyChangeNoButton)
{
    keyMapping.setMode(OutputMode::both);
    startServer();
    RawClient raw;
    ASSERT_TRUE(raw.handshake(server->setup().port()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->players().list().size() == 1; }, 3000));
    trace.clear();
    // The stick sweeps, and A is tapped twice in the middle of it, each tap one message
    // long: the sweep may be merged, the taps must all get through.
    QByteArray burst;
    CorvaneState state;
    for (int i = 1; i <= 50; ++i) {
        state.lx = i / 50.0;
        state.a = i == 10 || i == 30;
        burst += clientFrame(opcode::text, QByteArray::fromStdString(state.toJson()));
    }
    raw.send(burst); // arrives together, as from a phone whose network stalled
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->onscreenPad().lastState() == state; }, 3000));
    const auto reports = trace.reports();
    EXPECT_LT(reports.size(), 50u);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back()[4] | (reports.back()[5] << 8), 32767);
    int presses = 0;
    bool held = false;
    for (const auto &report : reports) {
        const bool a = (report[0] | (report[1] << 8)) & 0x1000;
        presses += a && !held;
        held = a;
    }
    EXPECT_EQ(presses, 2);
    EXPECT_FALSE(held);
    int keyDowns = 0;
    for (const auto &call : trace.sendInputRecords())
        for (const auto &r : call)
            keyDowns += le32(r, 0) == 1 && (r[10] | (r[11] << 8)) == space && !(le32(r, 12) & 0x2);
    EXPECT_EQ(keyDowns, 2);
    EXPECT_TRUE(heldScanCodes(trace).empty());
}

TEST_F(InstallTest, AnInstallerThatEndsAfterAStopLeavesTheBridgeAlone)
{
    putInstaller(QStringLiteral("setup"));
    system.answer(QStringLiteral("powershell.delay"), "0.3");
    ScopedEnv noDriver("CORVANE_SIM_DRIVER", "");
    server = std::make_unique<WsServer>(keyMapping, installOptions());
    {
        ScopedEnv missing("CORVANE_SIM_DRIVER", "missing");
        QCoro::waitFor(server->start());
        ASSERT_TRUE(server->setup().driverMissing());
    }
    auto installing = server->installDriver();
    QCoro::waitFor(server->stop());
    trace.clear();
    EXPECT_FALSE(QCoro::waitFor(installing));
    EXPECT_TRUE(trace.calls("vigem_connect").empty()); // not brought up while stopped
    EXPECT_FALSE(server->setup().vigemAvailable());
    EXPECT_FALSE(server->running());
}
