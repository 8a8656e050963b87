#pragma once
// The main menu ("UI/Menu/MainBoard", home): Play and the level list, the side features, the
// settings drawer with the music and sound switches, and the wallpaper drawer, over the shared
// wallpaper. It reads the modules and opens dialogs; it owns no saved data.
//
// Companions: LevelItem (a cell of the level list), PaperlItem (a cell of the wallpaper
// drawer), MainBGManager (the title art, dimmed while the menu lies under a dialog).
#include <array>
#include <string>
#include <vector>

#include "core/event_bus.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "engine/tween.h"
#include "services/notify_mark.h"
#include "ui/cell_list.h"
#include "ui/screens.h"
#include "ui/ui_behaviour.h"

namespace GameClient {
class LevelInfo;
class WallPaperInfo;
}  // namespace GameClient

namespace UI {

using GORef = Engine::Ref<Engine::GameObject>;

// One level of the list: its number, its stars or its lock, and a mark once passed.
class LevelItem final : public CoreUI::ListCell {
public:
    static constexpr const char* kPath = "UI/Menu/LevelItem";
    Engine::Ref<Engine::Text> txtLevel;
    std::array<GORef, 3> goStars;
    GORef goStarParent, goLock, goPass;
    // The shake of a tap; the list finishes it when the cell shows another level.
    Engine::Tween tw;
    int level = 0;

    static void Bind(CoreUI::Bindings<LevelItem>& b);
    void SetData(const GameClient::LevelInfo& info);
    // Shakes; an unlocked level is then played.
    void BtnLevel();
};

// One wallpaper of the drawer: its picture, its lock and price while not owned, its mark while
// in use.
class PaperlItem final : public CoreUI::ListCell {
public:
    static constexpr const char* kPath = "UI/Menu/PaperlItem";
    GameClient::WallPaperInfo* Info = nullptr;
    GORef goLock, goSelect;
    Engine::Ref<Engine::Image> imgWallPaper;
    Engine::Ref<Engine::Text> txtPrice;

    static void Bind(CoreUI::Bindings<PaperlItem>& b);
    void SetData(GameClient::WallPaperInfo* info);
    // Owned: put in use; else the dialog that sells it.
    void BtnPaper();
};

// The menu's title art: dimmed, and its decorations hidden, while something lies over the menu.
class MainBGManager final : public CoreUI::UIBehaviour {
public:
    static constexpr const char* kPath = "UI/Menu/MainBG";
    Engine::Ref<Engine::Image> flower;
    Engine::Ref<Engine::Text> word;
    std::vector<GORef> hide;

    static void Bind(CoreUI::Bindings<MainBGManager>& b);
    void onMainBoardCover();
    void onMainBoardResume();
};

class MainBoard final : public CoreUI::SingleUiBehaviour<MainBoard> {
public:
    static constexpr CoreUI::ScreenKey<> kKey = CoreUI::PageKey<>("UI/Menu/MainBoard");
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<MainBoard>& b);

    // --- view state ---------------------------------------------------------------------------
    bool isOthersOpen = false, isClickSetting = false;
    bool isWallpaperOpen = false, isClickWallPaper = false;
    // The back key may open the exit dialog (the menu is shown and on top, and it was not
    // opened already).
    bool isCanBack = false;

    // --- the screen's parts -------------------------------------------------------------------
    GORef mainPanel, levelPanel;
    Engine::Ref<Engine::Text> txtLevel, txtStars, txtColdTime;
    CoreUI::CellList<LevelItem> levelList;
    CoreUI::CellList<PaperlItem> wallpaperList;
    GORef BtnSign, BtnTurn, BtnMarket, BtnAddDiamond, BtnLimitGift, BtnNewPlayReward, BtnRedeem,
        BtnMoreGame, BtnFeedback;
    GORef goAddDiamondRed, goAddDiamondIcon;
    Engine::Ref<GameClient::CommonRedPoint> signRedPoint, turnRedPoint;
    Engine::Ref<Engine::Toggle> togMusic, togSound;
    GORef goMusicOn, goMusicOff, goSoundOn, goSoundOff;
    // The gear and the window its drawer slides in: put away while the level list is open (the
    // drawer would lie over the list's first cells).
    GORef btnOthers, settingWindow;
    GORef settingDrawer, settingIcon;
    GORef wallpaperDrawer, wallpaperOpenPos, wallpaperClosePos, btnWallPaperBack;
    GORef boxAds, floatAds;
    Engine::Ref<MainBGManager> background;

    // --- buttons ------------------------------------------------------------------------------
    void BtnPlay();
    void BtnOpenSelectLevel();
    void BtnCloseSelectLevel();
    void BtnSignClick();
    void BtnTurnClick();
    void OnMarketBtnClick();
    void BtnAddDiamondClick();
    void BtnLimitGiftClick();
    void OnNewPlayRewardBtnClick();
    void BtnRedeemClick();
    void BtnMoreGameClick();
    void BtnFeedbackClick();
    void BtnOthers();
    void BtnWallPaper();
    void togOpenMusic(bool isOn);
    void togOpenSound(bool isOn);

    // A level chosen here: the menu closes, then the level-start card or the board.
    void PlayLevel(int level);
    // The shared background shows the wallpaper in use.
    void RefreshWallPaper();
    // The drawer lists every wallpaper again (and the not-owned list is rebuilt).
    void RefreshWallPaperPanel();
    // The drawer's cells show their entries again (ownership or the one in use changed).
    void RefreshWallPaperCells();

    // --- screen notices -----------------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnUIPause(bool cover) override;
    void OnUIResume(bool fromCover) override;
    bool OnBackKey() override;

private:
    Engine::Routine VideoRedDot();
    // Which side buttons show: those whose screens exist (and are switched on).
    void RefreshSideButtons();
    // The redeem and other-games buttons follow their configuration switches (every frame: the
    // remote configuration may arrive at any time).
    void RefreshSwitchedButtons();
    // The advert slots follow the menu's state: shown while it is on top, the box one only
    // while neither drawer is open.
    void ShowAdSlots(bool shown);
    void RefreshAdSlots();
    void RefreshLevelText();
    // The settings drawer back in its window at once, without the slide.
    void ShutSettingsAtOnce();

    bool adSlotsShown_ = false;
    bool awake_ = false;
    float drawerHeight_ = 0;
    Engine::RoutineHandle videoDot_;
    Engine::Tween spin_;
    std::vector<GameClient::ClientEvent::Subscription> listening_;
    std::vector<GameClient::WallPaperInfo*> papers_;
};

}  // namespace UI
