// The sign-in calendar and the lucky wheel over the desktop native side, on a controlled clock,
// driven as a player would: taps through the pointer injection, videos through the desktop
// side's overlay, the back key, midnight while a dialog is open, and the reminders handed to the
// native side on the way to the background. With TT_SHOTS_DIR set, the wheel is also written as
// PNGs, turning and stopped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "engine/random.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/daily_dialogs.h"
#include "level_ui/level_dialogs.h"
#include "platform/desktop_dialog_fixture.h"
#include "support/test_clock.h"

namespace BoardTest {
namespace {

using GameClient::ItemType;
using UI::DailySignDialog;
using UI::LuckyTurnDialog;

// Each test drives the real dialogs while holding the sign-in and wheel modules beside them, so a
// press is checked on screen, in the coins and in the module's own state. Unless a test sets the
// clock itself, it begins one second before midnight.
class DailyTest : public DesktopDialogFixture {
public:
    // Pictures for looking at come at the window's size (the software renderer distorts a large
    // turned picture at the full 1080 x 1920).
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        if (!std::getenv("TT_SHOTS_DIR")) return BoardFixture::RenderOptions();
        Engine::RendererOptions window;
        // Half of 1080 x 1920 in both directions, so the pictures keep the 9:16 shape.
        window.width = 540;
        window.height = 960;
        return window;
    }

    // Runs frames until the placeholder video has answered.
    void WatchToTheEnd() {
        // The limit of 120 frames ends the loop even if the video never closes. The two extra
        // frames let its answer reach the dialog before the caller checks anything.
        for (int i = 0; i < 120 && VideoClose(); ++i) app.Step();
        app.Step(2);
    }
    // Counts over the whole test so far, so an expected number includes presses made in earlier
    // steps.
    int CountEvents(const GameClient::StatEvent& e) const {
        const auto events = Events();
        return static_cast<int>(std::count(events.begin(), events.end(), e.id()));
    }
    // Midnight as the game-flow module's once-a-second check sees it.
    void DayCheck() { Client::Ins()->Game->isTomorrow(); }
    GameClient::DailySignModule& Sign() const { return *Client::Ins()->Sign; }
    GameClient::LuckyTurnModule& Turn() const { return *Client::Ins()->LuckyTurn; }
    void Shot(const char* name) {
        // Without the variable this does nothing. With it, a frame is drawn first so that the
        // picture shows the state the test has just reached.
        if (const char* out = std::getenv("TT_SHOTS_DIR")) {
            Engine::Renderer::Ins()->DrawFrame();
            EXPECT_TRUE(
                Engine::Renderer::Ins()->WriteScreenshot(std::string(out) + "/" + name + ".png"));
        }
    }
    LuckyTurnDialog* OpenWheel() {
        LuckyTurnDialog::Show();
        app.Advance(0.5f);
        return LuckyTurnDialog::Ins();
    }
    // Starts a spin with a video watched to the end.
    void Spin(LuckyTurnDialog* wheel) {
        Press(wheel, "Content/BtnAds");
        // A failed ASSERT leaves this helper only; the calling test runs on.
        ASSERT_NE(VideoClose(), nullptr) << "the spin is paid by a video";
        WatchToTheEnd();
        // From here currentIndex already names the drawn sector, though the wheel has yet to reach
        // it. Callers read it straight after this helper returns.
        ASSERT_TRUE(wheel->isStarted);
    }
    // The product is cut to a whole number: a count of 1500 at 1.5 gives 2250. Whether the sector
    // pays coins at all is for the caller to check.
    int Prize(int sector, float multiplier) const {
        return static_cast<int>(multiplier *
                                static_cast<float>(Turn().arrTurnData[size_t(sector)].Count));
    }

