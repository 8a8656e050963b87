// The dialogs of the level loop over the desktop native side, driven as a player would: taps on the
// board and on the dialogs' buttons through the pointer injection, videos through the desktop
// side's overlay, and the stat events read back from its analytics file.
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "dialog_fixture.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/guide.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/shop_dialog.h"

namespace BoardTest {
namespace {

TEST_F(DialogTest, StoreFullThreeTimesFreeThenVideoThenCoins) {
    const int lv = ManyKindsLevel();
    ASSERT_GT(lv, 0);
    level->UnlockMaxLevel = lv;
    OpenAndFlyIn(lv);

    // First: the free continue, no video mark; three tiles go back and time runs again.
    GameFailedProDialog* d = FillTray();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
    EXPECT_TRUE(d->freeLabel->activeSelf());
    EXPECT_FALSE(d->AdsIcon->activeSelf());
    const size_t full = level->listStoreBlockData.size();
    Press(d, "Content/extraOnlyBtn");
    app.Advance(1.0f);
    EXPECT_EQ(Open<GameFailedProDialog>(), nullptr);
    EXPECT_EQ(level->listStoreBlockData.size(), full - 3);
    EXPECT_FALSE(level->IsFreeContinue);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);

    // Second: a video. Closed early it gives nothing, taps on the dialog meanwhile do nothing,
    // and game time stays stopped; watched to the end it continues.
    d = FillTray();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->AdsIcon->activeSelf());
    const size_t full2 = level->listStoreBlockData.size();
    Press(d, "Content/extraOnlyBtn");
    ASSERT_NE(VideoClose(), nullptr);
    Click(d->extraOnlyBtn.Get());  // under the video: the overlay takes the tap
    app.Step();
    Click(VideoClose());
    app.Advance(1.0f);
    EXPECT_EQ(Open<GameFailedProDialog>(), d);
    EXPECT_EQ(level->listStoreBlockData.size(), full2);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
    Press(d, "Content/extraOnlyBtn");
    app.Advance(1.5f);
    EXPECT_EQ(Open<GameFailedProDialog>(), nullptr);
    EXPECT_EQ(level->listStoreBlockData.size(), full2 - 3);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);

    // Third, no video on offer: coins. 99 are refused with the tip; the balance shown follows
    // coins granted while the dialog is open; 100 continue, once however often it is tapped.
    desktop->SetVideoReady(false);
    SetCoins(99);
    d = FillTray();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->extraBtnForCoin->activeSelf());
    EXPECT_FALSE(d->extraOnlyBtn->activeSelf());
    EXPECT_EQ(d->coinCount->text(), "99");
    const size_t full3 = level->listStoreBlockData.size();
    Press(d, "Content/extraBtnForCoin");
    EXPECT_EQ(TipText(), "Not enough coins.");
    EXPECT_EQ(Coins(), 99);
    EXPECT_EQ(Open<GameFailedProDialog>(), d);
    // Short of coins, the shop comes over it (the desktop has a store); left, it goes.
    app.Advance(0.5f);
    auto* shop = Open<UI::ShopDialog>();
    ASSERT_NE(shop, nullptr);
    Press(shop, "Content/BtnClose");
    app.Advance(0.5f);
    EXPECT_EQ(Open<UI::ShopDialog>(), nullptr);
    EXPECT_EQ(Coins(), 99);
    // Without a store it is the video-for-coins dialog; with no video nothing is given.
    Client::Ins()->Config->SupportIAP = false;
    Press(d, "Content/extraBtnForCoin");
    app.Advance(0.5f);
    auto* add = Open<UI::AddDiamondDialog>();
    ASSERT_NE(add, nullptr);
    Press(add, "Content/BtnOK");
    EXPECT_EQ(TipText(), "No video available right now.");
    EXPECT_EQ(Coins(), 99);
    Press(add, "Content/BtnCancel");
    app.Advance(0.5f);
    EXPECT_EQ(Open<UI::AddDiamondDialog>(), nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f) << "the store-full dialog still holds time";
    Client::Ins()->Player->AddCoin(1, false);
    EXPECT_EQ(d->coinCount->text(), "100");
    Engine::GameObject* coinBtn = d->extraBtnForCoin.Get();
    Click(coinBtn);
    Click(coinBtn);
    app.Advance(1.0f);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(Open<GameFailedProDialog>(), nullptr);
    EXPECT_EQ(level->listStoreBlockData.size(), full3 - 3);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);

    const auto events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), GameClient::StatEvent::LevelFailed.id()), 3);
    EXPECT_EQ(
        std::count(events.begin(), events.end(), GameClient::StatEvent::AdRewardRevivalClick.id()),
        2);
    EXPECT_EQ(
        std::count(events.begin(), events.end(), GameClient::StatEvent::AdRewardRevivalFinish.id()),
        1);
}

