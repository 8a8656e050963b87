// The daily features' rules on a controlled clock: the sign-in calendar (streak, missed days, the
// restart after day 7, a clock set back, another time zone) and the lucky wheel (the weighted
// draw, prizes with the multiplier, five spins a day, a spin owed across a restart), and what
// each does with a damaged save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "core/timers.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "meta/daily_sign_module.h"
#include "meta/lucky_turn_module.h"
#include "support/game_fixture.h"
#include "support/test_clock.h"

namespace {

using namespace GameTest;
using TestSupport::ClockGuard;
using TestSupport::ZoneGuard;

// Runs the sign-in and wheel modules on a clock that the test sets, and measures what they do as
// differences in coins, props and log lines. The fixture owns both modules and lends their
// addresses to the client, so the game code and the test work on the same objects. A test sets the
// clock, starts the game and modules from one save text, then moves the clock. Moving it changes
// what the status reads give at once, but the day's rollover has to be run through the game
// module, whose event gives the wheel its spins back. The damaged-save tests skip Init() and call
// Restore() on fresh modules.
class Daily : public GameFixture {
protected:
    // The base comes first because the lines after it use the client. The settings are emptied
    // both here and in TearDown(), so values stored by one test do not reach the next.
    void SetUp() override {
        GameFixture::SetUp();
        Engine::Prefs::ResetForTests();
        client->Sign = &sign;
        client->LuckyTurn = &turn;
    }
    // The modules are shut down while the client and the rest of the game still stand, and the
    // client's pointers are cleared before the base goes. Destroy() also runs for tests that never
    // called Init() on these members, so it has to accept that.
    void TearDown() override {
        sign.Destroy();
        turn.Destroy();
        client->Sign = nullptr;
        client->LuckyTurn = nullptr;
        GameFixture::TearDown();
        Engine::Prefs::ResetForTests();
    }
    // The modules over a one-level table, from `save`.
    void StartAll(const std::string& save = "{}") {
        // The game takes the save as text and the two modules take it parsed, but both come from
        // the same string, so a test cannot start them from different states.
        Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}), save);
        auto json = JObject::Parse(save);
        sign.Init(db, json, [] {});
        turn.Init(db, json, [] {});
    }
    int Coins() const { return player.Coin(); }
    // The lookup is dereferenced without a check, so `type` must be in the fixture's item table.
    int Props(ItemType type) const { return items.FindItemByType(type)->NowAmount(); }
    // Counts the matching lines since the log was last emptied, not just whether one exists. Tests
    // that expect one warning per case take the count before and after.
    int Logged(std::string_view tag) const {
        return static_cast<int>(std::count_if(logLines.begin(), logLines.end(), [&](auto& l) {
            return l.find(tag) != std::string::npos;
        }));
    }
    // Today's rollover as the game-flow module's timer runs it.
    void NextDayCheck() { game.isTomorrow(); }

    // Declared before the modules, so it is constructed before them and destroyed after them:
    // their whole life falls under the test clock.
    ClockGuard clock{Engine::WallClock::FromLocal(2026, 3, 10, 12, 0, 0)};
    DailySignModule sign;
    LuckyTurnModule turn;
};

// ---- sign-in -----------------------------------------------------------------------------------

