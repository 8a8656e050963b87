#pragma once
// The dialogs of the level loop: the store-full and result dialogs, pause, the level-start card
// and the prop purchase dialogs. Each is an overlay over the board with the dimming backdrop;
// its layout is its screen file "UI/Menu/<Dialog>.json", bound in level_dialogs_layout.cpp.
#include <array>
#include <string>

#include "core/event_bus.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "engine/toggle.h"
#include "meta/coin_diamond.h"
#include "meta/item_data.h"
#include "ui/screens.h"
#include "ui/ui_behaviour.h"

namespace UI {

using GORef = Engine::Ref<Engine::GameObject>;

// Runs a rewarded video; `done(watched)` is called only while `owner` still exists.
void RunVideo(Engine::Component* owner, std::function<void(bool watched)> done);

// A level dialog on the dialog base (backdrop, pop-in, back key, time and clock options), with
// the guards the level dialogs share: it closes once, and while one of its videos runs nothing
// else on it is pressed. The back key calls T::BackKey() when T has one, else closes.
template <class T>
class GuardedDialog : public CoreUI::Dialog<T> {
public:
    bool closed = false;
    bool videoRunning = false;

    bool OnBackKey() override {
        if (Busy()) return true;
        if constexpr (requires(T & t) { t.BackKey(); })
            static_cast<T*>(this)->BackKey();
        else
            CloseOnce();
        return true;
    }

protected:
    [[nodiscard]] bool Busy() const { return closed || videoRunning; }
    void ResetGuards() { closed = videoRunning = false; }
    // Back(true) while this dialog is the top group, once.
    void CloseOnce() {
        if (closed) return;
        closed = true;
        CoreUI::Dialog<T>::Close();
    }
    // Shows a rewarded video; `watched` runs only for a video seen to the end while this dialog
    // is still open. A second press while one runs does nothing.
    void WatchVideo(std::function<void()> watched) {
        if (Busy()) return;
        videoRunning = true;
        RunVideo(this, [self = Engine::Ref<T>(static_cast<T*>(this)),
                        watched = std::move(watched)](bool ok) {
            T* d = self.Get();
            if (!d) return;
            d->videoRunning = false;
            if (ok && !d->closed && watched) watched();
        });
    }
};

// The try offer of the pause and result dialogs: a random wallpaper not owned yet. The dialogs
// derive from it, so its fields bind to their file's nodes.
struct TrySkinOffer {
    Engine::Ref<Engine::Image> trySkinIMG;
    GORef allWallpaperUnlock;
    GORef btnTrySkin;
    int trySkinRandomNum = 0;
    void Pick();
};

class GameFailedProDialog final : public GuardedDialog<GameFailedProDialog> {
public:
    static constexpr const char* kPath = "UI/Menu/GameFailedProDialog";
    static constexpr CoreUI::ScreenKey<> kKey{kPath};
    GameFailedProDialog() { dialog.stopsGameTime = true; }
    static void Show();
    static void Bind(CoreUI::Bindings<GameFailedProDialog>& b);

    Engine::Ref<Engine::Text> txtProgress, txtProgressNum, costMoney, coinCount;
    Engine::Ref<Engine::Slider> sliProgress;
    GORef extraOnlyBtn, extraBtnForCoin, extraandItem, AdsIcon, freeLabel, videoLabel;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnUIClose() override;
    // The back key leaves the level for the home screen.
    void BackKey();

    void BtnExtra();
    void BtnExtraForCoin();
    void BtnRePlay();
    void BtnClose();
    static void Revoke();

private:
    void FreeContinue();
    void RefreshCoins();
    void EvtCoins(const GameClient::ClientEvent&, const GameClient::EventArgs&) { RefreshCoins(); }
    bool listening_ = false;
};

class GameWinDialog final : public GuardedDialog<GameWinDialog>, public TrySkinOffer {
public:
    static constexpr const char* kPath = "UI/Menu/GameWinDialog";
    static constexpr CoreUI::ScreenKey<> kKey{kPath};
    static inline bool isWin = true;
    static void Show(bool win);
    static void Bind(CoreUI::Bindings<GameWinDialog>& b);

    std::array<GORef, 3> goStars;
    Engine::Ref<Engine::Text> txtLevel, ColdTime;
    GORef goAllStars, goWin, goNextLevel, goFailed, btnDailyDraw;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void Update() override;
    void BackKey() { BtnToMainBoard(); }