    // Before the client starts: the day it stores as today comes from this clock.
    TestSupport::ZoneGuard zone{"Europe/Berlin"};
    // Must stay below the zone: members are built in the order they are declared, and FromLocal
    // has to read these figures as Berlin time.
    TestSupport::ClockGuard clock{Engine::WallClock::FromLocal(2026, 3, 10, 23, 59, 59)};
};

// ---- the calendar ------------------------------------------------------------------------------

TEST_F(DailyTest, SignInAtTheLastSecondOfADayAndAgainAtMidnight) {
    SetCoins(0);
    ASSERT_TRUE(UI::OfferDailySign()) << "today's reward waits: the calendar opens";
    app.Advance(0.5f);
    DailySignDialog* d = DailySignDialog::Ins();
    ASSERT_NE(d, nullptr);
    // The items count from 0, so SignItems[0] is day 1 and SignItems[6] is day 7.
    ASSERT_EQ(d->todayItem.Get(), d->SignItems[0].Get());
    EXPECT_TRUE(d->SignItems[0]->goToday->activeSelf());
    EXPECT_FALSE(d->goSignedTip->activeSelf());
    EXPECT_EQ(d->SignItems[6]->txtCount->text(), "+350");
    EXPECT_EQ(d->SignItems[2]->txtDay->text(), "Day 3");
    EXPECT_TRUE(Sign().NotifyMark.IsNotify());

    Press(d, "Content/btnSign");
    EXPECT_EQ(Coins(), 100) << "day 1, doubled";
    // The bar shows the new total at once, while the flying coins are still on their way.
    EXPECT_EQ(UI::CoinDiamond::Ins()->txtCoin->text(), "100");
    EXPECT_GT(UI::CoinDiamond::Ins()->Flying(), 0) << "the coins fly into the bar";
    EXPECT_TRUE(d->SignItems[0]->goSigned->activeSelf());
    EXPECT_FALSE(d->SignItems[0]->goToday->activeSelf());
    EXPECT_FALSE(d->btnSign->activeSelf());
    EXPECT_FALSE(d->btnAdsSign->activeSelf());
    EXPECT_TRUE(d->goSignedTip->activeSelf());
    EXPECT_FALSE(Sign().NotifyMark.IsNotify());

    // Left open over midnight, the calendar turns to the next day.
    clock.Set(2026, 3, 11, 0, 0, 0);
    // The check is called by hand instead of waiting for its second to come round; the frame after
    // it lets the open calendar show the new day.
    DayCheck();
    app.Step();
    EXPECT_TRUE(Sign().NotifyMark.IsNotify());
    ASSERT_TRUE(d->btnSign->activeSelf());
    EXPECT_EQ(d->todayItem.Get(), d->SignItems[1].Get());
    EXPECT_TRUE(d->SignItems[0]->goSigned->activeSelf()) << "day 1 keeps its tick";
    Press(d, "Content/btnSign");
    // Day 2 adds 200 to the 100 from day 1.
    EXPECT_EQ(Coins(), 300) << "day 2, doubled";

    Press(d, "Content/BtnClose");
    app.Advance(0.3f);
    EXPECT_EQ(DailySignDialog::Ins(), nullptr);
    EXPECT_FALSE(UI::OfferDailySign()) << "signed: the calendar does not open by itself";
    // Opened by hand it shows both days ticked and nothing to press.
    DailySignDialog::Show();
    app.Advance(0.5f);
    d = DailySignDialog::Ins();
    ASSERT_NE(d, nullptr);
    // With today signed, a freshly opened calendar has no current item, so code that uses
    // todayItem must allow for null.
    EXPECT_EQ(d->todayItem.Get(), nullptr);
    EXPECT_FALSE(d->btnSign->activeSelf());
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d->SignItems[size_t(i)]->goSigned->activeSelf(), i < 2) << "day " << i + 1;
    // The clock set back a day pays nothing.
    clock.Set(2026, 3, 10, 9, 0, 0);
    // Both the day check and a redraw are forced here, so the button had every chance to come back
    // for a day that was already paid.
    DayCheck();
    d->Refresh();
    EXPECT_FALSE(d->btnSign->activeSelf());
    EXPECT_EQ(Coins(), 300);
}

