// The main menu and its dialogs over the desktop native side, driven through the pointer
// injection and the back key as a player would: Play and the level list, the drawers, the side
// buttons, buying and using a wallpaper, home from a level, and leaving the game.
#include <filesystem>
#include <memory>

#include "core/client_config.h"
#include "engine/input.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "level_ui/account_screens.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/daily_dialogs.h"
#include "level_ui/gift_dialogs.h"
#include "level_ui/home_dialogs.h"
#include "level_ui/home_screens.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/main_board.h"
#include "level_ui/screens_to_come.h"
#include "level_ui/shop_dialog.h"
#include "level_ui/small_dialogs.h"
#include "level_ui/wallpaper_view.h"
#include "meta/daily_sign_module.h"
#include "platform/desktop_dialog_fixture.h"
#include "ui/audio_manager.h"
#include "ui/screen_fit.h"
#include "ui/screen_registry.h"
#include "ui/ui_helpers.h"

namespace BoardTest {
namespace {

using GameClient::ItemType;
using UI::MainBoard;

class HomeTest : public DesktopDialogFixture {
public:
    void SetUp() override {
        DesktopDialogFixture::SetUp();
        LocalizedDict::Ins().Load("BrioText");  // the game's name on the menu
        AudioManager::Create(app.Scenes().Active());
        UI::RegisterHomeScreens();
        // Today's sign-in taken: the calendar that a new day opens over the menu stays away.
        Client::Ins()->Sign->Sign(false);
    }

    MainBoard* OpenMenu() {
        MainBoard::Show();
        app.Advance(0.5f);
        return MainBoard::Ins();
    }
    // A press on a node of the menu (or of the dialog `in`), where a player's finger would land.
    void Tap(const std::string& path, Engine::Component* in = nullptr) {
        Engine::Component* root = in ? in : MainBoard::Ins();
        ASSERT_NE(root, nullptr) << path;
        Engine::GameObject* go = root->gameObject()->Find(path);
        ASSERT_NE(go, nullptr) << path;
        ASSERT_TRUE(go->activeInHierarchy()) << path << " is hidden";
        TapNode(go);
    }
    void TapNode(Engine::GameObject* go) {
        const Engine::Rect r = Engine::RectTransform::Of(go)->WorldRect();
        const Vec2 p{r.x + r.width / 2, r.y + r.height / 2};
        Engine::Input::InjectPointerMove(p);
        Engine::Input::InjectClick(p);
        app.Step();
    }
    void BackKey() {
        Engine::Input::InjectBackKey();
        app.Step(2);
    }
    // The drawer's cell that shows wallpaper `id`, while it is in view.
    UI::PaperlItem* PaperCell(int id) {
        const auto list = Client::Ins()->WallPaper->GetWallPaperList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->Data->ID == id)
                return MainBoard::Ins()->wallpaperList.CellFor(static_cast<int>(i));
        return nullptr;
    }
};

TEST_F(HomeTest, PlayGoesThroughTheStartCardOnlyFromLevelFourWithFreeCellsLeft) {
    struct Case {
        int reached;
        int freeCells;
        bool card;
    };
    for (const Case c : {Case{3, 5, false}, Case{4, 5, true}, Case{4, 0, false}}) {
        level->UnlockMaxLevel = c.reached;
        Client::Ins()->Game->SetFreeCellNums(c.freeCells);
        ASSERT_NE(OpenMenu(), nullptr);
        EXPECT_EQ(MainBoard::Ins()->txtLevel->text(), "Level " + std::to_string(c.reached));
        Tap("mainPanel/BtnPlay");
        app.Advance(0.5f);
        EXPECT_EQ(MainBoard::Ins(), nullptr) << "the menu closes";
        EXPECT_EQ(UI::CellAddDialog::Ins() != nullptr, c.card) << c.reached << " " << c.freeCells;
        EXPECT_EQ(GameBoard::Ins() != nullptr, !c.card);
        EXPECT_EQ(level->CurrentLevel, c.reached);
        CoreUI::CloseAll();
        level->ResetLevel("MainBoard");
        app.Step();
    }
}

TEST_F(HomeTest, TheLevelListOpensNearTheLevelReachedAndALockedLevelOnlyShakes) {
    // Four to a row: the row of entry max(1, U - 8) comes first.
    for (const auto& [reached, firstShown] : {std::pair{5, 0}, std::pair{30, 20}}) {
        level->UnlockMaxLevel = reached;
        for (int lv = 2; lv <= reached; ++lv) level->GetLevelInfo(lv)->StarsCount = 0;
        level->GetLevelInfo(2)->StarsCount = 3;
        OpenMenu();
        Tap("mainPanel/BtnOpenSelectLevel");
        MainBoard* menu = MainBoard::Ins();
        EXPECT_FALSE(menu->mainPanel->activeSelf());
        EXPECT_EQ(menu->levelList.count(), level->LevelCount());
        EXPECT_EQ(menu->levelList.list()->firstVisible(), firstShown) << reached;
        EXPECT_EQ(menu->txtStars->text(), "3/" + std::to_string(level->LevelCount() * 3));
        CoreUI::CloseAll();
        app.Step();
    }
    OpenMenu();
    Tap("mainPanel/BtnOpenSelectLevel");
    MainBoard* menu = MainBoard::Ins();
    UI::LevelItem* locked = menu->levelList.CellFor(30);  // level 31
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->goLock->activeSelf());
    EXPECT_FALSE(locked->goStarParent->activeSelf());
    TapNode(locked->gameObject());
    ASSERT_TRUE(locked->tw.IsActive());
    const Engine::Tween shake = locked->tw;
    app.Advance(0.3f);
    TapNode(locked->gameObject());
    EXPECT_TRUE(locked->tw == shake) << "no second shake while one runs";
    app.Advance(1.0f);
    EXPECT_FALSE(locked->tw.IsActive());
    EXPECT_EQ(MainBoard::Ins(), menu);
    EXPECT_EQ(GameBoard::Ins(), nullptr);