TEST_F(Daily, SignInStreakMissedDayAndRestartAfterDaySeven) {
    ZoneGuard zone("Europe/Berlin");
    clock.Set(2026, 3, 10, 23, 59, 59);
    StartAll();
    using S = DailyStatus;
    struct Step {
        int day, hour, minute, second;
        S status;
        int paid;  // coins a sign-in pays now (0: refused)
        const char* what;
    };
    // The steps build on each other, so their order matters. Day N pays N x 100 when doubled.
    // After the sign-in at midnight on the 11th, the clock at noon on the 10th lies before the
    // last sign-in, and that counts as signed. The 12th is skipped, so the 13th reports Break, yet
    // it still pays day 3 (300) rather than going back to day 1.
    const Step steps[] = {
        {10, 23, 59, 59, S::CanGet, 100, "never signed: day 1, doubled"},
        {10, 23, 59, 59, S::AlreadyGet, 0, "the same second again"},
        {11, 0, 0, 0, S::CanGet, 200, "midnight: day 2"},
        {10, 12, 0, 0, S::AlreadyGet, 0, "clock set back a day"},
        {11, 18, 0, 0, S::AlreadyGet, 0, "clock put right, still the day signed"},
        {13, 9, 0, 0, S::Break, 300, "a day missed: the next calendar day, day 3"},
        {14, 9, 0, 0, S::CanGet, 400, "day 4"},
        {15, 9, 0, 0, S::CanGet, 500, "day 5"},
        {16, 9, 0, 0, S::CanGet, 600, "day 6"},
        {17, 9, 0, 0, S::CanGet, 700, "day 7"},
        {17, 22, 0, 0, S::AlreadyGet, 0, "day 7 signed, the same day"},
        {18, 0, 0, 1, S::CanGet, 100, "the day after day 7: day 1 again"},
    };
    for (const Step& s : steps) {
        clock.Set(2026, 3, s.day, s.hour, s.minute, s.second);
        // The previous sign-in turned the red dot off. The rollover runs before the checks, as it
        // would in the game, so that the dot can be on again for the new day.
        NextDayCheck();
        EXPECT_EQ(sign.DailyStatus(), s.status) << s.what;
        EXPECT_EQ(sign.NotifyMark.IsNotify(), s.status != S::AlreadyGet) << s.what;
        const int before = Coins(), dayBefore = sign.DayNum;
        const SignItemData* reward = sign.Sign(true);
        EXPECT_EQ(reward != nullptr, s.paid > 0) << s.what;
        EXPECT_EQ(Coins() - before, s.paid) << s.what;
        if (reward) {
            // The table holds the single amount and Sign(true) pays it twice: on day 3 Count is
            // 150 and 300 coins arrive.
            EXPECT_EQ(reward->Count * 2, s.paid) << s.what;
            EXPECT_FALSE(sign.NotifyMark.IsNotify()) << s.what << ": the red dot goes";
        } else {
            // A refused sign-in must not move the streak either, or the next day would pay the
            // wrong entry.
            EXPECT_EQ(static_cast<int>(sign.DayNum), dayBefore) << s.what;
        }
    }
    EXPECT_EQ(static_cast<int>(sign.DayNum), 1);
    // Compares the whole text, so a renamed, added or reordered member fails here. The clock has
    // stood still since the last step's sign-in, so the current stamp equals the saved one.
    EXPECT_EQ(
        sign.ToJsonValue()->ToString(),
        "{\"LastSignTime\":" + std::to_string(SUtility::Stamp_NowDateTime()) + ",\"DayNum\":1}");
}

TEST_F(Daily, TheLastSignInDecidesTheStatus) {
    clock.Set(2026, 6, 20, 15, 0, 0);
    const int64_t today = SUtility::Stamp_Today_00_00_00();
    struct Case {
        int64_t last;
        DailyStatus status;
        const char* what;
    };
    // The rows sit on the limits: from today's midnight on is signed, the 86400 seconds before it
    // are yesterday and keep the streak, and anything older is a break. Zero is the exception: by
    // its age it would be a break, but it means never signed and reads as CanGet.
    const Case cases[] = {
        {0, DailyStatus::CanGet, "never"},
        {today - 1, DailyStatus::CanGet, "23:59:59 yesterday"},
        {today - SUtility::ONE_DAY_SECONDS, DailyStatus::CanGet, "00:00 yesterday"},
        {today - 2 * SUtility::ONE_DAY_SECONDS, DailyStatus::Break, "00:00 the day before"},
        {today, DailyStatus::AlreadyGet, "00:00 today"},
        {today + 5 * SUtility::ONE_DAY_SECONDS, DailyStatus::AlreadyGet, "days ahead of the clock"},
    };
    StartAll();
    for (const Case& c : cases) {
        // Written straight into the field, with no rollover run afterwards: the status has to come
        // from this time and the clock at the moment of the call.
        sign.LastSignTime = c.last;
        EXPECT_EQ(sign.DailyStatus(), c.status) << c.what;
    }
    // Only a week that is over starts again, and only on a day that is open.
    sign.DayNum = 7;
    sign.LastSignTime = today + 10;
    sign.CheckSign();
    EXPECT_EQ(static_cast<int>(sign.DayNum), 7);
    // Ten seconds before midnight belongs to yesterday, so the day is open and the finished week
    // drops to 0. The next sign-in then pays day 1.
    sign.LastSignTime = today - 10;
    sign.CheckSign();
    EXPECT_EQ(static_cast<int>(sign.DayNum), 0);
}