TEST_F(DailyTest, ASignInByVideoPaysOnce) {
    SetCoins(0);
    DailySignDialog::Show();
    app.Advance(0.5f);
    DailySignDialog* d = DailySignDialog::Ins();
    // Closed early: nothing, and the buttons stay.
    Press(d, "Content/btnAdsSign");
    ASSERT_NE(VideoClose(), nullptr);
    // Closing the video by its own button after so few frames is what counts as not watching it.
    Click(VideoClose());
    app.Step(3);
    EXPECT_EQ(Coins(), 0);
    EXPECT_TRUE(d->btnSign->activeSelf());

    // Watched, with the other button and the video button pressed again while it plays.
    Press(d, "Content/btnAdsSign");
    ASSERT_NE(VideoClose(), nullptr);
    Click(d->btnSign.Get());
    Click(d->btnAdsSign.Get());
    app.Step();
    EXPECT_TRUE(d->Busy()) << "the dialog waits for the video";
    // Calls the handler directly, past the block that the playing video puts on taps. This call
    // pays the 100, so the video's end must add nothing.
    d->BtnSign();  // even a press that reached the dialog: the module pays today once
    EXPECT_EQ(Coins(), 100);
    WatchToTheEnd();
    EXPECT_EQ(Coins(), 100) << "the video's sign-in found today signed";
    // One click for the video closed early and one for the video watched; the press made while the
    // second one played is not counted. Only the watched video counts as finished, even though its
    // sign-in paid nothing.
    EXPECT_EQ(CountEvents(GameClient::StatEvent::AdRewardDoubleSignClick), 2);
    EXPECT_EQ(CountEvents(GameClient::StatEvent::AdRewardDoubleSignFinish), 1);

    // The next day: the video alone.
    clock.Set(2026, 3, 11, 12, 0, 0);
    DayCheck();
    app.Step();
    Press(d, "Content/btnAdsSign");
    Click(d->btnSign.Get());
    app.Step();
    WatchToTheEnd();
    // 100 from day 1 plus 200. Had the button pressed during the video paid as well, it would be
    // 500.
    EXPECT_EQ(Coins(), 300) << "day 2 once";
    EXPECT_EQ(static_cast<int>(Sign().DayNum), 2);
}

// ---- the wheel ---------------------------------------------------------------------------------

