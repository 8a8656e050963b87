#pragma once
// The dialogs of the level loop: the store-full and result dialogs, pause, the level-start card
// and the prop purchase dialogs. Each is an overlay over the board with the dimming backdrop; its
// layout is its screen file "UI/Menu/<Dialog>.json", whose nodes carry the names of the fields
// they bind to. What the buttons mean for the game is the level flow's (level/level_flow.h).
#include <array>

#include "engine/image.h"
#include "engine/object.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "level/level_flow.h"
#include "level_ui/daily_dialogs.h"
#include "level_ui/dialog_parts.h"
#include "level_ui/guide.h"
#include "level_ui/screens_to_come.h"
#include "level_ui/win_celebration.h"
#include "meta/item_data.h"
#include "ui/dialog.h"
#include "ui/screens.h"

namespace UI {

using GORef = Engine::Ref<Engine::GameObject>;
namespace Flow = GameClient::LevelFlow;

class GameFailedProDialog final : public CoreUI::Dialog<GameFailedProDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/GameFailedProDialog"};
    GameFailedProDialog() { dialog.stopsGameTime = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<GameFailedProDialog>& b);

    Engine::Ref<Engine::Text> txtProgress, txtProgressNum, costMoney, coinCount;
    Engine::Ref<Engine::Slider> sliProgress;
    GORef extraOnlyBtn, extraBtnForCoin, extraandItem, AdsIcon, freeLabel, videoLabel;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    // The back key leaves the level for the home screen.
    void BackKey() { Flow::Home(); }

    void BtnExtra();
    void BtnExtraForCoin();
    void BtnRePlay() { Close(), Flow::Replay(true); }
    void BtnClose() { Close(), Flow::GiveUp(); }
};

class GameWinDialog final : public CoreUI::Dialog<GameWinDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/GameWinDialog"};
    static inline bool isWin = true;
    static void Show(bool win);
    static void Bind(CoreUI::Bindings<GameWinDialog>& b);

    std::array<GORef, 3> goStars;
    Engine::Ref<Engine::Text> txtLevel;
    GORef goAllStars, goWin, goNextLevel, goFailed, btnDailyDraw;
    Engine::Ref<TrySkinOffer> trySkin;
    Engine::Ref<CoinVideoOffer> coinVideo;
    // The light burst and confetti behind the stars as they land.
    Engine::Ref<WinCelebration> celebration;
    // Stars shown by the last ShowStars (for the screen's own checks).
    int shownStars = 0;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void BackKey() { BtnToMainBoard(); }
    Engine::Routine ShowStars();

    void BtnNextLevel() { Close(), Flow::NextLevel(); }
    void BtnRePlay() { Close(), Flow::Replay(false); }
    void BtnToMainBoard() { Flow::Home(); }
    void DailyDraw() { LuckyTurnDialog::Show(); }
};

class GamePauseDialog final : public CoreUI::Dialog<GamePauseDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/GamePauseDialog"};
    GamePauseDialog() { dialog.holdsLevelClock = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<GamePauseDialog>& b);

    Engine::Ref<Engine::Toggle> togMusic, togSound;
    GORef goMusicOn, goMusicOff, goSoundOn, goSoundOff, btnDailyDraw;
    Engine::Ref<Engine::Text> LevelText;
    Engine::Ref<TrySkinOffer> trySkin;
    Engine::Ref<CoinVideoOffer> coinVideo;

    // The board takes no pause and no tap while it lies under the dialog (its own notices).
    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void BackKey() { BtnContinue(); }

    void BtnContinue() { Close(); }
    void BtnRePlay() { Close(), Flow::Replay(true); }
    void BtnToMainBoard() { Flow::Home(); }
    void BtnRule() { GuideDialog::Show(GuideType::FirstLevel, true); }
    void DailyDraw() { LuckyTurnDialog::Show(); }
    void togOpenMusic(bool isOn);
    void togOpenSound(bool isOn);
};

class CellAddDialog final : public CoreUI::Dialog<CellAddDialog> {
public:
    static constexpr CoreUI::ScreenKey<bool, bool> kKey{"UI/Menu/CellAddDialog"};
    CellAddDialog() {
        dialog.holdsLevelClock = true;
        BindShowArgs(&CellAddDialog::OnUIShowArgs);
    }
    static void Show(bool isShow, bool isReStart) { CoreUI::Show(kKey, isShow, isReStart); }
    static void Bind(CoreUI::Bindings<CellAddDialog>& b);

    Engine::Ref<Engine::Text> title;
    GORef btnPlay;
    bool isShow = false;
    bool isRestart = false;

    void OnUIShowArgs(bool show, bool reStart);
    // The card stands before an attempt: once it goes, the level clock runs.
    void OnUIClose() override;
    // The back key leaves the level for the home screen.
    void BackKey() { Flow::Home(); }
    void OnPlayClick() { Close(), Flow::StartFromCard(isShow, isRestart, true); }
    void OnCloseClick() { Close(), Flow::StartFromCard(isShow, isRestart, false); }
};

class BuyPropDialog final : public CoreUI::Dialog<BuyPropDialog> {
public:
    static constexpr CoreUI::ScreenKey<GameClient::ItemType> kKey{"UI/Menu/BuyPropDialog"};
    BuyPropDialog() {
        dialog.stopsGameTime = true;
        BindShowArgs(&BuyPropDialog::OnUIShowArgs);
    }
    static void Show(GameClient::ItemType type) { CoreUI::Show(kKey, type); }
    static void Bind(CoreUI::Bindings<BuyPropDialog>& b);

    GameClient::ItemType type = GameClient::ItemType::PropRevoke;
    int num = 1;
    int cost = 0;
    Engine::Ref<Engine::Text> txtName, txtNum, txtCost;
    Engine::Ref<Engine::Image> imgProp;
    Engine::Ref<Engine::Button> btnOK, btnAds;

    void OnUIShowArgs(GameClient::ItemType t);
    void RefreshInfo();

    void BtnAdd();
    void BtnMinus();
    void BtnOk();
    void BtnCancel() { Close(); }
    void ADs() { WatchPropVideo(this, type); }
};

class ItemTipDialog final : public CoreUI::Dialog<ItemTipDialog> {
public:
    static constexpr CoreUI::ScreenKey<int> kKey{"UI/Menu/ItemTipDialog"};
    ItemTipDialog() { BindShowArgs(&ItemTipDialog::OnUIShowArgs); }
    static void Show(int type) { CoreUI::Show(kKey, type); }
    static void Bind(CoreUI::Bindings<ItemTipDialog>& b);

    GameClient::ItemType type = GameClient::ItemType::PropRevoke;
    Engine::Ref<Engine::Text> txtname;
    Engine::Ref<Engine::Image> imgProp;

    void OnUIShowArgs(int t);
    void ADs() { WatchPropVideo(this, type); }
    void OnExitBtnClick() { Close(); }
};

// Registers the dialogs above, the parts they place and the dialogs they lead to.
void RegisterLevelDialogs();

}  // namespace UI