TEST_F(Daily, ATimeZoneChangeSignsOnlyANewLocalDay) {
    ZoneGuard zone("Asia/Shanghai");
    // 12:00 UTC on 2026-03-10: 20:00 in Shanghai.
    clock.now = std::chrono::system_clock::from_time_t(1773144000);
    StartAll();
    ASSERT_NE(sign.Sign(false), nullptr);
    struct Case {
        const char* zone;
        DailyStatus status;
        const char* what;
    };
    // The instant stays the same throughout. Midnight of the 11th in Auckland is 11:00 UTC on the
    // 10th, an hour before the first sign-in, so comparing instants would call Auckland signed.
    // CanGet holds because the saved time stands for the local date and hour: 20:00 on the 10th
    // lies before 00:00 on the 11th.
    const Case cases[] = {
        {"America/New_York", DailyStatus::AlreadyGet, "08:00 on the same date further west"},
        {"Pacific/Auckland", DailyStatus::CanGet, "01:00 on the next date, UTC+13"},
    };
    for (const Case& c : cases) {
        ZoneGuard::Set(c.zone);
        EXPECT_EQ(sign.DailyStatus(), c.status) << c.what;
    }
    ASSERT_NE(sign.Sign(false), nullptr) << "a new local day in Auckland";
    ZoneGuard::Set("Asia/Shanghai");
    // The Auckland sign-in was saved as 01:00 on the 11th, which in Shanghai, still on the 10th,
    // lies ahead of the clock and so counts as signed.
    EXPECT_EQ(sign.DailyStatus(), DailyStatus::AlreadyGet) << "back home: no second reward";
    EXPECT_EQ(static_cast<int>(sign.DayNum), 2);
}

TEST_F(Daily, ADamagedSignInSaveIsReadInRangeWithOneWarning) {
    clock.Set(2026, 3, 10, 12, 0, 0);
    // 23:00 yesterday, so the streak is unbroken and a sign-in is open. What differs between the
    // rows using it is the day number.
    const int64_t yesterday = SUtility::Stamp_Today_00_00_00() - 3600;
    struct Case {
        std::string save;
        int day;      // read as
        int paysDay;  // the next sign-in pays this day
        int warnings;
        const char* what;
    };
    const std::string last = std::to_string(yesterday);
    // Numbers out of range are pulled in and logged, while values of the wrong type become the
    // defaults without a log line. Day 9 is read as 7, which is a finished week, so CheckSign()
    // takes it to 0 and the next sign-in pays day 1. The time of -5 does not cost the player the
    // day count: 3 stays, and day 4 is paid.
    const Case cases[] = {
        {"{\"LastSignTime\":" + last + ",\"DayNum\":9}", 7, 1, 1, "a day past 7"},
        {"{\"LastSignTime\":" + last + ",\"DayNum\":-2}", 0, 1, 1, "a negative day"},
        {"{\"LastSignTime\":-5,\"DayNum\":3}", 3, 4, 1, "a time before 1970"},
        {"{\"LastSignTime\":\"soon\",\"DayNum\":\"x\"}", 0, 1, 0, "not numbers: the defaults"},
        {"[1,2]", 0, 1, 0, "not an object"},
        {"{\"LastSignTime\":" + last + ",\"DayNum\":4}", 4, 5, 0, "a good one"},
    };
    Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}));
    for (const Case& c : cases) {
        DailySignModule fresh;
        const int before = Logged("[DailySign]");
        fresh.Restore(JObject::Parse("{\"ModDailySign\":" + c.save + "}"));
        EXPECT_EQ(static_cast<int>(fresh.DayNum), c.day) << c.what;
        EXPECT_EQ(Logged("[DailySign]") - before, c.warnings) << c.what;
        fresh.CheckSign();
        EXPECT_EQ(static_cast<int>(fresh.DayNum) + 1, c.paysDay) << c.what;
        const int coins = Coins();
        ASSERT_NE(fresh.Sign(false), nullptr) << c.what;
        EXPECT_EQ(Coins() - coins, fresh.GetDayReward(c.paysDay)->Count) << c.what;
    }
}

// ---- the wheel ---------------------------------------------------------------------------------

