// The game-flow module: day rollover on a controlled clock, the piggy bank, the gift timer and
// the once-only settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>

#include "core/settings_store.h"
#include "core/timers.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/wall_clock.h"
#include "support/game_fixture.h"
#include "support/test_clock.h"

namespace {

using namespace GameTest;
using Engine::WallClock;
using Prefs = CorePlugin::Security::PlayerPrefsAES;

using TestSupport::ZoneGuard;

// Drives the game-flow module by setting the time and calling its checks and frame updates by
// hand, so a test decides when a day ends. The fixture puts its own `now` behind the wall clock,
// and a listener on the day event counts rollovers in `days`. A day test moves the clock, calls
// isTomorrow() or an app event, and compares the count and the free cells with what is expected.
// The settings live in the preferences rather than in the save, so these are emptied around each
// test.
class Game : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Engine::Prefs::ResetForTests();  // the settings file of this test's own folder
        SetNow(WallClock::FromLocal(2026, 3, 10, 12, 0, 0));
    }
    void TearDown() override {
        // The clock function holds a pointer to this fixture. It is taken out before the fixture
        // goes, or the next reading of the clock would reach a dead object.
        WallClock::SetForTests(nullptr);
        GameFixture::TearDown();
        Engine::Prefs::ResetForTests();
    }
    void SetNow(WallClock::time_point t) {
        now = t;
        // The function reads `now` at each call instead of holding a copy of the time.
        WallClock::SetForTests([this] { return now; });
    }
    void StartCounting() {
        Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}));
        // `days` counts the rollovers from here on. Its address serves as the listener's key.
        GameModule::EventOnTomorrow.Register(
            Listener::Of(&days, [this](const ClientEvent&, const EventArgs&) { ++days; }));
    }
    WallClock::time_point now;
    int days = 0;
};

TEST_F(Game, DayRolloverOnAControlledClock) {
    ZoneGuard zone("Europe/Berlin");
    SetNow(WallClock::FromLocal(2026, 3, 10, 12, 0, 0));
    StartCounting();
    ASSERT_EQ(days, 0) << "a first start stores today's end without a rollover";
    game.SetFreeCellNums(1);

    struct Step {
        WallClock::time_point at;
        bool rollover;
        const char* what;
    };
    // The stored end of the day is the last second that still belongs to it: 23:59:59 does not
    // roll over and 00:00:00 does. The end then moves to the 11th, so going back to the 10th and
    // returning to the 11th both stay before it.
    const Step steps[] = {
        {WallClock::FromLocal(2026, 3, 10, 23, 59, 59), false, "last second of the day"},
        {WallClock::FromLocal(2026, 3, 11, 0, 0, 0), true, "midnight"},
        {WallClock::FromLocal(2026, 3, 11, 0, 0, 1), false, "same new day"},
        {WallClock::FromLocal(2026, 3, 10, 9, 0, 0), false, "clock set back a day"},
        {WallClock::FromLocal(2026, 3, 11, 18, 0, 0), false, "clock put right again"},
        {WallClock::FromLocal(2026, 3, 14, 8, 0, 0), true, "three days later: one rollover"},
        {WallClock::FromLocal(2026, 3, 14, 8, 0, 5), false, "and not a second one"},
    };
    int expectDays = 0;
    for (const Step& s : steps) {
        SetNow(s.at);
        // Set again at each step, so that a 5 can only come from this step's rollover and not from
        // an earlier one.
        game.SetFreeCellNums(1);
        EXPECT_EQ(game.isTomorrow(), s.rollover) << s.what;
        if (s.rollover) ++expectDays;
        EXPECT_EQ(days, expectDays) << s.what;
        EXPECT_EQ(game.FreeCellNums(), s.rollover ? 5 : 1) << s.what;
    }
    // The first day and two rollovers make 3. Days on which the game was not run do not count;
    // from the 10th to the 14th the calendar would give 5.
    EXPECT_EQ(game.playedDate, 3);
}

