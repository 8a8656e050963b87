// The level dialogs are the files "UI/Menu/<Dialog>.json" (with the shared part
// LevelDialog_Offers); this binds each to its component and registers them.
#include "level_ui/guide.h"
#include "level_ui/level_dialogs.h"
#include "ui/screens.h"

namespace UI {

namespace {

// One constant serves both uses of this path: BindOffers binds the nodes of this file and
// RegisterLevelDialogs registers it.
constexpr const char* kOffers = "UI/Menu/LevelDialog_Offers";

// The video offers of the pause and result dialogs (the file kOffers).
template <class D>
void BindOffers(CoreUI::Bindings<D>& b) {
    // The member pointers name the base TrySkinOffer, which works only because the dialog class D
    // derives from it. ColdTime is not in that base, so D must declare its own, as GameWinDialog
    // and GamePauseDialog do.
    b.Field("trySkinIMG", &TrySkinOffer::trySkinIMG, "TrySkinIMG")
        .Field("allWallpaperUnlock", &TrySkinOffer::allWallpaperUnlock, "AllWallpaperUnlock")
        .Field("btnTrySkin", &TrySkinOffer::btnTrySkin, "BtnTrySkin")
        .Field("ColdTime", &D::ColdTime);
    // Taken from D itself: a dialog that uses the offers has to define both handlers, or this
    // template does not compile for it.
    b.On("BtnTrySkin", &D::BtnTrySkin).On("BtnADs", &D::BtnADs);
}

}  // namespace

// The strings are separate from the C++ identifiers, so renaming a member leaves its string, and
// whatever in the screen file relies on it, as it was.
void CellAddDialog::Bind(CoreUI::Bindings<CellAddDialog>& b) {
    b.Field("title", &CellAddDialog::title, "Title")
        .Field("btnPlay", &CellAddDialog::btnPlay, "BtnPlay")
        .Field("btnClose", &CellAddDialog::btnClose, "BtnClose");
    b.On("OnPlayClick", &CellAddDialog::OnPlayClick)
        .On("OnCloseClick", &CellAddDialog::OnCloseClick);
}

// The field is txtname but its node is TxtName; the last argument carries the node's spelling
// where the two differ.
void ItemTipDialog::Bind(CoreUI::Bindings<ItemTipDialog>& b) {
    b.Field("txtname", &ItemTipDialog::txtname, "TxtName")
        .Field("imgProp", &ItemTipDialog::imgProp, "ImgProp");
    b.On("ADs", &ItemTipDialog::ADs).On("OnExitBtnClick", &ItemTipDialog::OnExitBtnClick);
}

void BuyPropDialog::Bind(CoreUI::Bindings<BuyPropDialog>& b) {
    using D = BuyPropDialog;
    b.Field("txtName", &D::txtName, "TxtName")
        .Field("txtNum", &D::txtNum, "TxtNum")
        .Field("txtCost", &D::txtCost, "TxtCost")
        .Field("imgProp", &D::imgProp, "ImgProp");
    // The node BtnOK and the handler BtnOk below differ only in case. They are two names, one for
    // the button object and one for the press, so keep each spelling.
    b.Field("btnOK", &D::btnOK, "BtnOK").Field("btnAds", &D::btnAds, "BtnAds");
    b.On("BtnAdd", &D::BtnAdd)
        .On("BtnMinus", &D::BtnMinus)
        .On("BtnOk", &D::BtnOk)
        .On("BtnCancel", &D::BtnCancel)
        .On("ADs", &D::ADs);
}

// BackKey has no entry here because GuardedDialog::OnBackKey calls it directly. Revoke is static
// and is left to code callers as well.
void GameFailedProDialog::Bind(CoreUI::Bindings<GameFailedProDialog>& b) {
    using D = GameFailedProDialog;
    b.Field("txtProgress", &D::txtProgress, "TxtProgress")
        .Field("txtProgressNum", &D::txtProgressNum, "TxtProgressNum")
        .Field("sliProgress", &D::sliProgress, "SliProgress");
    b.Field("costMoney", &D::costMoney, "CostMoney").Field("coinCount", &D::coinCount, "CoinCount");
    b.Field("extraOnlyBtn", &D::extraOnlyBtn, "ExtraOnlyBtn")
        .Field("extraBtnForCoin", &D::extraBtnForCoin, "ExtraBtnForCoin")
        .Field("extraandItem", &D::extraandItem, "ExtraAndItem");
    // freeLabel and videoLabel sit on nodes called FreeText and VideoText, so a search for the
    // field name does not find the node.
    b.Field("AdsIcon", &D::AdsIcon)
        .Field("freeLabel", &D::freeLabel, "FreeText")
        .Field("videoLabel", &D::videoLabel, "VideoText");
    b.On("BtnExtra", &D::BtnExtra)
        .On("BtnExtraForCoin", &D::BtnExtraForCoin)
        .On("BtnRePlay", &D::BtnRePlay)
        .On("BtnClose", &D::BtnClose);
}

void GameWinDialog::Bind(CoreUI::Bindings<GameWinDialog>& b) {
    // Brings in the wallpaper fields, ColdTime and the handlers BtnTrySkin and BtnADs, which is
    // why none of them appears below.
    BindOffers(b);
    // One entry covers the whole array of three star references, and it is given no node name.
    b.Field("goStars", &GameWinDialog::goStars)
        .Field("goAllStars", &GameWinDialog::goAllStars, "AllStars");
    b.Field("txtLevel", &GameWinDialog::txtLevel, "TxtLevel");
    b.Field("goWin", &GameWinDialog::goWin, "Win")
        .Field("goFailed", &GameWinDialog::goFailed, "Failed");
    // BtnNextLevel names a node here and a handler below, and so does DailyDraw; fields and
    // handlers are bound by separate calls.
    b.Field("goNextLevel", &GameWinDialog::goNextLevel, "BtnNextLevel")
        .Field("btnDailyDraw", &GameWinDialog::btnDailyDraw, "DailyDraw");
    b.On("BtnNextLevel", &GameWinDialog::BtnNextLevel)
        .On("BtnRePlay", &GameWinDialog::BtnRePlay)
        .On("BtnToMainBoard", &GameWinDialog::BtnToMainBoard)
        .On("DailyDraw", &GameWinDialog::DailyDraw);
}

void GamePauseDialog::Bind(CoreUI::Bindings<GamePauseDialog>& b) {
    BindOffers(b);
    b.Field("togMusic", &GamePauseDialog::togMusic).Field("togSound", &GamePauseDialog::togSound);
    b.Field("goMusicOn", &GamePauseDialog::goMusicOn)
        .Field("goMusicOff", &GamePauseDialog::goMusicOff)
        .Field("goSoundOn", &GamePauseDialog::goSoundOn)
        .Field("goSoundOff", &GamePauseDialog::goSoundOff);
    b.Field("LevelText", &GamePauseDialog::LevelText);
    // These two take the toggle's new state as a bool, unlike the button handlers below, which
    // take nothing.
    b.On("togOpenMusic", &GamePauseDialog::togOpenMusic)
        .On("togOpenSound", &GamePauseDialog::togOpenSound);
    b.On("BtnContinue", &GamePauseDialog::BtnContinue)
        .On("BtnRePlay", &GamePauseDialog::BtnRePlay)
        .On("BtnToMainBoard", &GamePauseDialog::BtnToMainBoard)
        .On("BtnRule", &GamePauseDialog::BtnRule);
}

// StartLevelScreen calls this only when GameWinDialog is not registered, taking that one path as
// the sign for the whole group. A dialog added to the group belongs in this function, or that
// check would pass without it.
void RegisterLevelDialogs() {
    CoreUI::RegisterScreen<GameFailedProDialog>(GameFailedProDialog::kKey);
    CoreUI::RegisterScreen<GameWinDialog>(GameWinDialog::kKey);
    CoreUI::RegisterScreen<GamePauseDialog>(GamePauseDialog::kKey);
    // The braced values follow the parameter types of the key, here show and reStart. A change to
    // the ScreenKey types or to OnUIShowArgs must be carried over to this line.
    CoreUI::RegisterScreen<CellAddDialog>(CellAddDialog::kKey, {false, false});
    CoreUI::RegisterScreen<BuyPropDialog>(BuyPropDialog::kKey, {GameClient::ItemType::PropMagic});
    CoreUI::RegisterScreen<ItemTipDialog>(ItemTipDialog::kKey, {3});
    // The offers have no dialog class and no key of their own, so they are registered as a part
    // and not as a screen.
    CoreUI::RegisterPartFile(kOffers);
    RegisterCurrencyDialogs();
    RegisterGuideDialog();
}

}  // namespace UI
