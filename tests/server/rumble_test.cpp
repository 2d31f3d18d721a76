// A game's rumble back to the phones: from the stand-in bus's X360 notification to exactly
// that player's phone, at most one message per phone every 10 ms, and the window's buzz.
#include "server_fixture.h"
#include "sim_trace.h"
#include "sim_vigem_hooks.h"
#include "wire_messages.h"

#include <QLibrary>
#include <QSignalSpy>

using namespace corvane;
using namespace corvane::test;

namespace {

struct RumbleTest : ServerFixture {
    SimTrace trace;
    QLibrary bus{QString::fromUtf8(sim::vigemLibraryPath)};
    sim::FireX360Notification::Fn fire = nullptr;

    void SetUp() override
    {
        fire = reinterpret_cast<sim::FireX360Notification::Fn>(bus.resolve(sim::FireX360Notification::name));
        ASSERT_NE(fire, nullptr);
        startServer();
    }
    // The bus's number of the n-th target plugged in (0: the first).
    std::uint64_t target(std::size_t n) const { return trace.calls("vigem_target_add").at(n).at("target").get<std::uint64_t>(); }

    static std::vector<std::string> rumbles(const Phone &phone)
    {
        std::vector<std::string> out;
        for (const QString &m : phone.received)
            if (parseRumble(m.toStdString()))
                out.push_back(m.toStdString());
        return out;
    }
};

TEST_F(RumbleTest, AGamesRumbleReachesOnlyThatPlayersPhone)
{
    auto first = connectPhone();
    auto second = connectPhone();
    ASSERT_EQ(fire(target(1), 255, 64, 1), 1);
    QTRY_COMPARE(rumbles(*second).size(), 1u);
    EXPECT_EQ(rumbles(*second)[0], R"({"type":"rumble","large":1,"small":0.251})");
    fire(target(1), 0, 0, 1);
    QTRY_COMPARE(rumbles(*second).size(), 2u);
    EXPECT_EQ(rumbles(*second)[1], R"({"type":"rumble","large":0,"small":0})");

    // The first phone's first word of rumble is its own pad's: none of the other's came.
    fire(target(0), 128, 0, 0);
    QTRY_COMPARE(rumbles(*first).size(), 1u);
    EXPECT_EQ(rumbles(*first)[0], R"({"type":"rumble","large":0.502,"small":0})");
}

TEST_F(RumbleTest, AtMostOneMessageEveryTenMillisecondsTheNewestWinsAndAStopIsNeverLost)
{
    auto phone = connectPhone();
    // Twenty changes and a stop, all before the event loop turns: the first goes at once,
    // the rest wait for the interval's end, where only the newest (the stop) is left.
    for (int i = 1; i <= 20; ++i)
        fire(target(0), static_cast<std::uint8_t>(i * 10), 0, 0);
    fire(target(0), 0, 0, 0);
    QTRY_COMPARE(rumbles(*phone).size(), 2u);
    EXPECT_EQ(rumbles(*phone)[0], R"({"type":"rumble","large":0.0392,"small":0})");
    EXPECT_EQ(rumbles(*phone)[1], R"({"type":"rumble","large":0,"small":0})");

    // There and back within one interval: only where it ends is told, and once the phone
    // plays that, nothing more goes out for it; the stop after it is the next word.
    fire(target(0), 255, 255, 0);
    fire(target(0), 10, 10, 0);
    fire(target(0), 255, 255, 0);
    QTRY_COMPARE(rumbles(*phone).size(), 3u);
    EXPECT_EQ(rumbles(*phone)[2], R"({"type":"rumble","large":1,"small":1})");
    QTest::qWait(30);
    fire(target(0), 0, 0, 0);
    QTRY_COMPARE(rumbles(*phone).size(), 4u);
    EXPECT_EQ(rumbles(*phone)[3], R"({"type":"rumble","large":0,"small":0})");
}

TEST_F(RumbleTest, BuzzShakesThatPhoneForAMomentThenTheGamesRumbleGoesOn)
{
    auto first = connectPhone();
    auto second = connectPhone();
    fire(target(0), 51, 0, 0);
    QTRY_COMPARE(rumbles(*first).size(), 1u);
    const auto players = server->players().list();
    const auto it = std::find_if(players.begin(), players.end(),
                                 [](const PlayerPtr &p) { return p->number() == 1; });
    ASSERT_NE(it, players.end());
    server->players().buzz(*it);
    QTRY_COMPARE(rumbles(*first).size(), 3u);
    EXPECT_EQ(rumbles(*first)[1], R"({"type":"rumble","large":1,"small":1})");
    EXPECT_EQ(rumbles(*first)[2], R"({"type":"rumble","large":0.2,"small":0})"); // the game's again
    server->players().buzz(server->players().list()[1]);
    QTRY_COMPARE(rumbles(*second).size(), 2u);
    EXPECT_EQ(rumbles(*second), (std::vector<std::string>{R"({"type":"rumble","large":1,"small":1})",
                                                           R"({"type":"rumble","large":0,"small":0})"}));
}

TEST_F(RumbleTest, TheTestControllersRumbleIsShownAndGoesWithIt)
{
    QSignalSpy changed(&server->onscreenPad(), &OnscreenPadView::rumbleChanged);
    server->onscreenPad().apply(CorvaneState{});
    fire(target(0), 255, 0, 0);
    QTRY_COMPARE(changed.size(), 1);
    EXPECT_EQ(server->onscreenPad().rumble(), (Rumble{1.0, 0.0}));
    server->onscreenPad().release();
    ASSERT_EQ(changed.size(), 2);
    EXPECT_TRUE(server->onscreenPad().rumble().stopped());
}

} // namespace