TEST_F(Daily, TheDrawFollowsTheWeights) {
    StartAll();
    // A fixed seed makes the draws repeat from run to run, so the limits below cannot fail by
    // chance on one run and hold on the next.
    Engine::Random::Seed(20260310);
    const int draws = 108000;
    std::map<int, int> seen;
    for (int i = 0; i < draws; ++i) ++seen[turn.DrawSector()];
    // The map gains an entry when a sector is first drawn, so six entries mean that each of six
    // sectors came up. The first and last key, checked further down, pin them to 0 to 5.
    ASSERT_EQ(seen.size(), 6u);
    // The weights add up to 108, so 108000 draws give 1000 per unit of weight. Sector 2, with
    // weight 3, is expected 3000 times; its deviation is about 54, which allows 270 either way.
    const int weights[6] = {20, 40, 3, 5, 30, 10};
    for (int j = 0; j < 6; ++j) {
        const double expected = draws * weights[j] / 108.0;
        // Within five standard deviations of the binomial count.
        const double sd = std::sqrt(expected * (1 - weights[j] / 108.0));
        EXPECT_NEAR(seen[j], expected, 5 * sd) << "sector " << j;
    }
    EXPECT_EQ(seen.begin()->first, 0);
    EXPECT_EQ(seen.rbegin()->first, 5);

    // A sector with a negative weight never comes up; a table without weight draws evenly, with
    // one warning however often it is drawn.
    turn.arrTurnData[2].Probability = -50;
    for (int i = 0; i < 2000; ++i) ASSERT_NE(turn.DrawSector(), 2);
    for (auto& e : turn.arrTurnData) e.Probability = 0;
    seen.clear();
    for (int i = 0; i < 6000; ++i) ++seen[turn.DrawSector()];
    ASSERT_EQ(seen.size(), 6u);
    // 6000 even draws give 1000 per sector with a deviation of about 29, so 200 either way leaves
    // wide room.
    for (auto& [sector, n] : seen) EXPECT_NEAR(n, 1000, 200) << "sector " << sector;
    EXPECT_EQ(Logged("[LuckyTurn] the prize weights add up to 0"), 1);
}

TEST_F(Daily, PrizesPayOnceWithTheMultiplierTheSpinWasBoughtWith) {
    StartAll();
    struct Case {
        float multiplier;
        int sector;
        int coins, props;
    };
    // The base prizes follow from the rows: sector 2 is 1500 coins (x 1.5 = 2250), sector 0 is
    // 150, sector 1 is 50 and sector 5 is 200. Sector 3 gives 10 of both props, so 2.5 brings 25
    // of each.
    const Case cases[] = {
        {1.5f, 2, 2250, 0}, {2.5f, 3, 0, 25},  {1.0f, 0, 150, 0},
        {3.0f, 1, 150, 0},  {2.0f, 5, 400, 0},
    };
    for (const Case& c : cases) {
        turn.UpgradeTimes = c.multiplier;
        const int coins = Coins(), magic = Props(ItemType::PropMagic),
                  undo = Props(ItemType::PropRevoke);
        ASSERT_TRUE(turn.Turn(c.sector));
        EXPECT_FLOAT_EQ(turn.UpgradeTimes, 1.0f) << "a bought multiplier serves one spin";
        EXPECT_FLOAT_EQ(turn.ShownUpgradeTimes(), c.multiplier) << "shown while it turns";
        // Midnight while it turns: the day's count and multiplier start again, the spin keeps its.
        GameModule::EventOnTomorrow.Trigger();
        // The prize is taken from what Turn() noted for this spin, since UpgradeTimes is already
        // back at 1. Paying clears the note, so a second call finds nothing.
        ASSERT_NE(turn.PayTurn(), nullptr);
        EXPECT_EQ(turn.PayTurn(), nullptr) << "paid once";
        EXPECT_EQ(Coins() - coins, c.coins) << c.multiplier << " x sector " << c.sector;
        EXPECT_EQ(Props(ItemType::PropMagic) - magic, c.props);
        EXPECT_EQ(Props(ItemType::PropRevoke) - undo, c.props);
    }
    // The plain payment: at the multiplier of now, which then goes back to 1.
    turn.UpgradeTimes = 1.5f;
    const int coins = Coins();
    ASSERT_NE(turn.GetReward(2), nullptr);
    EXPECT_EQ(Coins() - coins, 2250);
    EXPECT_FLOAT_EQ(turn.UpgradeTimes, 1.0f);
    EXPECT_EQ(turn.GetReward(6), nullptr) << "not on the wheel: nothing";
    EXPECT_EQ(Coins() - coins, 2250);
}