TEST_F(Game, SavedDayDecidesTheRolloverAtStart) {
    ZoneGuard zone("Asia/Shanghai");
    const WallClock::time_point saved = WallClock::FromLocal(2026, 5, 1, 15, 0, 0);
    SetNow(saved);
    const int64_t end = SUtility::Stamp_Today_23_59_59();
    const std::string save = "{\"ModGame\":{\"TodayTime235959\":" + std::to_string(end) + "}}";
    struct Case {
        WallClock::time_point at;
        int rollovers;
    };
    const Case cases[] = {{WallClock::FromLocal(2026, 5, 1, 22, 0, 0), 0},
                          {WallClock::FromLocal(2026, 5, 4, 7, 0, 0), 1}};
    for (const Case& c : cases) {
        SetNow(c.at);
        GameModule fresh;
        // The client must point at the module under test while it runs. The fixture's own is put
        // back at the end of the round, before `fresh` goes.
        Client::Ins()->Game = &fresh;
        int seen = 0;
        GameModule::EventOnTomorrow.Register(
            Listener::Of(&seen, [&seen](const ClientEvent&, const EventArgs&) { ++seen; }));
        fresh.Init(db, JObject::Parse(save), [] {});
        // Set after Init(), so the 5 expected below shows that the rollover came from
        // isTomorrow(). Had Init() already done it, the cells would stay at 0.
        fresh.SetFreeCellNums(0);
        fresh.isTomorrow();
        fresh.isTomorrow();
        EXPECT_EQ(seen, c.rollovers);
        EXPECT_EQ(fresh.FreeCellNums(), c.rollovers ? 5 : 0);
        // The function passed here is a different one, so the listener is matched by the address
        // of `seen`. It has to be removed because `seen` ends with this round of the loop.
        GameModule::EventOnTomorrow.Remove(
            Listener::Of(&seen, [](const ClientEvent&, const EventArgs&) {}));
        fresh.Destroy();
        Client::Ins()->Game = &game;
    }
}

TEST_F(Game, TimeZoneChangeRollsOverOnlyIntoANewLocalDay) {
    ZoneGuard zone("Asia/Shanghai");  // UTC+8
    // 12:00 UTC: 20:00 in Shanghai on the 10th.
    SetNow(std::chrono::system_clock::from_time_t(0) + std::chrono::seconds(1773144000));
    StartCounting();
    struct Case {
        const char* zone;
        bool rollover;
        const char* what;
    };
    // The instant is the same in all rows. The day stored in Shanghai ends at 15:59:59 UTC, which
    // is still ahead, so comparing instants would find no new day in Auckland. The stored end
    // stands for local time: 01:00 on the 11th is past 23:59:59 on the 10th. Back home, 20:00 on
    // the 10th is before the end of the 11th.
    const Case cases[] = {
        {"America/New_York", false, "08:00 on the same date further west"},
        {"Pacific/Auckland", true, "01:00 on the next date, UTC+13"},
        {"Asia/Shanghai", false, "back home, still the day already counted"},
    };
    int expectDays = 0;
    for (const Case& c : cases) {
        ZoneGuard::Set(c.zone);
        EXPECT_EQ(game.isTomorrow(), c.rollover) << c.what;
        expectDays += c.rollover;
        EXPECT_EQ(days, expectDays) << c.what;
    }
}

TEST_F(Game, PauseAndQuitRunTheDayCheck) {
    StartCounting();
    SetNow(WallClock::FromLocal(2026, 3, 11, 0, 0, 30));
    game.OnAppPause();
    EXPECT_EQ(days, 1);
    EXPECT_EQ(static_cast<int64_t>(game.TodayTime235959), SUtility::Stamp_Today_23_59_59());
    // The pause has already moved the stored end to the 11th, so quitting at the same moment finds
    // no new day. The quit on the 12th then has to do the rollover itself.
    game.OnAppQuit();
    EXPECT_EQ(days, 1);
    SetNow(WallClock::FromLocal(2026, 3, 12, 0, 0, 30));
    game.OnAppQuit();
    EXPECT_EQ(days, 2);
}

TEST_F(Game, PiggyBankVideosCountToThree) {
    StartCounting();
    // The third video completes a set and the count starts over, so the sixth completes the next
    // one.
    const bool expected[] = {false, false, true, false, false, true};
    for (bool e : expected) EXPECT_EQ(game.WatchAdsOneTime(), e);
}

TEST_F(Game, PiggyBankFillsInStepsAndStopsAt1500) {
    StartCounting();
    Engine::Random::Seed(7);
    int effects = 0, refreshes = 0;
    game.PlayCurrencyEffect = [&](Engine::Vec3 p, CurrencyType t) {
        EXPECT_EQ(t, CurrencyType::Coin);
        EXPECT_FLOAT_EQ(p.y, -60.0f);
        ++effects;
    };
    game.RefreshBankDisplay = [&] { ++refreshes; };
    int calls = 0, sinceGain = 0, gains = 0;
    // Enough calls to fill the bank even at the slowest: a gain at every fourth call makes 100
    // gains of at least 30, which is 3000 against the limit of 1500.
    for (int i = 0; i < 400; ++i) {
        const int before = game.AddBankMoneyNum();
        game.AddBankMoney();
        ++calls;
        ++sinceGain;
        const int after = game.AddBankMoneyNum();
        ASSERT_LE(after, 1500);
        // A full bank no longer changes its amount, but a step can still play the effect.
        // Comparing the effects with the gains counted so far catches those steps too.
        if (after != before || effects > gains) {
            ++gains;
            EXPECT_GE(sinceGain, 2) << "a gain needs at least two calls";
            EXPECT_LE(sinceGain, 4);
            // Near the limit the gain is cut short, so the range is checked only while the
            // smallest gain still fits. From 1470 a gain ends at 1500 and is still 30; from 1471
            // it can be 29 at most.
            if (before + 30 <= 1500) {
                EXPECT_GE(after - before, 30);
                EXPECT_LE(after - before, 49);
            }
            sinceGain = 0;
        }
    }
    EXPECT_EQ(game.AddBankMoneyNum(), 1500);
    EXPECT_EQ(effects, gains);
    EXPECT_GE(refreshes, calls);
}