    // An unlocked one is played: its two stars, a tick as it lies below the level reached.
    level->GetLevelInfo(22)->StarsCount = 2;
    Client::Ins()->Game->SetFreeCellNums(0);  // no start card
    menu->levelList.Refresh();
    UI::LevelItem* cell = menu->levelList.CellFor(21);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->goPass->activeSelf());
    EXPECT_TRUE(cell->goStars[1]->activeSelf());
    EXPECT_FALSE(cell->goStars[2]->activeSelf());
    EXPECT_FALSE(locked->goPass->activeSelf());
    TapNode(cell->gameObject());
    app.Advance(0.5f);
    EXPECT_EQ(MainBoard::Ins(), nullptr);
    ASSERT_NE(GameBoard::Ins(), nullptr);
    EXPECT_EQ(level->CurrentLevel, 22);
}

TEST_F(HomeTest, HomeOnALevelDialogReturnsToTheMainMenu) {
    level->UnlockMaxLevel = 2;
    OpenMenu();
    Tap("mainPanel/BtnPlay");
    board = GameBoard::Ins();
    ASSERT_NE(board, nullptr);
    FlyIn();
    Click(board->gameObject()->Find("trsTopUI/BtnPause"));
    app.Advance(0.5f);
    ASSERT_NE(UI::GamePauseDialog::Ins(), nullptr);
    Tap("Content/BtnToMainBoard", UI::GamePauseDialog::Ins());
    app.Advance(0.5f);
    EXPECT_EQ(GameBoard::Ins(), nullptr);
    ASSERT_NE(MainBoard::Ins(), nullptr);
    EXPECT_FALSE(level->IsLevelStart());
}