TEST_F(Daily, TheMultiplierCostsCoinsUpToItsCap) {
    StartAll();
    struct Case {
        float from;
        int coins;
        bool bought;
        float to;
    };
    // A step costs 150 coins and adds 0.5, up to 3. Exactly 150 is enough and leaves 0, while 149
    // is refused. At the cap even 1000 coins buy nothing, and a refusal must take no coins.
    const Case cases[] = {
        {1.0f, 200, true, 1.5f},
        {2.5f, 150, true, 3.0f},
        {3.0f, 1000, false, 3.0f},
        {1.5f, 149, false, 1.5f},
    };
    for (const Case& c : cases) {
        turn.UpgradeTimes = c.from;
        items.FindItemByType(ItemType::Gold)->SetAmount(c.coins);
        EXPECT_EQ(turn.Upgrade(), c.bought) << c.from;
        EXPECT_FLOAT_EQ(turn.UpgradeTimes, c.to) << c.from;
        EXPECT_EQ(Coins(), c.bought ? c.coins - 150 : c.coins) << c.from;
    }
}

TEST_F(Daily, FiveSpinsADayAndTheCountBackAtMidnight) {
    clock.Set(2026, 3, 10, 23, 0, 0);
    StartAll();
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(turn.NotifyMark.IsNotify()) << i;
        ASSERT_TRUE(turn.Turn(i));
        // Turn() refuses while a prize is still owed, so PayTurn() has to follow before the next
        // spin. The refused call must not use up one of the five.
        EXPECT_FALSE(turn.Turn(0)) << "one spin at a time";
        turn.PayTurn();
    }
    EXPECT_EQ(turn.TurnsLeft(), 0);
    EXPECT_FALSE(turn.NotifyMark.IsNotify());
    const int coins = Coins();
    EXPECT_FALSE(turn.Turn(1)) << "a sixth";
    // The refused sixth spin left nothing owed, so there is nothing to pay.
    EXPECT_EQ(turn.PayTurn(), nullptr);
    EXPECT_EQ(Coins(), coins);

    clock.Set(2026, 3, 9, 23, 0, 0);  // set back a day
    NextDayCheck();
    // The rollover waits for a time past the stored end of the day, so setting the clock back
    // brings no new spins.
    EXPECT_FALSE(turn.IsCanTurn());
    clock.Set(2026, 3, 11, 0, 0, 0);
    NextDayCheck();
    EXPECT_EQ(turn.TurnsLeft(), 5);
    EXPECT_TRUE(turn.NotifyMark.IsNotify());
    EXPECT_TRUE(turn.Turn(1));
}

TEST_F(Daily, ASpinOwedWhenTheAppStoppedIsPaidAtTheNextStart) {
    StartAll();
    turn.UpgradeTimes = 1.5f;
    ASSERT_TRUE(turn.Turn(2));
    // Saved between Turn() and PayTurn(), as if the app stopped while the wheel was turning: the
    // sector and its multiplier must both be in the save.
    const std::string save = "{\"ModLuckyTurn\":" + turn.ToJsonValue()->ToString() + "}";
    EXPECT_NE(save.find("\"OwedTurn\":{\"Index\":2,\"UpgradeTimes\":1.5}"), std::string::npos)
        << save;

    LuckyTurnModule next;
    client->LuckyTurn = &next;
    next.Init(db, JObject::Parse(save), [] {});
    EXPECT_EQ(next.TurnsLeft(), 4) << "the spin stays counted";
    const int coins = Coins();
    // Init() only reads the debt and Ready() pays it: 1500 x 1.5 = 2250. The coins are read
    // between the two calls so that the difference shows this payment alone.
    next.Ready();
    EXPECT_EQ(Coins() - coins, 2250);
    next.Ready();
    EXPECT_EQ(Coins() - coins, 2250) << "paid once";
    EXPECT_EQ(next.ToJsonValue()->ToString().find("OwedTurn"), std::string::npos);
    next.Destroy();
    // `next` lives only in this test, so the client is pointed back at the fixture's module before
    // it goes.
    client->LuckyTurn = &turn;
}