TEST_F(Game, TimeLimitedGiftTimer) {
    StartCounting();
    EXPECT_EQ(game.GetRealTime(), 0);
    // The time left is 0 both before the first showing and after the end, so it cannot tell the
    // two apart. This flag does: false here, true once the time has run out.
    EXPECT_FALSE(game.IsTimeLimitRewardShow()) << "not shown yet is not expired";
    game.SetTimeLimitGiftTime();
    const int64_t first = game.FirstShowTimeLimitGiftTime();
    EXPECT_TRUE(game.IsFirstTimeLimitGiftShow());
    SetNow(now + std::chrono::hours(1));
    game.SetTimeLimitGiftTime();
    EXPECT_EQ(game.FirstShowTimeLimitGiftTime(), first) << "a second show keeps the first";
    EXPECT_EQ(game.GetRealTime(), 172800 - 3600);
    // With the hour before, this is 48 hours and one second after the first showing, just past the
    // 172800 seconds, and the time left stops at 0 instead of going negative.
    SetNow(now + std::chrono::hours(47) + std::chrono::seconds(1));
    EXPECT_EQ(game.GetRealTime(), 0);
    EXPECT_TRUE(game.IsTimeLimitRewardShow());
}

// The level engine, a layer up, tells the game flow how far the player is.
TEST_F(Game, GiftTimerTicksOnlyFromTheLevelThatOpensIt) {
    StartCounting();
    const int open = client->Config ? client->Config->Time_Pack_Open : 4;
    int ticks = 0;
    GameModule::RefreshTimeLeftGiftTime.push_back([&] { ++ticks; });
    // The same rounds are run one level below the opening level and at it, so the unlocked level
    // is what makes the difference.
    for (int unlocked : {open - 1, open}) {
        level.UnlockMaxLevel = unlocked;
        ticks = 0;
        for (int i = 0; i < 200; ++i) {
            app.Step(1);
            game.FrameUpdate();
        }
        EXPECT_EQ(ticks > 0, unlocked >= open) << "unlocked " << unlocked;
    }
    // The list belongs to the class, not to this fixture's module, and the callback refers to the
    // local `ticks`. It must be emptied before the test returns.
    GameModule::RefreshTimeLeftGiftTime.clear();
    level.CurrentLevel = open - 2;
    // An assertion that stops the test, because calling an unset function below would throw.
    ASSERT_TRUE(GameModule::CurrentLevelOf && GameModule::UnlockMaxLevelOf);
    EXPECT_EQ(GameModule::CurrentLevelOf(level), open - 2);
    EXPECT_EQ(GameModule::UnlockMaxLevelOf(level), open);
}

TEST_F(Game, FirstOpenDateIsWrittenOnce) {
    ZoneGuard zone("UTC");
    SetNow(WallClock::FromLocal(2026, 3, 10, 12, 0, 0));
    StartCounting();
    EXPECT_EQ(std::string(game.FirstOpenGameTime().c_str()), "2026-03-10");
    // The start has already stored the date, so this later call must leave it alone.
    game.SetFirstOpenGameTime("2030-01-01");
    EXPECT_EQ(std::string(game.FirstOpenGameTime().c_str()), "2026-03-10");
}

TEST_F(Game, SettingsSurviveTheModule) {
    StartCounting();
    game.SetFreeCellNums(2);
    game.SetAddBankMoneyNum(321);
    // Never given a save or Init(), so the values it returns can only come from the stored
    // settings.
    GameModule other;
    EXPECT_EQ(other.FreeCellNums(), 2);
    EXPECT_EQ(other.AddBankMoneyNum(), 321);
    // Kept encrypted: the plain number is not what the store holds.
    EXPECT_NE(Engine::Prefs::GetString(Prefs::StoreKey("AddBankMoneyNum"), ""), "321");
}

TEST_F(Game, FreeCoinVideoCoolDownCountsDownOnFrames) {
    StartCounting();
    game.AdsColdTime = GameModule::ADS_COLDTIME;
    for (int i = 0; i < 10; ++i) {
        app.Step(1);
        game.FrameUpdate();
    }
    EXPECT_LT(game.AdsColdTime, GameModule::ADS_COLDTIME);
    EXPECT_FALSE(game.IsCanWatchVideo());
    // Less than one step's time is left, so the step overshoots. The cool-down has to stop at
    // exactly 0 rather than go below it.
    game.AdsColdTime = 0.001f;
    app.Step(1);
    game.FrameUpdate();
    EXPECT_EQ(static_cast<float>(game.AdsColdTime), 0.0f);
}

}  // namespace