TEST_F(HomeTest, TheBackKeyAsksOnceAndQuitSavesAndLeaves) {
    OpenMenu();
    // With the level list open it only goes back to the main panel.
    Tap("mainPanel/BtnOpenSelectLevel");
    BackKey();
    EXPECT_TRUE(MainBoard::Ins()->mainPanel->activeSelf());
    EXPECT_EQ(UI::ExitGameDialog::Ins(), nullptr);

    BackKey();
    UI::ExitGameDialog* ask = UI::ExitGameDialog::Ins();
    ASSERT_NE(ask, nullptr);
    EXPECT_FALSE(MainBoard::Ins()->isCanBack);
    BackKey();
    EXPECT_EQ(UI::ExitGameDialog::Ins(), ask) << "the question waits for an answer";
    app.Advance(0.5f);
    Tap("Content/cancelBtn", ask);
    app.Advance(0.3f);
    EXPECT_EQ(UI::ExitGameDialog::Ins(), nullptr);
    EXPECT_TRUE(MainBoard::Ins()->isCanBack);

    BackKey();
    ask = UI::ExitGameDialog::Ins();
    ASSERT_NE(ask, nullptr);
    app.Advance(0.5f);
    std::filesystem::remove(dir + "/SaveData");
    Tap("Content/oKBtn", ask);
    EXPECT_TRUE(app.QuitRequested());
    EXPECT_EQ(app.ExitCode(), 0);
    EXPECT_TRUE(std::filesystem::exists(dir + "/SaveData"));
}

TEST_F(HomeTest, TheDrawersShowTheSwitchesAndKeepTheBoxAdvertAwayUntilBothClose) {
    AudioManager::Ins()->MusicPlayer->SetVol(0);
    AudioManager::Ins()->SfxPlayer->SetVol(1);
    MainBoard* menu = OpenMenu();
    EXPECT_FALSE(menu->togMusic->isOn());
    EXPECT_TRUE(menu->goMusicOff->activeSelf());
    EXPECT_TRUE(menu->togSound->isOn());
    EXPECT_TRUE(menu->goSoundOn->activeSelf());
    EXPECT_TRUE(menu->boxAds->activeSelf());
    EXPECT_TRUE(menu->floatAds->activeSelf());

    Tap("TopBar/BtnOthers");
    app.Advance(0.6f);
    EXPECT_FALSE(menu->boxAds->activeSelf());
    Tap("TopBar/SettingWindow/settingDrawer/togMusic");
    EXPECT_GT(AudioManager::Ins()->MusicPlayer->Vol(), 0);
    EXPECT_TRUE(menu->goMusicOn->activeSelf());
    Tap("TopBar/SettingWindow/settingDrawer/togSound");
    EXPECT_EQ(AudioManager::Ins()->SfxPlayer->Vol(), 0);
    EXPECT_TRUE(menu->goSoundOff->activeSelf());

    Tap("mainPanel/BtnWallPaper");
    app.Advance(0.6f);
    EXPECT_TRUE(menu->btnWallPaperBack->activeSelf());
    Tap("TopBar/BtnOthers");  // settings shut, the wallpapers still open
    app.Advance(0.6f);
    EXPECT_FALSE(menu->boxAds->activeSelf());
    Tap("wallpaperDrawer/btnWallPaperBack");
    app.Advance(0.6f);
    EXPECT_TRUE(menu->boxAds->activeSelf());
    EXPECT_FALSE(menu->isWallpaperOpen);
    EXPECT_FALSE(menu->isOthersOpen);

    // Under a dialog both slots go, and come back with the menu on top.
    Tap("mainPanel/BtnAddDiamond");
    app.Advance(0.5f);
    ASSERT_NE(UI::AddDiamondDialog::Ins(), nullptr);
    EXPECT_FALSE(menu->boxAds->activeSelf());
    EXPECT_FALSE(menu->floatAds->activeSelf());
    BackKey();
    EXPECT_TRUE(menu->boxAds->activeSelf());
}

