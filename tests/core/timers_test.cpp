/*
 * Checks the time helpers and the Utility component that drives timers, delays and per-frame
 * hooks. The stamp tests replace the wall clock and the time zone, then step over midnight. The
 * Utility tests run a small app by hand and record each callback in calls, so order and number can
 * be compared. Repeating timers, frame hooks and app notices stay silent until the Client host is
 * inited, which is why these tests call StartHost partway through.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/client.h"
#include "core/timers.h"
#include "core_fixture.h"
#include "engine/app.h"
#include "engine/time.h"

namespace {

using namespace GameClient;
using Engine::WallClock;

// Runs a block with TZ set, restoring the previous zone afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* tz) {
        // Copied into a string because the setenv below may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope() {
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        // The C library picks up the changed TZ here; without this call its zone data could stay
        // that of the test's zone.
        tzset();
    }

private:
    std::string old_;
};

class StampTest : public CoreTest::CoreFixture {};

TEST_F(StampTest, DayBoundariesAtLocalMidnight) {
    struct Case {
        const char* tz;
        long offset1970;  // east of Greenwich
    };
    // POSIX zone strings count westward, so CST-8 lies 8 hours east of Greenwich. Local midnight
    // of 1970-01-01 is expected to have the zone's offset as its stamp: 28800 for CST-8 and -18000
    // for the US zone.
    const Case cases[] = {{"UTC0", 0}, {"CST-8", 8 * 3600}, {"EST5EDT,M3.2.0,M11.1.0", -5 * 3600}};
    for (auto& c : cases) {
        ZoneScope zone(c.tz);
        EXPECT_EQ(SUtility::Stamp_TimeToStamp(WallClock::FromLocal(1970, 1, 1)), c.offset1970)
            << c.tz;
        // Across midnight, including a DST start (2024-03-10 in the US zone) and a year's end.
        for (auto [y, m, d] : {std::tuple{2024, 3, 9}, {2024, 12, 31}, {2023, 6, 15}}) {
            auto t = WallClock::FromLocal(y, m, d, 23, 59, 59);
            // The clock captures t by reference, so adding a second to t below moves the time that
            // the helpers see from 23:59:59 to the next midnight.
            WallClock::SetForTests([&t] { return t; });
            const int64_t endOfDay = SUtility::Stamp_Today_23_59_59();
            EXPECT_EQ(SUtility::Stamp_NowDateTime(), endOfDay) << c.tz;
            EXPECT_EQ(endOfDay - SUtility::Stamp_Today_00_00_00(), SUtility::ONE_DAY_SECONDS - 1);
            t += std::chrono::seconds(1);
            EXPECT_GT(SUtility::Stamp_NowDateTime(), endOfDay) << c.tz;
            EXPECT_EQ(SUtility::Stamp_Today_00_00_00(), endOfDay + 1) << c.tz << " " << y << m << d;
            EXPECT_EQ(SUtility::Stamp_NowDateTime(), endOfDay + 1);
        }
        // Unix time is not a stamp: it is the instant.
        auto noon = WallClock::FromLocal(2024, 5, 1, 12, 0, 0);
        WallClock::SetForTests([noon] { return noon; });
        EXPECT_EQ(TimeUtil::Timestamp(), std::chrono::system_clock::to_time_t(noon));
    }
}

TEST(KitNumToTime, Examples) {
    // Zero gives an empty text, while any fraction above it gives a time. Fractions are cut, not
    // rounded (59.9 is 00:59), hours appear from 3600 on, and they do not roll over into days:
    // 90000 s is 25:00:00.
    const std::pair<float, const char*> cases[] = {
        {0, ""},         {0.5f, "00:00"},    {59.9f, "00:59"},      {61, "01:01"},
        {3599, "59:59"}, {3600, "01:00:00"}, {3725.5f, "01:02:05"}, {90000, "25:00:00"}};
    for (auto& [t, text] : cases) EXPECT_EQ(SUtility::Kit_NumToTime(t), text) << t;
}

class UtilityTest : public CoreTest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The factory adds no modules, so the host can be inited without the game's own. TearDown
        // takes it out again so that it does not reach later tests.
        Client::SetModuleFactoryForTests([](Client&) {});
        utility = app.Scenes().Active().CreateObject("Utility")->AddComponent<Utility>();
    }
    void TearDown() override {
        Client::SetModuleFactoryForTests(nullptr);
        CoreFixture::TearDown();
    }
    void StartHost() {
        Client::Create()->Init();
        app.Step(2);
        ASSERT_TRUE(Client::IsInited());
    }

    Engine::App app;
    Utility* utility = nullptr;
    std::vector<std::string> calls;
};

TEST_F(UtilityTest, SingletonInstance) {
    EXPECT_EQ(Utility::Ins(), utility);
    Engine::GameObject::Destroy(utility->gameObject());
    // The instance is looked up after a step, which gives the destruction time to be carried out.
    app.Step(1);
    EXPECT_EQ(Utility::Ins(), nullptr);
}

TEST_F(UtilityTest, RepeatingTimersFireOnRealTimeOnlyOnceInited) {
    int key = 0;
    // An Action is matched by the pointer given to Of, not by its function. That is how the
    // removal further down finds tick with an empty lambda made on the same &key.
    Action tick = Action::Of(&key, [&] { calls.push_back("tick"); });
    Action slow = Action::Of(&calls, [&] { calls.push_back("slow"); });
    utility->AddUpdateTimer(1, tick);
    app.Advance(2.5f);
    EXPECT_TRUE(calls.empty()) << "nothing before the host is inited";

    StartHost();
    utility->AddUpdateTimer(1, tick);  // twice: called twice per firing
    utility->AddUpdateTimer(3, slow);
    Engine::Time::SetTimeScale(0);  // real time runs on
    calls.clear();
    app.Advance(1.05f);
    // The 3-second action gets its first call within this first window, after both ticks. It is
    // absent from the next 1.05 s and comes once more in the 3.2 s window.
    EXPECT_EQ(calls, (std::vector<std::string>{"tick", "tick", "slow"}));

    utility->RemoveUpdateTimer(1, Action::Of(&key, [] {}));
    utility->RemoveUpdateTimer(7, tick);  // unknown interval: ignored
    calls.clear();
    app.Advance(1.05f);
    // One removal takes away one of the two registrations, so a single tick is left.
    EXPECT_EQ(calls, (std::vector<std::string>{"tick"}));
    utility->RemoveUpdateTimer(1, tick);
    // Removing the last action of an interval also removes the interval's entry from the map.
    EXPECT_EQ(utility->listUpdateTimer.count(1), 0u);
    calls.clear();
    app.Advance(3.2f);
    EXPECT_EQ(calls, (std::vector<std::string>{"slow"}));
    Engine::Time::SetTimeScale(1);
}

TEST_F(UtilityTest, DelayRunsOnGameTime) {
    StartHost();
    utility->Delay([&] { calls.push_back("late"); }, 0.5f);
    // An empty callback is accepted; its time passes during the 0.4 s advance and nothing may
    // happen.
    utility->Delay(nullptr, 0.1f);
    Engine::Time::SetTimeScale(0);
    app.Advance(2);
    EXPECT_TRUE(calls.empty()) << "game time stands still";
    Engine::Time::SetTimeScale(1);
    app.Advance(0.4f);
    EXPECT_TRUE(calls.empty());
    // 0.4 + 0.2 s of game time passes the 0.5 s delay; the 2 s spent at time scale 0 do not count
    // towards it.
    app.Advance(0.2f);
    EXPECT_EQ(calls, std::vector<std::string>{"late"});
}

TEST_F(UtilityTest, FrameStepsAndAppNoticesWaitForTheHost) {
    utility->hooks.LevelFrameUpdate = [&] { calls.push_back("level"); };
    utility->hooks.GameFrameUpdate = [&] { calls.push_back("game"); };
    utility->hooks.GameOnAppPause = [&] { calls.push_back("pause"); };
    utility->hooks.GameOnAppQuit = [&] { calls.push_back("quit"); };
    app.Step(3);
    app.SendApplicationPause(true);
    app.SendApplicationQuit();
    EXPECT_TRUE(calls.empty());

    StartHost();
    // The steps inside StartHost can already run the frame hooks, so the record is emptied before
    // the one measured step.
    calls.clear();
    app.Step(1);
    app.SendApplicationPause(true);
    // Resuming calls no hook: the expected list has a single "pause" for the two notices.
    app.SendApplicationPause(false);
    app.SendApplicationQuit();
    EXPECT_EQ(calls, (std::vector<std::string>{"level", "game", "pause", "quit"}));
}

}  // namespace