TEST_F(DailyTest, TheWheelEasesToTheDrawnSectorAndPaysOnce) {
    // A fixed seed makes the draw repeatable. The test still reads the sector from the dialog, so
    // it does not depend on which one the seed gives.
    Engine::Random::Seed(5);
    SetCoins(0);
    LuckyTurnDialog* w = OpenWheel();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->txtTimes->text(), "Spins left today: 5/5");
    EXPECT_EQ(w->txtUpgrade->text(), "x1.0");
    EXPECT_EQ(w->TurnItems[2]->txt->text(), "1500 Coins");
    // Only the change matters, not which lamp is lit first: after half a second the first lamp
    // must have switched, and the two must differ.
    const bool lit = w->goLight[0]->activeSelf();
    app.Advance(0.5f);
    EXPECT_NE(w->goLight[0]->activeSelf(), lit) << "the lamps take turns";
    EXPECT_NE(w->goLight[0]->activeSelf(), w->goLight[1]->activeSelf());

    int paid = 0;
    for (int spin = 0; spin < 2; ++spin) {
        const float from = w->startAngle;
        // With the same sector drawn, the second spin starts and ends at the same angle, so only
        // the full turns can make the wheel move.
        if (spin == 1) Engine::Random::Seed(5);  // the same sector again: five more full turns
        Spin(w);
        const int sector = w->currentIndex;
        ASSERT_GE(sector, 0);
        ASSERT_LT(sector, 6);
        // 1800 is five turns of 360 degrees: a sector at 60 would give a final angle of 1860.
        EXPECT_FLOAT_EQ(w->finalAngle, LuckyTurnDialog::_sectorsAngles[sector] + 1800);
        // The spin is used up when it starts, giving 4 and then 3, while the prize waits until the
        // wheel stops.
        EXPECT_EQ(w->txtTimes->text(), "Spins left today: " + std::to_string(4 - spin) + "/5");
        EXPECT_EQ(Coins(), paid) << "nothing paid while it turns";

        app.Advance(2.0f);
        const float mid = w->WheelAngle();
        // A margin of 100 degrees at both ends shows the wheel really is on its way, neither still
        // at the start nor already at the end.
        EXPECT_GT(mid, from + 100);
        EXPECT_LT(mid, w->finalAngle - 100);
        if (spin == 0) Shot("LuckyTurnDialog_turning");
        // The back key and the close button wait for the prize.
        Engine::Input::InjectBackKey();
        app.Step(2);
        ASSERT_EQ(LuckyTurnDialog::Ins(), w) << "the back key waits";
        Press(w, "Content/BtnClose");
        ASSERT_EQ(LuckyTurnDialog::Ins(), w) << "the close button waits";
        // The refused closes must not stop the wheel either.
        EXPECT_GT(w->WheelAngle(), mid);

        app.Advance(2.5f);
        ASSERT_FALSE(w->isStarted);
        // At rest the full turns are dropped, 1860 becoming 60 again, so the next spin starts from
        // an angle within one turn.
        EXPECT_FLOAT_EQ(w->WheelAngle(), LuckyTurnDialog::_sectorsAngles[sector])
            << "on the sector";
        EXPECT_FLOAT_EQ(w->startAngle, LuckyTurnDialog::_sectorsAngles[sector]);
        const GameClient::LuckyTurnItemData& e = Turn().arrTurnData[size_t(sector)];
        // A prize in another currency leaves the expected coins as they were. The multiplier is
        // 1.0 here, so the plain count is the prize.
        if (e.CurrencyType == GameClient::CurrencyType::Coin) paid += e.Count;
        EXPECT_EQ(Coins(), paid) << "sector " << sector;
        if (spin == 0) Shot("LuckyTurnDialog_stopped");
    }
    app.Advance(1.0f);
    EXPECT_EQ(Coins(), paid) << "paid once";
    EXPECT_EQ(CountEvents(GameClient::StatEvent::AdRewardLuckyTurnFinish), 2);
    Engine::Input::InjectBackKey();
    app.Step(2);
    EXPECT_EQ(LuckyTurnDialog::Ins(), nullptr) << "at rest the back key closes it";
}

TEST_F(DailyTest, ClosedWhileItTurnsTheSpinIsStillPaidOnce) {
    Engine::Random::Seed(11);
    SetCoins(0);
    LuckyTurnDialog* w = OpenWheel();
    Spin(w);
    // Read now, because the dialog is gone once everything is closed and w must not be used after
    // that.
    const int sector = w->currentIndex;
    app.Advance(1.0f);
    CoreUI::CloseAll();  // everything closed at once, as leaving for home does
    app.Step(2);
    EXPECT_EQ(LuckyTurnDialog::Ins(), nullptr);
    const auto& e = Turn().arrTurnData[size_t(sector)];
    const int prize = e.CurrencyType == GameClient::CurrencyType::Coin ? e.Count : 0;
    EXPECT_EQ(Coins(), prize);
    // Closing settled the debt, and the spin stays used: 5 - 1 = 4.
    EXPECT_FALSE(Turn().IsOwed());
    EXPECT_EQ(Turn().TurnsLeft(), 4);
    // Longer than a whole spin, so a payment still tied to the wheel's stop would show up as a
    // second one.
    app.Advance(5.0f);
    EXPECT_EQ(Coins(), prize);
}