// The gear's drawer slides down over the top-left of the screen, where the level list's first
// cells lie: the list puts the gear away (shutting an open drawer), so a press on level 1 plays
// it instead of landing on the drawer's about button.
TEST_F(HomeTest, TheSettingsDrawerNeverLiesOverTheLevelList) {
    Client::Ins()->Game->SetFreeCellNums(0);
    MainBoard* menu = OpenMenu();
    Engine::GameObject* gear = menu->gameObject()->Find("TopBar/BtnOthers");
    Tap("TopBar/BtnOthers");
    app.Advance(0.6f);
    ASSERT_TRUE(menu->isOthersOpen);
    Tap("mainPanel/BtnOpenSelectLevel");
    EXPECT_FALSE(menu->isOthersOpen);
    EXPECT_FALSE(gear->activeInHierarchy());
    EXPECT_FALSE(menu->settingDrawer->activeInHierarchy());
    TapNode(gear);  // where the gear was: the list's panel, nothing opens
    app.Advance(0.6f);
    EXPECT_FALSE(menu->isOthersOpen);

    // Back on the main panel the gear is there again, its drawer shut.
    Tap("levelPanel/Panel/BtnCloseSelectLevel");
    EXPECT_TRUE(gear->activeInHierarchy());
    EXPECT_NEAR(menu->settingDrawer->localPosition().y,
                Engine::RectTransform::Of(menu->settingDrawer.Get())->size().y, 0.5f);
    Tap("mainPanel/BtnOpenSelectLevel");
    UI::LevelItem* first = menu->levelList.CellFor(0);
    ASSERT_NE(first, nullptr);
    TapNode(first->gameObject()->Find("Face/txtLevel"));
    app.Advance(0.5f);
    EXPECT_EQ(UI::BRPassUI::Ins(), nullptr);
    ASSERT_NE(GameBoard::Ins(), nullptr);
    EXPECT_EQ(level->CurrentLevel, 1);
}

// The layout frame is 1440 wide on this 3:4 surface, or 1080 (letterboxed) when the widest
// shape the screen fit allows is 9:16.
class HomeShapeTest : public OnSurface<HomeTest, 300, 400> {};

// Cells span the list from edge to edge on a phone's frame and on a wide window's, the settings
// drawer ends above the side buttons under it, and the wallpaper drawer above the floating advert
// in the corner below it.
TEST_F(HomeShapeTest, TheMenuFitsTheScreensShape) {
    auto* fit = CoreUI::ScreenFit::Ins();
    ASSERT_NE(fit, nullptr);
    for (const bool wide : {false, true}) {
        fit->Wide = wide ? Vec2{3, 4} : Vec2{1080, 1920};
        fit->Resize();
        MainBoard* menu = OpenMenu();
        ASSERT_FLOAT_EQ(Engine::Renderer::LayoutFrame().x, wide ? 1440.0f : 1080.0f);
        Tap("mainPanel/BtnOpenSelectLevel");
        app.Step(2);
        const Engine::Rect list = WorldRect(menu->levelList.list()->gameObject());
        const Engine::Rect left = WorldRect(menu->levelList.CellFor(0)->gameObject());
        const Engine::Rect right = WorldRect(menu->levelList.CellFor(3)->gameObject());
        EXPECT_NEAR(left.x, list.x, 1.0f) << wide;
        EXPECT_NEAR(right.x + right.width, list.x + list.width, 1.0f) << wide;
        Tap("levelPanel/Panel/BtnCloseSelectLevel");

        Tap("TopBar/BtnOthers");
        app.Advance(0.6f);
        const Engine::Rect settings = WorldRect(menu->settingWindow.Get());
        for (const auto& side : {menu->BtnSign, menu->BtnMarket}) {
            ASSERT_TRUE(side->activeInHierarchy()) << side->name();
            const Engine::Rect r = WorldRect(side->Find("Label"));
            EXPECT_GT(settings.y, r.y + r.height) << side->name() << " " << wide;
        }
        Tap("TopBar/BtnOthers");

        Tap("mainPanel/BtnWallPaper");
        app.Advance(0.6f);
        const Engine::Rect drawer = WorldRect(menu->wallpaperDrawer.Get());
        const Engine::Rect advert = WorldRect(menu->floatAds.Get());
        EXPECT_GT(drawer.y, advert.y + advert.height) << wide;
        CoreUI::CloseAll();
        app.Step();
    }
}