TEST_F(DialogTest, GiveUpShowsTheResultWithoutStars) {
    GameWinDialog* win = GiveUp();
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(win->goFailed->activeSelf());
    EXPECT_FALSE(win->goNextLevel->activeSelf());
    EXPECT_FALSE(win->goAllStars->activeSelf());
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    const auto events = Events();
    auto failed = std::find(events.begin(), events.end(), GameClient::StatEvent::LevelFailed.id());
    ASSERT_NE(failed, events.end());
    EXPECT_NE(std::find(failed, events.end(), GameClient::StatEvent::LevelSuccess.id()),
              events.end());
    // Replay from here starts a new attempt with a free continue.
    Press(win, "Content/Buttons/BtnRePlay");
    app.Advance(2.0f);
    EXPECT_TRUE(level->IsFreeContinue);
    EXPECT_EQ(level->listStoreBlockData.size(), 0u);
}

TEST_F(DialogTest, WinStarsFollowTheTimeLeft) {
    for (const WinCase c : kWinCases) {
        level->UnlockMaxLevel = 1;
        OpenAndFlyIn(1);
        GameWinDialog* win = PlayToWin(c.left);
        ASSERT_NE(win, nullptr) << c.left;
        app.Advance(2.0f);
        EXPECT_EQ(win->shownStars, c.stars) << c.left;
        EXPECT_TRUE(win->goNextLevel->activeSelf());
        EXPECT_GE(level->UnlockMaxLevel, 2) << "a win unlocks the next level, stars or none";
        auto* game = Client::Ins()->Game;
        EXPECT_TRUE(game->AddBankMoneyNum() > 0 || game->AddBankRandomBlockNum > 0)
            << "cleared triples feed the piggy bank";
        EXPECT_EQ(board->BankMoney->text(), std::to_string(game->AddBankMoneyNum()));
        // Next level deals level 2 on the same board.
        Press(win, "Content/goNextLevel");
        app.Advance(2.0f);
        EXPECT_EQ(Open<GameWinDialog>(), nullptr);
        EXPECT_EQ(static_cast<int>(level->CurrentLevel), 2);
        level->ResetLevel("MainBoard");  // leave the board, for the next case
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
}

TEST_F(DialogTest, TheRatingPromptComesOnceInTheGamesLife) {
    auto* game = Client::Ins()->Game;
    for (int round = 0; round < 2; ++round) {
        level->UnlockMaxLevel = 2;
        OpenAndFlyIn(2);
        GameWinDialog* win = PlayToWin(60);
        ASSERT_NE(win, nullptr);
        app.Advance(2.0f);
        Engine::GameObject* prompt = app.Scenes().Persistent().Find("DesktopNative/Review");
        if (round == 0) {
            ASSERT_NE(prompt, nullptr) << "the first win on an even level asks";
            EXPECT_TRUE(game->IsAlreadyPraise);
            EXPECT_FALSE(game->IsFirstPraise);
            Click(prompt->Find("Card/Later"));
            app.Step(2);
        } else {
            EXPECT_EQ(prompt, nullptr) << "never a second time";
        }
        Press(win, "Content/Buttons/BtnRePlay");
        app.Advance(2.0f);
        level->ResetLevel("MainBoard");
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
}

// The back key over the rating prompt is the prompt's, as a phone's own screens over the game
// keep it: the prompt closes and the result under it stays (the back key used to reach the
// result too and take the player home under the open prompt).
TEST_F(DialogTest, TheBackKeyOverTheRatingPromptClosesOnlyThePrompt) {
    level->UnlockMaxLevel = 2;
    OpenAndFlyIn(2);
    GameWinDialog* win = PlayToWin(60);
    ASSERT_NE(win, nullptr);
    app.Advance(2.0f);
    ASSERT_NE(app.Scenes().Persistent().Find("DesktopNative/Review"), nullptr);
    Engine::Input::InjectBackKey();
    app.Step(3);
    EXPECT_EQ(app.Scenes().Persistent().Find("DesktopNative/Review"), nullptr);
    EXPECT_EQ(Open<GameWinDialog>(), win) << "the back key reached the result under the prompt";
    // The next back key is the result's again.
    Engine::Input::InjectBackKey();
    app.Advance(1.0f);
    EXPECT_EQ(Open<GameWinDialog>(), nullptr);
}

TEST_F(DialogTest, PauseOnFocusLossHoldsTheClock) {
    OpenAndFlyIn(2);
    app.Advance(1.0f);
    app.SendApplicationPause(true);
    app.Step();
    auto* pause = Open<UI::GamePauseDialog>();
    ASSERT_NE(pause, nullptr);
    const float held = level->LeftOverTime;
    app.Advance(10.0f);
    EXPECT_EQ(static_cast<float>(level->LeftOverTime), held);
    app.SendApplicationPause(false);
    Press(pause, "Content/BtnContinue");
    app.Advance(1.0f);
    EXPECT_EQ(Open<UI::GamePauseDialog>(), nullptr);
    EXPECT_LT(level->LeftOverTime, held);

    // Escape opens it, a second Escape closes it and does not open it again behind.
    Engine::Input::InjectBackKey();
    app.Step();
    pause = Open<UI::GamePauseDialog>();
    ASSERT_NE(pause, nullptr);
    app.Advance(0.5f);
    Engine::Input::InjectBackKey();
    app.Step(3);
    EXPECT_EQ(Open<UI::GamePauseDialog>(), nullptr);
    EXPECT_TRUE(level->IsLevelStart());
}

// The fly-in starts the clock when the tiles are in; a pause opened before that must still hold
// it, and hand it back running when it closes.
TEST_F(DialogTest, APauseOpenedDuringTheFlyInHoldsTheClockUntilItCloses) {
    BoardFixture::Open(2);
    app.Step(3);
    ASSERT_FALSE(level->IsLevelStart()) << "still flying in";
    UI::GamePauseDialog::Show();
    app.Advance(3.0f);  // the fly-in ends under the pause
    ASSERT_GE(board->flyInEndTime, 0.0f);
    const float held = level->LeftOverTime;
    app.Advance(5.0f);
    EXPECT_EQ(static_cast<float>(level->LeftOverTime), held) << "the clock ran under the pause";
    Press(Open<UI::GamePauseDialog>(), "Content/BtnContinue");
    app.Advance(1.0f);
    EXPECT_TRUE(level->IsLevelStart());
    EXPECT_LT(level->LeftOverTime, held);
}

// The back key reaches the top dialog only; game time stays stopped until the last dialog that
// stops it has gone, and the guide gives the level clock back as it found it.
TEST_F(DialogTest, BackKeyClosesTheTopDialogOnly) {
    OpenAndFlyIn(5);
    app.Advance(0.5f);
    struct Case {
        const char* name;
        std::function<void()> under, over;
        std::function<bool()> underOpen, overOpen;
        float scaleUnder;  // game time while only the lower dialog is open
    };
    const Case cases[] = {
        {"coins over purchase", [] { UI::BuyPropDialog::Show(ItemType::PropMagic); },
         [] { UI::AddDiamondDialog::Show(); }, [] { return UI::BuyPropDialog::Ins() != nullptr; },
         [] { return UI::AddDiamondDialog::Ins() != nullptr; }, 0.0f},
        {"guide over free prop", [] { UI::ItemTipDialog::Show(3); },
         [] { UI::GuideDialog::Show(UI::GuideType::Magic, true); },
         [] { return UI::ItemTipDialog::Ins() != nullptr; },
         [] { return UI::GuideDialog::Ins() != nullptr; }, 1.0f},
    };
    for (const Case& c : cases) {
        c.under();
        app.Advance(0.5f);
        c.over();
        app.Advance(0.5f);
        ASSERT_TRUE(c.underOpen() && c.overOpen()) << c.name;
        Engine::Input::InjectBackKey();
        app.Step(2);
        EXPECT_FALSE(c.overOpen()) << c.name;
        EXPECT_TRUE(c.underOpen()) << c.name << ": the key closed what lay below";
        EXPECT_EQ(Engine::Time::timeScale(), c.scaleUnder) << c.name;
        Engine::Input::InjectBackKey();
        app.Step(2);
        EXPECT_FALSE(c.underOpen()) << c.name;
        EXPECT_EQ(Engine::Time::timeScale(), 1.0f) << c.name;
        EXPECT_TRUE(level->IsLevelStart()) << c.name;
    }
}

TEST_F(DialogTest, ReplayShowsTheLevelStartCardFromLevelFour) {
    struct Case {
        int unlocked;
        bool card;
    };
    for (const Case c : {Case{3, false}, Case{4, true}}) {
        level->UnlockMaxLevel = c.unlocked;
        OpenAndFlyIn(2);
        Client::Ins()->Game->IsGetCell = false;
        ASSERT_TRUE(Tap(FreeTiles().front()));
        app.Advance(0.6f);
        ASSERT_EQ(level->listStoreBlockData.size(), 1u);
        Click(board->gameObject()->Find("trsTopUI/BtnPause"));
        app.Advance(0.5f);
        auto* pause = Open<UI::GamePauseDialog>();
        ASSERT_NE(pause, nullptr);
        Press(pause, "Content/BtnRePlay");
        app.Advance(0.5f);
        auto* card = Open<UI::CellAddDialog>();
        EXPECT_EQ(card != nullptr, c.card) << c.unlocked;
        if (card) {
            EXPECT_TRUE(card->isRestart);
            EXPECT_FALSE(level->IsLevelStart()) << "the card holds the level clock";
            Press(card, "Content/btnPlay");
            app.Advance(0.5f);
            EXPECT_EQ(Open<UI::CellAddDialog>(), nullptr);
            EXPECT_TRUE(Client::Ins()->Game->IsGetCell);
            EXPECT_EQ(Client::Ins()->Game->FreeCellNums(), 5) << "the card does not use one up";
        }
        // Either way the attempt starts again: the board flies out and in with an empty store.
        app.Advance(2.5f);
        EXPECT_TRUE(level->IsLevelStart());
        EXPECT_EQ(level->listStoreBlockData.size(), 0u) << c.unlocked;
        EXPECT_TRUE(level->IsFreeContinue);
        level->ResetLevel("MainBoard");
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
}

// Home from the pause menu ends the attempt: the level clock stays stopped although the pause
// dialog, closing, gives back the clock it held.
TEST_F(DialogTest, HomeFromThePauseLeavesTheLevelClockStopped) {
    OpenAndFlyIn(2);
    ASSERT_TRUE(level->IsLevelStart());
    Click(board->gameObject()->Find("trsTopUI/BtnPause"));
    app.Advance(0.5f);
    auto* pause = Open<UI::GamePauseDialog>();
    ASSERT_NE(pause, nullptr);
    Press(pause, "Content/BtnToMainBoard");
    app.Advance(0.5f);
    EXPECT_EQ(Open<UI::GamePauseDialog>(), nullptr);
    EXPECT_FALSE(level->IsLevelStart());
}

// The prop pointer rests while a dialog lies over the board: it hid under the pause and went on
// tapping its prop under the result. It comes back when the board is on top again, and not
// after the next level's deal killed it.
TEST_F(DialogTest, ThePropPointerRestsUnderADialog) {
    Client::Ins()->Game->IsAlreadyPraise = true;  // no rating prompt over the result
    OpenAndFlyIn(2);
    board->PlayPronGuide(1);
    app.Step();
    ASSERT_TRUE(board->finger->activeSelf());
    Click(board->gameObject()->Find("trsTopUI/BtnPause"));
    app.Advance(0.5f);
    auto* pause = Open<UI::GamePauseDialog>();
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(board->finger->activeSelf()) << "the pointer goes on under the pause";
    Press(pause, "Content/BtnContinue");
    app.Advance(0.5f);
    ASSERT_EQ(Open<UI::GamePauseDialog>(), nullptr);
    EXPECT_TRUE(board->finger->activeSelf());

    GameWinDialog* win = PlayToWin(85);
    ASSERT_NE(win, nullptr);
    for (int i = 0; i < 30; ++i) {  // over more than one loop of the pointer
        app.Advance(0.1f);
        ASSERT_FALSE(board->finger->activeSelf()) << "the pointer goes on under the result";
    }
    Press(win, "Content/Buttons/BtnRePlay");
    app.Advance(2.0f);
    EXPECT_EQ(Open<GameWinDialog>(), nullptr);
    EXPECT_FALSE(board->finger->activeSelf()) << "the replay's deal ended the pointer";
}

TEST_F(DialogTest, PropAtZeroOpensThePurchaseWhichRefusesWithoutCoins) {
    level->UnlockMaxLevel = 5;
    OpenAndFlyIn(5);
    Client::Ins()->Item->FindItemByType(ItemType::PropRevoke)->SetAmount(0);
    SetCoins(0);
    Click(board->trsRevoke.Get());
    app.Advance(0.5f);
    auto* buy = UI::BuyPropDialog::Ins();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
    Press(buy, "Content/btnOK");
    EXPECT_EQ(TipText(), "Not enough coins.");
    EXPECT_EQ(Amount(ItemType::PropRevoke), 0);
    EXPECT_EQ(UI::BuyPropDialog::Ins(), buy);

    // Coins that arrive while it is open turn the price green; three for 300, bought once.
    SetCoins(300);
    Client::Ins()->Player->AddCoin(0, false);
    Press(buy, "Content/BtnAdd");
    Press(buy, "Content/BtnAdd");
    EXPECT_NE(buy->txtCost->text().find("green"), std::string::npos) << buy->txtCost->text();
    Engine::GameObject* ok = buy->btnOK->gameObject();
    Click(ok);
    Click(ok);
    app.Advance(0.5f);
    EXPECT_EQ(Amount(ItemType::PropRevoke), 3);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(UI::BuyPropDialog::Ins(), nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    EXPECT_EQ(board->txtRevokeNum->text(), "3");
}

// The coin bar stays within reach while the coin dialog is open, and its plus button leads to that
// very dialog. Pressing it there must not lay a second copy over the first.
TEST_F(DialogTest, TheCoinDialogsOwnPlusOpensNoSecondCopy) {
    OpenAndFlyIn(2);
    UI::AddDiamondDialog::Show();
    app.Advance(0.5f);
    auto* bar = UI::CoinDiamond::Ins();
    ASSERT_NE(bar, nullptr);
    Press(bar, "BtnAddCoin");
    app.Advance(0.5f);
    std::vector<UI::AddDiamondDialog*> open;
    // Collects all copies; Open would return the first one and hide a second.
    UI::ModMenu::Ins()->gameObject()->GetComponentsInChildren(open);
    EXPECT_EQ(open.size(), 1u);
}

TEST_F(DialogTest, VideoForCoinsGivesOnceAndFliesCoinsToTheBar) {
    OpenAndFlyIn(2);
    SetCoins(10);
    UI::AddDiamondDialog::Show();
    app.Advance(0.5f);
    auto* add = Open<UI::AddDiamondDialog>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
    auto* bar = UI::CoinDiamond::Ins();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->txtCoin->text(), "10");
    Engine::GameObject* ok = add->gameObject()->Find("Content/BtnOK");
    Click(ok);
    Click(ok);  // a double tap starts one video
    app.Step();
    app.Advance(0.3f);
    app.Step();
    // The video ends: 100 coins once, the cool-down, the tip, the coins flying to the bar, which
    // shows them as they land.
    for (int i = 0; i < 60 && Coins() == 10; ++i) app.Step();
    EXPECT_EQ(Coins(), 110);
    EXPECT_EQ(bar->txtCoin->text(), "10");
    EXPECT_EQ(TipText(), "You got 100 coins!");
    EXPECT_GT(static_cast<float>(Client::Ins()->Game->AdsColdTime), 119.0f);
    EXPECT_FALSE(Client::Ins()->Game->IsCanWatchVideo()) << "cool-down running";
    EXPECT_GE(bar->Flying(), 3);
    EXPECT_LE(bar->Flying(), 9);
    for (int i = 0; i < 120 && bar->Flying() > 0; ++i) app.Step();
    EXPECT_EQ(bar->txtCoin->text(), "110") << "the coins have landed";
    EXPECT_EQ(Open<UI::AddDiamondDialog>(), add) << "it stays a moment to show them";
    app.Advance(0.6f);
    EXPECT_EQ(Coins(), 110);
    EXPECT_EQ(Open<UI::AddDiamondDialog>(), nullptr);
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
    const auto events = Events();
    EXPECT_EQ(
        std::count(events.begin(), events.end(), GameClient::StatEvent::AdRewardGetCoinFinish.id()),
        1);
}

TEST_F(DialogTest, GuidesOpenOnFirstVisitsWithTheirDemonstration) {
    keepGuide = true;
    struct Case {
        int level, unlocked;
        std::optional<UI::GuideType> guide;
    };
    const Case cases[] = {
        {1, 1, UI::GuideType::FirstLevel}, {2, 2, std::nullopt},
        {3, 3, UI::GuideType::Revoke},     {3, 4, std::nullopt},
        {5, 5, UI::GuideType::Magic},      {8, 8, UI::GuideType::Shuffling},
    };
    for (const Case& c : cases) {
        level->UnlockMaxLevel = c.unlocked;
        BoardFixture::Open(c.level);
        for (int i = 0; i < 600 && !level->IsLevelStart() && !UI::GuideDialog::Ins(); ++i)
            app.Step();
        app.Step();
        auto* guide = UI::GuideDialog::Ins();
        if (!c.guide) {
            EXPECT_EQ(guide, nullptr) << c.level << "/" << c.unlocked;
        } else {
            ASSERT_NE(guide, nullptr) << c.level << "/" << c.unlocked;
            EXPECT_EQ(guide->shown, *c.guide);
            EXPECT_FALSE(guide->IsManual);
            EXPECT_FALSE(level->IsLevelStart()) << "the level clock stands while it is open";
            UI::Guide* demo = guide->Guides[static_cast<size_t>(*c.guide) - 1].Get();
            EXPECT_FALSE(demo->shipped) << "no close control before the demonstration shows";
            app.Advance(1.6f);
            EXPECT_TRUE(demo->shipped);
            Press(guide, "goCloseMask");
            app.Step();
            EXPECT_EQ(UI::GuideDialog::Ins(), nullptr);
            EXPECT_TRUE(level->IsLevelStart());
        }
        level->ResetLevel("MainBoard");
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
}

TEST_F(DialogTest, RulesFromThePauseWalkThroughFourGuides) {
    OpenAndFlyIn(2);
    Click(board->gameObject()->Find("trsTopUI/BtnPause"));
    app.Advance(0.5f);
    auto* pause = Open<UI::GamePauseDialog>();
    ASSERT_NE(pause, nullptr);
    Press(pause, "Content/BtnRule");
    app.Advance(0.5f);
    auto* guide = UI::GuideDialog::Ins();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->IsManual);
    const UI::GuideType walk[] = {UI::GuideType::FirstLevel, UI::GuideType::Revoke,
                                  UI::GuideType::Magic, UI::GuideType::Shuffling};
    for (UI::GuideType t : walk) {
        ASSERT_EQ(UI::GuideDialog::Ins(), guide);
        EXPECT_EQ(guide->shown, t);
        app.Advance(0.8f);
        Press(guide, "goNextMask");
    }
    app.Step();
    EXPECT_EQ(UI::GuideDialog::Ins(), nullptr) << "the fourth Next closes";
    EXPECT_EQ(Open<UI::GamePauseDialog>(), pause) << "back on the pause dialog";
    EXPECT_FALSE(level->IsLevelStart()) << "still paused";
}

// Every dialog drawn over a real board in the three languages: its buttons are drawn (none
// hidden under the board). With TT_SHOTS_DIR set, full-size frames are written for looking at.
class DialogShotsTest : public DialogTest {
protected:
    // With the variable set, the renderer's default options are used for full-size pictures;
    // otherwise the fixture's own options apply.
    [[nodiscard]] Engine::RendererOptions RenderOptions() const override {
        return std::getenv("TT_SHOTS_DIR") ? Engine::RendererOptions{}
                                           : BoardFixture::RenderOptions();
    }
};

TEST_F(DialogShotsTest, DialogsDrawOverTheBoard) {
    Client::Ins()->Game->IsAlreadyPraise = true;  // no rating prompt over the pictures
    level->UnlockMaxLevel = 6;
    OpenAndFlyIn(6);
    const auto shots = LevelDialogs();
    using CorePlugin::Localization::Localization;
    for (LanguageEnum lang : {LanguageEnum::en, LanguageEnum::zh, LanguageEnum::zht}) {
        Localization::Init(lang);
        LocalizedDict::Ins().UnLoad();
        LocalizedDict::Ins().Load("ScriptText");
        LocalizedDict::Ins().Load("UIPrefabText");
        for (const NamedDialog& shot : shots) {
            const size_t before = log.size();
            shot.open();
            app.Advance(1.2f);
            auto* renderer = Engine::Renderer::Ins();
            ASSERT_NE(renderer, nullptr);
            renderer->DrawFrame();
            auto* group = UI::ModMenu::Ins()->gameObject();
            int drawn = 0, buttons = 0;
            std::vector<Engine::Button*> all;
            group->GetComponentsInChildren(all);
            for (auto* b : all) {
                if (b->gameObject()->GetComponentInParent<GameBoard>()) continue;
                ++buttons;
                auto* g = b->targetGraphic();
                drawn += g && g->drawOrder() >= 0;
            }
            EXPECT_GT(buttons, 0) << shot.name;
            EXPECT_EQ(drawn, buttons) << shot.name << ": a button was not drawn";
            for (size_t k = before; k < log.size(); ++k)
                EXPECT_EQ(log[k].find("没有找到相应的本地化字符串"), std::string::npos)
                    << shot.name << " " << log[k];
            if (const char* dir = std::getenv("TT_SHOTS_DIR")) {
                const std::string file = std::string(dir) + "/" + shot.name + "_" +
                                         std::string(CorePlugin::Localization::LanguageName(lang)) +
                                         ".png";
                EXPECT_TRUE(renderer->WriteScreenshot(file));
            }
            UI::ModMenu::Ins()->Back(true);
            app.Advance(0.3f);
        }
    }
    EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace BoardTest
