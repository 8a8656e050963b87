// Layouts of the level dialogs. Every position and size of these screens lives here.
#include "engine/rect_transform.h"
#include "engine/slider.h"
#include "engine/sprite.h"
#include "engine/toggle.h"
#include "level_ui/guide.h"
#include "level_ui/level_dialogs.h"
#include "ui/audio_manager.h"
#include "ui/screen_registry.h"
#include "ui/screens.h"
#include "ui/ui_button_feedback.h"
#include "ui/ui_kit.h"

namespace UI {

namespace {

using namespace CoreUI::Kit;
using Engine::GameObject;
using Engine::Vec2;

constexpr int kTitleSize = 72;
constexpr int kTextSize = 44;

Engine::Image* IconImage(GameObject* parent, const char* name, const char* sprite, Vec2 pos,
                         Vec2 size) {
    GameObject* go = Node(parent, name, pos, size);
    auto* img = go->AddComponent<Engine::Image>(Engine::LoadSprite("UI/Atlas/Icon", sprite));
    img->SetRaycastTarget(false);
    if (!img->sprite()) img->SetColor(Palette::CreamDark);
    return img;
}

// A kit button whose taps call a method of the dialog.
template <class D>
Engine::Button* Btn(GameObject* parent, const char* name, ButtonStyle style, const char* key,
                    Vec2 pos, Vec2 size, D* dialog, void (D::*fn)(), int fontSize = 48) {
    Engine::Button* b =
        MakeButton(parent, name, style, key ? key : "", key != nullptr, pos, size, fontSize);
    b->onClick().AddListener([dialog, fn] { (dialog->*fn)(); });
    return b;
}

// A round close button in the panel's top-right corner.
template <class D>
Engine::Button* CloseBtn(GameObject* panel, Vec2 panelSize, D* dialog, void (D::*fn)()) {
    Engine::Button* b =
        Btn<D>(panel, "BtnClose", ButtonStyle::Red, nullptr,
               {panelSize.x / 2 - 50, panelSize.y / 2 - 50}, {110, 110}, dialog, fn);
    IconImage(b->gameObject(), "Icon", "Icon_Close", {0, 4}, {70, 70});
    return b;
}

// The video mark on a button, at its left end.
GameObject* VideoMark(GameObject* button, float width) {
    return IconImage(button, "AdsIcon", "Icon_Video", {-width / 2 + 60, 4}, {76, 76})->gameObject();
}

constexpr const char* kOffers = "UI/Menu/LevelDialog_Offers";

// The video offers of the pause and result dialogs (the file kOffers).
template <class D>
void BindOffers(CoreUI::Bindings<D>& b) {
    b.Field("trySkinIMG", &TrySkinOffer::trySkinIMG, "TrySkinIMG")
        .Field("allWallpaperUnlock", &TrySkinOffer::allWallpaperUnlock, "AllWallpaperUnlock")
        .Field("btnTrySkin", &TrySkinOffer::btnTrySkin, "BtnTrySkin")
        .Field("ColdTime", &D::ColdTime);
    b.On("BtnTrySkin", &D::BtnTrySkin).On("BtnADs", &D::BtnADs);
}

GameObject* DialogRoot(GameObject& root) {
    Engine::RectTransform::Of(&root)->Stretch();
    return &root;
}

// The try-a-wallpaper offer and the free-coins button, side by side.
template <class D>
void VideoOffers(GameObject* panel, float y, D* d) {
    GameObject* skin = Node(panel, "TrySkin", {-200, y}, {340, 420});
    d->offer.trySkinIMG = IconImage(skin, "TrySkinIMG", "Try_WallPaper_1", {0, 70}, {200, 280});
    Engine::Button* tryBtn =
        Btn<D>(skin, "BtnTrySkin", ButtonStyle::Blue, "LevelDialog_Btn_TrySkin", {20, -140},
               {300, 120}, d, &D::BtnTrySkin, 40);
    VideoMark(tryBtn->gameObject(), 300);
    d->offer.btnTrySkin = tryBtn->gameObject();
    d->offer.allWallpaperUnlock =
        KeyLabel(skin, "AllWallpaperUnlock", "LevelDialog_AllWallpaperUnlock", 38, Palette::Brown,
                 {0, 0}, {320, 200})
            ->gameObject();

    GameObject* coins = Node(panel, "FreeCoins", {200, y}, {340, 420});
    IconImage(coins, "Coin", "Icon_Coin_3", {0, 80}, {180, 180});
    Label(coins, "Amount", "+100", 52, Palette::Brown, {0, -30}, {300, 70})->SetBold(true);
    Engine::Button* ads = Btn<D>(coins, "BtnADs", ButtonStyle::Yellow, "LevelDialog_Btn_FreeCoins",
                                 {20, -140}, {300, 120}, d, &D::BtnADs, 40);
    VideoMark(ads->gameObject(), 300);
    d->ColdTime = Label(coins, "ColdTime", "", 36, Palette::Coral, {0, -225}, {300, 50});
}

void BuildCellAddDialog(GameObject& root) {
    DialogRoot(root);
    auto* hold = root.AddComponent<LevelClockHold>();
    hold->startOnClose = true;
    auto* d = root.AddComponent<CellAddDialog>();
    const Vec2 size{820, 760};
    GameObject* panel = Panel(&root, "Content", {0, 0}, size);
    d->content = panel;
    d->title = Label(panel, "Title", "", kTitleSize, Palette::Brown, {0, 250}, {700, 110});
    d->title->SetBold(true);
    GameObject* cell = Node(panel, "Cell", {0, 70}, {150, 150});
    SpriteImage(cell, "Tray_Cell", Palette::CreamDark);
    Label(cell, "Plus", "+1", 56, Palette::Mint, {0, 0}, {140, 100})->SetBold(true);
    KeyLabel(panel, "Hint", "CellAddDialog_Content_Hint", 40, Palette::Brown, {0, -70}, {720, 110});
    d->btnPlay = Btn(panel, "BtnPlay", ButtonStyle::Green, "Common_Btn_Play", {0, -240}, {520, 150},
                     d, &CellAddDialog::OnPlayClick, 60)
                     ->gameObject();
    d->btnClose = CloseBtn(panel, size, d, &CellAddDialog::OnCloseClick)->gameObject();
}

}  // namespace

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
    b.Field("btnOK", &D::btnOK, "BtnOK").Field("btnAds", &D::btnAds, "BtnAds");
    b.On("BtnAdd", &D::BtnAdd)
        .On("BtnMinus", &D::BtnMinus)
        .On("BtnOk", &D::BtnOk)
        .On("BtnCancel", &D::BtnCancel)
        .On("ADs", &D::ADs);
}