TEST_F(HomeTest, AWallpaperIsBoughtWithCoinsThenUsedOnTheMenuAndTheBoard) {
    MainBoard* menu = OpenMenu();
    Tap("mainPanel/BtnWallPaper");
    app.Advance(0.6f);
    UI::PaperlItem* cell = PaperCell(1003);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->goLock->activeSelf());
    EXPECT_EQ(cell->txtPrice->text(), "500");

    // 499 coins: nothing is charged; the tip, then the shop (the desktop has a store).
    SetCoins(499);
    TapNode(cell->gameObject());
    app.Advance(0.5f);
    UI::WallpaperDialog* buy = UI::WallpaperDialog::Ins();
    ASSERT_NE(buy, nullptr);
    EXPECT_EQ(buy->txtPrice->text(), "500");
    Tap("Content/BtnUnlock", buy);
    EXPECT_EQ(TipText(), "Not enough coins.");
    EXPECT_EQ(Amount(ItemType::Gold), 499);
    ASSERT_NE(UI::ShopDialog::Ins(), nullptr);
    BackKey();
    app.Advance(0.3f);

    SetCoins(500);
    Tap("Content/BtnUnlock", buy);
    app.Advance(0.5f);
    EXPECT_EQ(Amount(ItemType::Gold), 0);
    EXPECT_EQ(UI::WallpaperDialog::Ins(), nullptr);
    EXPECT_EQ(TipText(), "Reward received!");
    cell = PaperCell(1003);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->goLock->activeSelf());
    EXPECT_FALSE(cell->goSelect->activeSelf());

    // Owned: a tap puts it in use, on the menu's background and on the next board.
    TapNode(cell->gameObject());
    EXPECT_EQ(Client::Ins()->WallPaper->NowIndex(), 1003);
    EXPECT_TRUE(cell->goSelect->activeSelf());
    EXPECT_FALSE(PaperCell(1001)->goSelect->activeSelf());
    const auto picture = Engine::LoadTexture("Wallpapers/WallPaper_3");
    EXPECT_EQ(UI::Wallpaper::Ins()->rawWallPaper->texture(), picture);
    Tap("wallpaperDrawer/btnWallPaperBack");
    app.Advance(0.6f);
    Tap("mainPanel/BtnPlay");
    board = GameBoard::Ins();
    ASSERT_NE(board, nullptr);
    app.Step(2);
    EXPECT_TRUE(board->rawPaper->gameObject()->activeSelf());
    EXPECT_EQ(board->rawPaper->texture(), picture);
    (void)menu;
}

// The free-coins cool-down sits on the button's face: clear of its label and of the redeem
// button below it.
TEST_F(HomeTest, TheCoolDownTextOverlapsNothing) {
    UI::RegisterSmallDialogs();  // the redeem dialog, so its button shows
    Client::Ins()->Config->SupportCDKey = true;
    Client::Ins()->Game->AdsColdTime = 119.0f;
    MainBoard* menu = OpenMenu();
    ASSERT_EQ(menu->txtColdTime->text(), "01:59");
    ASSERT_TRUE(menu->BtnRedeem->activeInHierarchy());
    const Engine::Rect time = WorldRect(menu->txtColdTime->gameObject());
    auto overlaps = [&](const Engine::GameObject* go) {
        const Engine::Rect r = WorldRect(go);
        return time.x < r.x + r.width && r.x < time.x + time.width && time.y < r.y + r.height &&
               r.y < time.y + time.height;
    };
    EXPECT_FALSE(overlaps(menu->BtnAddDiamond->Find("Label")));
    EXPECT_FALSE(overlaps(menu->BtnRedeem.Get()));
}