    void BtnNextLevel();
    void BtnRePlay();
    void BtnToMainBoard();
    void BtnTrySkin();
    void BtnADs();
    void DailyDraw();
    Engine::Routine ShowStars();
    // Stars shown by the last ShowStars (for the screen's own checks).
    int shownStars = 0;
};

class GamePauseDialog final : public GuardedDialog<GamePauseDialog>, public TrySkinOffer {
public:
    static constexpr const char* kPath = "UI/Menu/GamePauseDialog";
    static constexpr CoreUI::ScreenKey<> kKey{kPath};
    GamePauseDialog() { dialog.holdsLevelClock = true; }
    static void Show();
    static void Bind(CoreUI::Bindings<GamePauseDialog>& b);

    Engine::Ref<Engine::Toggle> togMusic, togSound;
    GORef goMusicOn, goMusicOff, goSoundOn, goSoundOff;
    Engine::Ref<Engine::Text> LevelText, ColdTime;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnUIClose() override;
    void Update() override;
    void BackKey() { BtnContinue(); }

    void BtnContinue();
    void BtnRePlay();
    void BtnToMainBoard();
    void BtnTrySkin();
    void BtnADs();
    void BtnRule();
    void togOpenMusic(bool isOn);
    void togOpenSound(bool isOn);
};

class CellAddDialog final : public GuardedDialog<CellAddDialog> {
public:
    static constexpr const char* kPath = "UI/Menu/CellAddDialog";
    static constexpr CoreUI::ScreenKey<bool, bool> kKey{kPath};
    CellAddDialog() {
        dialog.holdsLevelClock = true;
        BindShowArgs(&CellAddDialog::OnUIShowArgs);
    }
    static void Show(bool isShow, bool isReStart);
    static void Bind(CoreUI::Bindings<CellAddDialog>& b);
    // Whether the card stands before the next attempt (daily free cells left, level 4 reached).
    [[nodiscard]] static bool IsWanted();

    Engine::Ref<Engine::Text> title;
    GORef btnPlay, btnClose;
    bool isShow = false;
    bool isRestart = false;
    float time = 0.5f;

    void OnUIShowArgs(bool show, bool reStart);
    void Update() override;
    // The card stands before an attempt: once it goes, the level clock runs.
    void OnUIClose() override;
    // The back key leaves the level for the home screen.
    void BackKey();
    void OnPlayClick();
    void OnCloseClick();

private:
    void StartAttempt();
};

class BuyPropDialog final : public GuardedDialog<BuyPropDialog> {
public:
    static constexpr const char* kPath = "UI/Menu/BuyPropDialog";
    static constexpr CoreUI::ScreenKey<GameClient::ItemType> kKey{kPath};
    BuyPropDialog() {
        dialog.stopsGameTime = true;
        BindShowArgs(&BuyPropDialog::OnUIShowArgs);
    }
    static void Show(GameClient::ItemType type);
    static void Bind(CoreUI::Bindings<BuyPropDialog>& b);

    GameClient::ItemType type = GameClient::ItemType::PropRevoke;
    int num = 1;
    int cost = 0;
    Engine::Ref<Engine::Text> txtName, txtNum, txtCost;
    Engine::Ref<Engine::Image> imgProp;
    Engine::Ref<Engine::Button> btnOK, btnAds;

    void OnUIShowArgs(GameClient::ItemType t);
    void OnUIClose() override;
    void RefreshInfo();
    void BackKey() { BtnCancel(); }

    void BtnAdd();
    void BtnMinus();
    void BtnOk();
    void BtnCancel();
    void ADs();

private:
    void EvtCoins(const GameClient::ClientEvent&, const GameClient::EventArgs&) { RefreshInfo(); }
    bool listening_ = false;
};

class ItemTipDialog final : public GuardedDialog<ItemTipDialog> {
public:
    static constexpr const char* kPath = "UI/Menu/ItemTipDialog";
    static constexpr CoreUI::ScreenKey<int> kKey{kPath};
    ItemTipDialog() { BindShowArgs(&ItemTipDialog::OnUIShowArgs); }
    static void Show(int type);
    static void Bind(CoreUI::Bindings<ItemTipDialog>& b);

    GameClient::ItemType type = GameClient::ItemType::PropRevoke;
    Engine::Ref<Engine::Text> txtname;
    Engine::Ref<Engine::Image> imgProp;

    void OnUIShowArgs(int t);
    void BackKey() { OnExitBtnClick(); }
    void ADs();
    void OnExitBtnClick();
};

// Registers the dialogs above under their paths.
void RegisterLevelDialogs();

// The prop table of the purchase dialogs: picture, name key, stat names.
struct PropSale {
    GameClient::ItemType type;
    const char* picture;
    const char* nameKey;
    const char* videoName;
};
[[nodiscard]] const PropSale* FindPropSale(GameClient::ItemType type);

}  // namespace UI