TEST_F(DailyTest, ASpinAcrossMidnightPaysTheMultiplierItWasBoughtWith) {
    clock.Set(2026, 3, 10, 23, 59, 50);
    Engine::Random::Seed(3);
    // Enough for one upgrade at 150, which leaves 250.
    SetCoins(400);
    LuckyTurnDialog* w = OpenWheel();
    Press(w, "Content/BtnUpgradeLevel");
    app.Advance(0.5f);
    auto* up = UI::LuckyTurnUpgradeDialog::Ins();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->txtBefore->text(), "x1.0");
    EXPECT_EQ(up->txtAfter->text(), "x1.5");
    EXPECT_EQ(up->txtCost->text(), "x150");
    Press(up, "Content/BtnOK");
    app.Advance(0.3f);
    EXPECT_EQ(Coins(), 250);
    EXPECT_EQ(TipText(), "Upgraded! Rewards +0.5x");
    EXPECT_EQ(UI::LuckyTurnUpgradeDialog::Ins(), nullptr);
    EXPECT_EQ(w->txtUpgrade->text(), "x1.5");

    Spin(w);
    const int sector = w->currentIndex;
    clock.Set(2026, 3, 11, 0, 0, 1);
    DayCheck();
    app.Step();
    // The new day resets the spins at once, but the multiplier only falls back to 1.0 after the
    // turning spin has been paid.
    EXPECT_EQ(w->txtTimes->text(), "Spins left today: 5/5") << "a new day's spins";
    EXPECT_EQ(w->txtUpgrade->text(), "x1.5") << "the turning spin keeps its multiplier";
    app.Advance(4.5f);
    ASSERT_FALSE(w->isStarted);
    const auto& e = Turn().arrTurnData[size_t(sector)];
    // With a count of 100, for example, 250 + 150 = 400; a prize that is not coins leaves 250.
    EXPECT_EQ(Coins(), 250 + (GameClient::IsCoinPrize(e.ItemType) ? Prize(sector, 1.5f) : 0));
    EXPECT_EQ(w->txtUpgrade->text(), "x1.0");

    // At the cap, and short of coins: a tip, nothing charged.
    struct Case {
        float multiplier;
        int coins;
        const char* tip;
    };
    // The first case has plenty of coins, so only the cap can refuse it; the second is one coin
    // short of the 150 that the step from 1.0 costs.
    const Case cases[] = {{3.0f, 1000, "The multiplier is already at its maximum."},
                          {1.0f, 149, "Not enough coins."}};
    for (const Case& c : cases) {
        Turn().UpgradeTimes = c.multiplier;
        SetCoins(c.coins);
        Press(w, "Content/BtnUpgradeLevel");
        app.Advance(0.5f);
        Press(UI::LuckyTurnUpgradeDialog::Ins(), "Content/BtnOK");
        EXPECT_EQ(TipText(), c.tip);
        EXPECT_EQ(Coins(), c.coins);
        EXPECT_FLOAT_EQ(Turn().UpgradeTimes, c.multiplier);
        // A refused upgrade leaves its dialog open, unlike a successful one, so it has to be
        // closed before the next case.
        Engine::Input::InjectBackKey();
        app.Advance(0.3f);
        EXPECT_EQ(UI::LuckyTurnUpgradeDialog::Ins(), nullptr);
    }
}

TEST_F(DailyTest, FiveSpinsADayThenATipUntilMidnight) {
    Engine::Random::Seed(8);
    // Uses up four spins on the module without the dialog, paying each one before the next so that
    // none is still owed when the wheel opens.
    for (int i = 0; i < 4; ++i) Turn().Turn(i), Turn().PayTurn();
    LuckyTurnDialog* w = OpenWheel();
    EXPECT_EQ(w->txtTimes->text(), "Spins left today: 1/5");
    Spin(w);
    app.Advance(4.5f);
    EXPECT_EQ(w->txtTimes->text(), "Spins left today: 0/5");
    EXPECT_FALSE(Turn().NotifyMark.IsNotify());
    Press(w, "Content/BtnAds");
    EXPECT_EQ(VideoClose(), nullptr) << "no video for a sixth spin";
    EXPECT_EQ(TipText(), "No spins left today. Come back tomorrow!");
    EXPECT_FALSE(w->isStarted);
    clock.Set(2026, 3, 11, 0, 0, 0);
    DayCheck();
    app.Step();
    EXPECT_EQ(w->txtTimes->text(), "Spins left today: 5/5");
    EXPECT_TRUE(Turn().NotifyMark.IsNotify());
    Spin(w);
}