// Switched off, the redeem and other-games buttons are not in the menu's first frame either
// (coming home from a level showed them for a frame).
TEST_F(HomeTest, ButtonsSwitchedOffAreNotInTheFirstFrame) {
    Client::Ins()->Config->SupportCDKey = false;
    Client::Ins()->Config->SupportMoreGame = false;
    MainBoard::Show();
    MainBoard* menu = MainBoard::Ins();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->BtnRedeem->activeInHierarchy());
    EXPECT_FALSE(menu->BtnMoreGame->activeInHierarchy());
    // Switched on while the menu is up, they come.
    Client::Ins()->Config->SupportMoreGame = true;
    app.Step();
    EXPECT_TRUE(menu->BtnMoreGame->activeInHierarchy());
}

TEST_F(HomeTest, ASideButtonWaitsForItsScreenAndTheFreeCoinsDotForTenSeconds) {
    Client::Ins()->Config->SupportCDKey = true;
    Client::Ins()->Config->SupportMoreGame = false;
    MainBoard* menu = OpenMenu();
    for (const auto& b : {menu->BtnRedeem, menu->BtnMoreGame})
        EXPECT_FALSE(b->activeSelf()) << b->name();
    // The shop's and the gifts' screens exist: their buttons show and open them.
    struct Side {
        const char* path;
        const char* screen;
    };
    for (Side s : {Side{"mainPanel/BtnMarket", UI::ShopDialog::kKey.path},
                   Side{"mainPanel/BtnLimitGift", UI::TimeLimitGiftDialog::kKey.path},
                   Side{"mainPanel/BtnNewPlayReward", UI::NewPlayerRewardDialog::kKey.path}}) {
        Tap(s.path);
        EXPECT_TRUE(CoreUI::IsOnTop(s.screen)) << s.path;
        UI::ModMenu::Ins()->Back(true);
        app.Step();
    }
    EXPECT_TRUE(menu->BtnAddDiamond->activeSelf());
    CoreUI::CloseAll();
    app.Step();

    // The sign-in and the wheel have their screens: their buttons show and open them, their
    // dots say what waits (today's sign-in is taken, the day's spins are not).
    menu = OpenMenu();
    ASSERT_TRUE(menu->BtnSign->activeSelf());
    ASSERT_TRUE(menu->BtnTurn->activeSelf());
    EXPECT_FALSE(menu->signRedPoint->goRedPoint->activeSelf());
    EXPECT_TRUE(menu->turnRedPoint->goRedPoint->activeSelf());
    Tap("mainPanel/BtnSign");
    EXPECT_TRUE(CoreUI::IsOnTop(UI::kDailySignDialog));
    UI::ModMenu::Ins()->Back(true);
    app.Step();
    Tap("mainPanel/BtnTurn");
    EXPECT_TRUE(CoreUI::IsOnTop(UI::kLuckyTurnDialog));
    UI::ModMenu::Ins()->Back(true);
    app.Step();

    // The free-coins dot: not before ten seconds, then while a video may be watched.
    CoreUI::CloseAll();
    app.Step();
    Client::Ins()->Game->AdsColdTime = 0.0f;
    menu = OpenMenu();
    app.Advance(9.0f);
    EXPECT_FALSE(menu->goAddDiamondRed->activeSelf());
    app.Advance(1.0f);
    EXPECT_TRUE(menu->goAddDiamondRed->activeSelf());
    // A watched video's cool-down greys the coins and takes the dot at once.
    auto* coins = menu->goAddDiamondIcon->GetComponent<Engine::Image>();
    EXPECT_FALSE(coins->grey());
    Client::Ins()->Game->AdsColdTime = 120.0f;
    app.Step();
    EXPECT_TRUE(coins->grey()) << "the free coins look ready in their cool-down";
    EXPECT_FALSE(menu->goAddDiamondRed->activeSelf());
    app.Advance(10.1f);
    EXPECT_FALSE(menu->goAddDiamondRed->activeSelf());
    EXPECT_FALSE(menu->txtColdTime->text().empty()) << "the cool-down shows";
}

}  // namespace
}  // namespace BoardTest