TEST_F(Daily, ADamagedWheelSaveIsReadInRangeWithOneWarning) {
    StartAll();
    struct Case {
        std::string save;
        int left;
        float multiplier;
        bool owed;
        int warnings;
        const char* what;
    };
    // A member absent from a row takes its default: no spins used, multiplier 1, nothing owed. An
    // owed spin is dropped if its sector is off the wheel, because there is no prize to pay, but
    // kept if just its multiplier is too high. The owed multiplier is separate from the bought
    // one, which stays at 1 in those rows.
    const Case cases[] = {
        {R"({"TodayTurnTimes":-3})", 5, 1.0f, false, 1, "a negative count"},
        {R"({"TodayTurnTimes":9})", 0, 1.0f, false, 0, "more than five: none left"},
        {R"({"UpgradeTimes":7})", 5, 3.0f, false, 1, "a multiplier past the cap"},
        {R"({"UpgradeTimes":0.25})", 5, 1.0f, false, 1, "a multiplier below 1"},
        {R"({"OwedTurn":{"Index":9,"UpgradeTimes":2}})", 5, 1.0f, false, 1,
         "an owed sector off the wheel"},
        {R"({"OwedTurn":{"Index":1,"UpgradeTimes":40}})", 5, 1.0f, true, 1,
         "an owed multiplier past the cap"},
        {R"({"TodayTurnTimes":2,"UpgradeTimes":2.5,"LastTurnTime":7})", 3, 2.5f, false, 0,
         "a good one"},
    };
    for (const Case& c : cases) {
        LuckyTurnModule fresh;
        const int before = Logged("[LuckyTurn]");
        fresh.Restore(JObject::Parse("{\"ModLuckyTurn\":" + c.save + "}"));
        EXPECT_EQ(fresh.TurnsLeft(), c.left) << c.what;
        EXPECT_FLOAT_EQ(fresh.UpgradeTimes, c.multiplier) << c.what;
        EXPECT_EQ(fresh.IsOwed(), c.owed) << c.what;
        EXPECT_EQ(Logged("[LuckyTurn]") - before, c.warnings) << c.what;
    }
    // The owed multiplier read as 3: sector 1 pays 3 x 50.
    LuckyTurnModule fresh;
    fresh.Restore(JObject::Parse(R"({"ModLuckyTurn":{"OwedTurn":{"Index":1,"UpgradeTimes":40}}})"));
    const int coins = Coins();
    fresh.PayTurn();
    EXPECT_EQ(Coins() - coins, 150);
}

// ---- reminders ---------------------------------------------------------------------------------

TEST_F(Daily, RemindersComeAtTheNextHourTheFeatureIsOpen) {
    ZoneGuard zone("Europe/Berlin");
    clock.Set(2026, 3, 28, 8, 0, 0);  // the night after brings summer time
    StartAll();
    using Engine::WallClock;
    EXPECT_EQ(sign.NextReminder(), WallClock::FromLocal(2026, 3, 28, 10)) << "open today, ahead";
    EXPECT_EQ(turn.NextReminder(), WallClock::FromLocal(2026, 3, 28, 19));
    ASSERT_NE(sign.Sign(false), nullptr);
    // Each spin is paid at once because an owed one blocks the next. Five of them close the wheel
    // for the day.
    for (int i = 0; i < 5; ++i) turn.Turn(i), turn.PayTurn();
    // The night is an hour short, so 10:00 tomorrow is 23 hours after 10:00 today. Adding 24 hours
    // would give 11:00; the reminder has to be built from the calendar date.
    EXPECT_EQ(sign.NextReminder(), WallClock::FromLocal(2026, 3, 29, 10)) << "signed: tomorrow";
    EXPECT_EQ(turn.NextReminder(), WallClock::FromLocal(2026, 3, 29, 19)) << "no spin left";
    clock.Set(2026, 3, 31, 21, 0, 0);
    // The rollover gives the spins back, so both features are open again. The reminder moves to
    // the next day because 21:00 is past both 10:00 and 19:00, and the date has to carry into
    // April.
    NextDayCheck();
    EXPECT_EQ(sign.NextReminder(), WallClock::FromLocal(2026, 4, 1, 10)) << "past the hour";
    EXPECT_EQ(turn.NextReminder(), WallClock::FromLocal(2026, 4, 1, 19)) << "the next month";
}

}  // namespace