void GameFailedProDialog::Bind(CoreUI::Bindings<GameFailedProDialog>& b) {
    using D = GameFailedProDialog;
    b.Field("txtProgress", &D::txtProgress, "TxtProgress")
        .Field("txtProgressNum", &D::txtProgressNum, "TxtProgressNum")
        .Field("sliProgress", &D::sliProgress, "SliProgress");
    b.Field("costMoney", &D::costMoney, "CostMoney").Field("coinCount", &D::coinCount, "CoinCount");
    b.Field("extraOnlyBtn", &D::extraOnlyBtn, "ExtraOnlyBtn")
        .Field("extraBtnForCoin", &D::extraBtnForCoin, "ExtraBtnForCoin")
        .Field("extraandItem", &D::extraandItem, "ExtraAndItem");
    b.Field("AdsIcon", &D::AdsIcon)
        .Field("freeLabel", &D::freeLabel, "FreeText")
        .Field("videoLabel", &D::videoLabel, "VideoText");
    b.On("BtnExtra", &D::BtnExtra)
        .On("BtnExtraForCoin", &D::BtnExtraForCoin)
        .On("BtnRePlay", &D::BtnRePlay)
        .On("BtnClose", &D::BtnClose);
}

void GameWinDialog::Bind(CoreUI::Bindings<GameWinDialog>& b) {
    BindOffers(b);
    b.Field("goStars", &GameWinDialog::goStars)
        .Field("goAllStars", &GameWinDialog::goAllStars, "AllStars");
    b.Field("txtLevel", &GameWinDialog::txtLevel, "TxtLevel");
    b.Field("goWin", &GameWinDialog::goWin, "Win")
        .Field("goFailed", &GameWinDialog::goFailed, "Failed");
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
    b.On("togOpenMusic", &GamePauseDialog::togOpenMusic)
        .On("togOpenSound", &GamePauseDialog::togOpenSound);
    b.On("BtnContinue", &GamePauseDialog::BtnContinue)
        .On("BtnRePlay", &GamePauseDialog::BtnRePlay)
        .On("BtnToMainBoard", &GamePauseDialog::BtnToMainBoard)
        .On("BtnRule", &GamePauseDialog::BtnRule);
}

void RegisterLevelDialogs() {
    using CoreUI::ScreenRegistry;
    CoreUI::RegisterScreen<GameFailedProDialog>(GameFailedProDialog::kKey);
    CoreUI::RegisterScreen<GameWinDialog>(GameWinDialog::kKey);
    CoreUI::RegisterScreen<GamePauseDialog>(GamePauseDialog::kKey);
    ScreenRegistry::Register(CellAddDialog::kPath, BuildCellAddDialog);
    CoreUI::RegisterScreen<BuyPropDialog>(BuyPropDialog::kKey, {GameClient::ItemType::PropMagic});
    CoreUI::RegisterScreen<ItemTipDialog>(ItemTipDialog::kKey, {3});
    CoreUI::RegisterPartFile(kOffers);
    RegisterCurrencyDialogs();
    RegisterGuideDialog();
}

}  // namespace UI