TEST_F(DailyTest, ThePauseAndResultDialogsOpenTheWheel) {
    Client::Ins()->Game->IsAlreadyPraise = true;  // no rating prompt over the result
    OpenAndFlyIn(2);
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<Engine::Component*()> dialog;
    };
    const Case cases[] = {
        {"pause", [] { UI::GamePauseDialog::Show(); }, [] { return UI::GamePauseDialog::Ins(); }},
        {"result", [] { UI::GameWinDialog::Show(true); }, [] { return UI::GameWinDialog::Ins(); }},
    };
    for (const Case& c : cases) {
        c.open();
        app.Advance(1.2f);
        // Kept to show later that the very same dialog is still there under the wheel, not a new
        // one opened in its place.
        Engine::Component* under = c.dialog();
        ASSERT_NE(under, nullptr) << c.name;
        Press(under, "Content/btnDailyDraw");
        app.Advance(0.5f);
        ASSERT_NE(LuckyTurnDialog::Ins(), nullptr) << c.name;
        Engine::Input::InjectBackKey();
        app.Step(2);
        EXPECT_EQ(LuckyTurnDialog::Ins(), nullptr) << c.name;
        EXPECT_EQ(c.dialog(), under) << c.name << ": still open below";
        UI::ModMenu::Ins()->Back(true);
        app.Advance(0.3f);
    }
}

// ---- reminders ---------------------------------------------------------------------------------

TEST_F(DailyTest, RemindersGoToTheNativeSideInTheBackgroundAndAreCancelledOnReturn) {
    // Eight in the morning lies before both reminder hours, 10:00 and 19:00, so what is still
    // undone is due today.
    clock.Set(2026, 3, 10, 8, 0, 0);
    auto millis = [](Engine::WallClock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    };
    using Engine::WallClock;
    struct Case {
        bool signAndSpin;
        WallClock::time_point sign, wheel;
    };
    // The order matters: the second case signs in and uses all five spins, which cannot be undone
    // within the day, and its reminders move to tomorrow.
    const Case cases[] = {
        {false, WallClock::FromLocal(2026, 3, 10, 10), WallClock::FromLocal(2026, 3, 10, 19)},
        {true, WallClock::FromLocal(2026, 3, 11, 10), WallClock::FromLocal(2026, 3, 11, 19)},
    };
    for (const Case& c : cases) {
        if (c.signAndSpin) {
            ASSERT_NE(Sign().Sign(false), nullptr);
            for (int i = 0; i < 5; ++i) Turn().Turn(i), Turn().PayTurn();
        }
        Client::Ins()->OnApplicationPause(true);
        auto list = desktop->Reminders();
        // Exactly two, the sign-in first. In the second case this also shows that nothing was left
        // over from the first.
        ASSERT_EQ(list->Count(), 2u);
        EXPECT_EQ(list[0]["title"]->OptString(), "Daily reward");
        EXPECT_EQ(list[0]["time"]->OptLong(), millis(c.sign));
        EXPECT_TRUE(list[0]["repeatDay"]->OptBool());
        EXPECT_EQ(list[1]["title"]->OptString(), "Lucky Wheel");
        EXPECT_EQ(list[1]["time"]->OptLong(), millis(c.wheel));
        Client::Ins()->OnApplicationPause(false);
        EXPECT_EQ(desktop->Reminders()->Count(), 0u);
    }
}

}  // namespace
}  // namespace BoardTest
