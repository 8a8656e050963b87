/*
 * Runs the home menu: play button, level list, settings and wallpaper drawers, side buttons and ad
 * slots. It reads progress, video cooldown and wallpapers from the client's modules and copes with
 * their absence. Awake sets the starting state, and OnEnable does nothing before that has
 * happened. Being shown, covered and uncovered refreshes the texts and switches the ad slots,
 * while Update follows the cooldown and the configuration. The play button and the level cells
 * both start a level through PlayLevel, and a wallpaper cell applies its paper through the modules
 * and then has the menu refresh its list.
 */
#include "level_ui/main_board.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/client.h"
#include "core/client_config.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/sprite.h"
#include "level/level_flow.h"
#include "level/level_module.h"
#include "level_ui/account_screens.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/daily_dialogs.h"
#include "level_ui/dialog_parts.h"
#include "level_ui/gift_dialogs.h"
#include "level_ui/home_dialogs.h"
#include "level_ui/screens_to_come.h"
#include "level_ui/shop_dialog.h"
#include "level_ui/small_dialogs.h"
#include "level_ui/wallpaper_view.h"
#include "meta/daily_sign_module.h"
#include "meta/game_module.h"
#include "meta/lucky_turn_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/native_module.h"
#include "ui/dialog.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace UI {

using GameClient::Client;
using GameClient::GameModule;
using GameClient::LevelModule;

namespace {

// Seconds, shared by both drawers and the settings icon, so that icon and drawer come to rest
// together.
constexpr float kDrawerTime = 0.5f;
// The free-coins button looks again this often whether a video may be watched.
constexpr float kVideoDotEvery = 10;

Client* C() {
    return Client::Ins();
}
// Null both while there is no client and while the client lacks the module, so one check covers
// the two cases. The helpers below work the same way.
LevelModule* Level() {
    return C() ? C()->Level : nullptr;
}
GameModule* Game() {
    return C() ? C()->Game : nullptr;
}
GameClient::WallPaperModule* Papers() {
    return C() ? C()->WallPaper : nullptr;
}
const GameClient::ClientConfig* Config() {
    return C() && C()->Config ? C()->Config.get() : nullptr;
}
void Tip(const char* key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}
// An empty reference is passed over, so callers need no check of their own.
void SetShown(const GORef& node, bool shown) {
    if (node) node->SetActive(shown);
}

}  // namespace

// ---- the level list's cell -------------------------------------------------------------------

void LevelItem::Bind(CoreUI::Bindings<LevelItem>& b) {
    b.Field("txtLevel", &LevelItem::txtLevel)
        .Field("goStars", &LevelItem::goStars)
        .Field("goStarParent", &LevelItem::goStarParent)
        .Field("goLock", &LevelItem::goLock)
        .Field("goPass", &LevelItem::goPass);
    b.On("BtnLevel", &LevelItem::BtnLevel);
}

void LevelItem::SetData(const GameClient::LevelInfo& info) {
    level = info.LevelIndex;
    LevelModule* lv = Level();
    const bool locked = info.IsLock();
    txtLevel->SetText(std::to_string(level));
    // Lights the first StarsCount stars: with a count of 2, indices 0 and 1 are on and the rest
    // are off.
    for (size_t i = 0; i < goStars.size(); ++i)
        goStars[i]->SetActive(static_cast<int>(i) < info.StarsCount);
    goStarParent->SetActive(!locked);
    goLock->SetActive(locked);
    // The highest unlocked level is the one still to be won: at 7, cells 1 to 6 can read as passed
    // and cell 7 does not.
    const int unlockMax = lv ? static_cast<int>(lv->UnlockMaxLevel) : 1;
    // No level follows the last one to push the unlock past it, so for that cell being unlocked is
    // enough.
    const bool last = lv && level == lv->LevelCount();
    // A level that can't be played (its row failed the checks) never reads as passed.
    goPass->SetActive(!locked && (level < unlockMax || last));
}

// The level's info is looked up again at the tap, so the lock is judged by the present state and
// not by what the cell last drew. A locked level shakes as well but goes no further.
void LevelItem::BtnLevel() {
    LevelModule* lv = Level();
    const GameClient::LevelInfo* info = lv ? lv->GetLevelInfo(level) : nullptr;
    // One shake at a time: a tap during a running shake starts no second one from a displaced
    // position, though it can still play the level.
    if (!tw.IsActive()) {
        // The face shakes, not the cell the list places.
        Engine::GameObject* face = gameObject()->Find("Face");
        // The handle reads inactive once the shake ends (or the cell goes).
        tw = Engine::DOShakePosition(face ? face : gameObject(), 1.0f, 20, 20, 50, true, true);
    }
    if (!info || info->IsLock()) return;
    if (MainBoard* menu = MainBoard::Ins()) menu->PlayLevel(level);
}

// ---- the wallpaper drawer's cell ---------------------------------------------------------------

void PaperlItem::Bind(CoreUI::Bindings<PaperlItem>& b) {
    b.Field("goLock", &PaperlItem::goLock)
        .Field("goSelect", &PaperlItem::goSelect)
        .Field("imgWallPaper", &PaperlItem::imgWallPaper)
        .Field("txtPrice", &PaperlItem::txtPrice);
    b.On("BtnPaper", &PaperlItem::BtnPaper);
}

void PaperlItem::SetData(GameClient::WallPaperInfo* info) {
    // Stored before the null check, so a cell given no paper forgets its old one and BtnPaper
    // ignores taps on it, even though its looks stay as they were.
    Info = info;
    GameClient::WallPaperModule* papers = Papers();
    if (!info) return;
    goLock->SetActive(!info->IsUnlock());
    goSelect->SetActive(papers && info->Data->ID == papers->NowIndex());
    txtPrice->SetText(std::to_string(info->Data->CurrencyAmount));
    // A picture that shows none stays empty.
    if (imgWallPaper->sprite())
        imgWallPaper->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", info->Data->Icon.SpriteName));
}

void PaperlItem::BtnPaper() {
    if (!Info) return;
    // A locked paper leads to its own dialog and leaves the paper in use alone.
    if (!Info->IsUnlock()) {
        WallpaperDialog::Show(*Info);
        return;
    }
    GameClient::WallPaperModule* papers = Papers();
    // The module has to accept the paper first; if it refuses, neither the game nor the list is
    // told of a change.
    if (!papers || !papers->UsePaper(Info->Data->ID)) return;
    if (GameModule* game = Game()) game->ChangeWallpaper(Info->Data->ID);
    // The selected mark must also leave the cell of the former paper, so the whole list is
    // refreshed and not just this cell.
    if (MainBoard* menu = MainBoard::Ins()) menu->RefreshWallPaperCells();
}

// ---- the title art -----------------------------------------------------------------------------

void MainBGManager::Bind(CoreUI::Bindings<MainBGManager>& b) {
    b.Field("flower", &MainBGManager::flower)
        .Field("word", &MainBGManager::word)
        .Field("hide", &MainBGManager::hide);
}

void MainBGManager::onMainBoardCover() {
    // White keeps the art's own colours; only the alpha of 0.58 makes it fainter.
    const Engine::Color dim{1, 1, 1, 0.58f};
    flower->SetColor(dim);
    word->SetColor(dim);
    for (GORef& h : hide) SetShown(h, false);
}

void MainBGManager::onMainBoardResume() {
    // Opaque white undoes the dimming. It is a fixed value, so a different tint set in the layout
    // would not come back.
    flower->SetColor(Engine::Color::White());
    word->SetColor(Engine::Color::White());
    for (GORef& h : hide) SetShown(h, true);
}

// ---- the menu ----------------------------------------------------------------------------------

void MainBoard::Bind(CoreUI::Bindings<MainBoard>& b) {
    using M = MainBoard;
    // The strings are names in the layout and need not equal the member: "BtnOthers" fills
    // btnOthers, because BtnOthers is already the click handler here.
    b.Field("mainPanel", &M::mainPanel)
        .Field("levelPanel", &M::levelPanel)
        .Field("txtLevel", &M::txtLevel)
        .Field("txtStars", &M::txtStars)
        .Field("txtColdTime", &M::txtColdTime)
        .Field("levelList", &M::levelList)
        .Field("wallpaperList", &M::wallpaperList)
        .Field("BtnSign", &M::BtnSign)
        .Field("BtnTurn", &M::BtnTurn)
        .Field("BtnMarket", &M::BtnMarket)
        .Field("BtnAddDiamond", &M::BtnAddDiamond)
        .Field("BtnLimitGift", &M::BtnLimitGift)
        .Field("BtnNewPlayReward", &M::BtnNewPlayReward)
        .Field("BtnRedeem", &M::BtnRedeem)
        .Field("BtnMoreGame", &M::BtnMoreGame)
        .Field("BtnFeedback", &M::BtnFeedback)
        .Field("goAddDiamondRed", &M::goAddDiamondRed)
        .Field("goAddDiamondIcon", &M::goAddDiamondIcon)
        .Field("signRedPoint", &M::signRedPoint, "BtnSign")
        .Field("turnRedPoint", &M::turnRedPoint, "BtnTurn")
        .Field("togMusic", &M::togMusic)
        .Field("togSound", &M::togSound)
        .Field("goMusicOn", &M::goMusicOn)
        .Field("goMusicOff", &M::goMusicOff)
        .Field("goSoundOn", &M::goSoundOn)
        .Field("goSoundOff", &M::goSoundOff)
        .Field("BtnOthers", &M::btnOthers)
        .Field("SettingWindow", &M::settingWindow)
        .Field("settingDrawer", &M::settingDrawer)
        .Field("settingIcon", &M::settingIcon)
        .Field("wallpaperDrawer", &M::wallpaperDrawer)
        .Field("wallpaperOpenPos", &M::wallpaperOpenPos)
        .Field("wallpaperClosePos", &M::wallpaperClosePos)
        .Field("btnWallPaperBack", &M::btnWallPaperBack)
        .Field("boxAds", &M::boxAds)
        .Field("floatAds", &M::floatAds)
        .Field("background", &M::background);
    // Where a button's name is taken by its field, the handler ends in Click, as with BtnSign and
    // BtnSignClick. The string stays the same for both.
    b.On("BtnPlay", &M::BtnPlay)
        .On("BtnOpenSelectLevel", &M::BtnOpenSelectLevel)
        .On("BtnCloseSelectLevel", &M::BtnCloseSelectLevel)
        .On("BtnSign", &M::BtnSignClick)
        .On("BtnTurn", &M::BtnTurnClick)
        .On("OnMarketBtnClick", &M::OnMarketBtnClick)
        .On("BtnAddDiamond", &M::BtnAddDiamondClick)
        .On("BtnLimitGift", &M::BtnLimitGiftClick)
        .On("OnNewPlayRewardBtnClick", &M::OnNewPlayRewardBtnClick)
        .On("BtnRedeem", &M::BtnRedeemClick)
        .On("BtnMoreGame", &M::BtnMoreGameClick)
        .On("BtnFeedback", &M::BtnFeedbackClick)
        .On("BtnOthers", &M::BtnOthers)
        .On("BtnWallPaper", &M::BtnWallPaper)
        .On("togOpenMusic", &M::togOpenMusic)
        .On("togOpenSound", &M::togOpenSound);
}

void MainBoard::Awake() {
    const bool music = SoundOn(SoundChannel::Music), sound = SoundOn(SoundChannel::Effects);
    // The toggles are set silently and the handlers then called by hand. Each handler so runs once
    // with the saved value, even if the toggle already stood at it and would have reported no
    // change.
    togMusic->SetIsOnWithoutNotify(music);
    togSound->SetIsOnWithoutNotify(sound);
    togOpenMusic(music);
    togOpenSound(sound);
    // The settings drawer waits above its window, out of view.
    if (auto* rt = settingDrawer->GetComponent<Engine::RectTransform>())
        drawerHeight_ = rt->size().y;
    // The drawer's y is its own height when shut and 0 when open: one that is 300 tall waits at
    // 300. BtnOthers and ShutSettingsAtOnce rely on the height measured here.
    settingDrawer->SetLocalPosition({0, drawerHeight_, 0});
    levelPanel->SetActive(false);
    mainPanel->SetActive(true);
    const Engine::Vec3 closed = wallpaperDrawer->localPosition();
    // Only x is taken from the marker; the drawer keeps its own y and z, and later slides move x
    // alone.
    wallpaperDrawer->SetLocalPosition({wallpaperClosePos->localPosition().x, closed.y, closed.z});
    btnWallPaperBack->SetActive(false);
    // From here on OnEnable does its work instead of returning early.
    awake_ = true;
    // Before the first frame, so the menu never shows without its background.
    RefreshWallPaper();
    if (GameModule* game = Game()) game->RefreshWallPaperlockList();
}

void MainBoard::OnEnable() {
    if (!awake_) return;
    // The handle is kept because OnDisable must stop this endless loop; each later enable starts a
    // new one.
    videoDot_ = StartCoroutine(VideoRedDot());
    // The sign-in and wheel modules own the marks; their red dots show them.
    Client* c = Client::Ins();
    signRedPoint->SetData(c && c->Sign ? &c->Sign->NotifyMark : nullptr);
    turnRedPoint->SetData(c && c->LuckyTurn ? &c->LuckyTurn->NotifyMark : nullptr);
    // The callback captures this, so its handle is held in listening_ and dropped in OnDisable.
    // Without that, every enable would add another.
    listening_.push_back(
        GameModule::EventOnRefreshWallPaper.Subscribe([this] { RefreshWallPaper(); }));
    ShowAdSlots(true);
    isCanBack = true;
}

void MainBoard::OnDisable() {
    StopCoroutine(videoDot_);
    listening_.clear();
    ShowAdSlots(false);
    isCanBack = false;
}

void MainBoard::OnUIShow(const CoreUI::UIShowArgs&) {
    isCanBack = true;
    RefreshSideButtons();
    RefreshLevelText();
    // Today's sign-in reward, while it waits, comes first.
    OfferDailySign();
}

void MainBoard::OnUIPause(bool) {
    // While another screen covers the menu, the back key cannot open the exit dialog from here.
    // OnUIResume allows it again.
    isCanBack = false;
    ShowAdSlots(false);
    background->onMainBoardCover();
}

void MainBoard::OnUIResume(bool) {
    isCanBack = true;
    // The covering screen may have unlocked or changed a wallpaper, or moved progress on, so
    // cells, level text and buttons are read anew.
    RefreshWallPaperCells();
    RefreshLevelText();
    RefreshSideButtons();
    ShowAdSlots(true);
    background->onMainBoardResume();
}

void MainBoard::Update() {
    GameModule* game = Game();
    // Rounded up so that a fraction left still counts: 4.2 goes to the formatter as 5, and zero
    // appears only when the cooldown is over.
    txtColdTime->SetText(
        game ? GameClient::SUtility::Kit_NumToTime(std::ceil(static_cast<float>(game->AdsColdTime)))
             : std::string());
    // Grey and without its red dot while the video cools down: a press then only says why.
    const bool cooling = game && game->AdsColdTime > 0;
    if (auto* icon = goAddDiamondIcon->GetComponent<Engine::Image>()) icon->SetGrey(cooling);
    // Only hides the dot. VideoRedDot brings it back at its next look, so it can lag behind the
    // end of the cooldown by up to kVideoDotEvery seconds.
    if (cooling) goAddDiamondRed->SetActive(false);
    // Done every frame, so a configuration that arrives or changes while the menu is open takes
    // effect at once.
    RefreshSwitchedButtons();
}

void MainBoard::RefreshSwitchedButtons() {
    const GameClient::ClientConfig* config = Config();
    // Redeeming needs both the configuration switch and a registered dialog. The other button
    // calls the native module and has no screen to check for.
    SetShown(BtnRedeem,
             config && config->SupportCDKey && CoreUI::HasScreen(RedeemCodeDialog::kKey));
    SetShown(BtnMoreGame, config && config->SupportMoreGame);
}

bool MainBoard::OnBackKey() {
    // The level list comes first, then the wallpaper drawer, then the settings; one press closes
    // one of them.
    if (levelPanel->activeSelf()) {
        BtnCloseSelectLevel();
        return true;
    }
    // A drawer open closes first.
    if (isWallpaperOpen) {
        BtnWallPaper();
        return true;
    }
    if (isOthersOpen) {
        BtnOthers();
        return true;
    }
    if (isCanBack) {
        // Cleared before the dialog opens, so a second press cannot stack another exit dialog on
        // it.
        isCanBack = false;
        ExitGameDialog::Show();
    }
    return true;
}

Engine::Routine MainBoard::VideoRedDot() {
    for (;;) {
        // Real time, so the wait runs on while game time is stopped. The first look comes after a
        // full wait, not at once.
        co_await Engine::WaitForSecondsRealtime(kVideoDotEvery);
        GameModule* game = Game();
        const bool can = game && game->IsCanWatchVideo();
        goAddDiamondRed->SetActive(can);
        // The wobble loops without end, so it is started only when none is running; otherwise each
        // look would add another tween.
        if (can && !spin_.IsActive()) {
            // A slow wobble that asks for a tap.
            goAddDiamondIcon->SetLocalEulerAngles({0, 0, -12});
            // Yoyo runs from -12 to 12 degrees in 0.6 seconds and back in the same time, which is
            // why the icon is first set to -12.
            spin_ = Engine::DOLocalRotate(goAddDiamondIcon.Get(), {0, 0, 12}, 0.6f)
                        .SetEase(Engine::Ease::InOutSine)
                        .SetLoops(-1, Engine::LoopType::Yoyo);
        } else if (!can) {
            // A killed tween leaves the icon at whatever angle it had reached, so it is set
            // upright by hand.
            spin_.Kill();
            goAddDiamondIcon->SetLocalEulerAngles({0, 0, 0});
        }
    }
}

void MainBoard::RefreshSideButtons() {
    // A feature whose screen is still to come shows no button.
    SetShown(BtnSign, CoreUI::HasScreen(kDailySignDialog));
    SetShown(BtnTurn, CoreUI::HasScreen(kLuckyTurnDialog));
    SetShown(BtnMarket, CoreUI::HasScreen(ShopDialog::kKey));
    SetShown(BtnLimitGift, CoreUI::HasScreen(TimeLimitGiftDialog::kKey));
    SetShown(BtnNewPlayReward, CoreUI::HasScreen(NewPlayerRewardDialog::kKey));
    SetShown(BtnFeedback, CoreUI::HasScreen(BRPassUI::kKey));
    // Before the first frame too: the file shows them, and the frame drawn before the first
    // Update would show buttons that are switched off.
    RefreshSwitchedButtons();
}

void MainBoard::RefreshLevelText() {
    LevelModule* lv = Level();
    txtLevel->SetText(LocalizedUtil::T("UI_GAMEWINDIALOG_ONUISHOW",
                                       lv ? static_cast<int>(lv->UnlockMaxLevel) : 1));
}

void MainBoard::ShowAdSlots(bool shown) {
    // Remembers whether the menu wants ads at all, so that the drawers can call RefreshAdSlots
    // without turning them on under a covering screen.
    adSlotsShown_ = shown;
    RefreshAdSlots();
}

void MainBoard::RefreshAdSlots() {
    SetShown(floatAds, adSlotsShown_);
    // The box slot also gives way to the drawers: with the settings open, floatAds stays and
    // boxAds goes.
    SetShown(boxAds, adSlotsShown_ && !isClickSetting && !isClickWallPaper);
}

// ---- playing -----------------------------------------------------------------------------------

void MainBoard::BtnPlay() {
    LevelModule* lv = Level();
    PlayLevel(lv ? static_cast<int>(lv->UnlockMaxLevel) : 1);
}

void MainBoard::PlayLevel(int level) {
    // Closed first, so the board and the level-start card open on their own page.
    CoreUI::CloseIfTop(gameObject());
    // The menu may already be closed by now, so a refused level has to lead back home or the
    // player would be left without a screen.
    if (!GameClient::LevelFlow::Play(level)) {
        Engine::Log::Error("[MainBoard] level {} cannot be played", level);
        CoreUI::OpenHome();
    }
}

void MainBoard::BtnOpenSelectLevel() {
    LevelModule* lv = Level();
    if (!lv) return;
    txtStars->SetText(fmt::format("{0}/{1}", lv->OwnStars(), lv->TotalStars()));
    // Put away without a slide, since its window is hidden two lines further on.
    ShutSettingsAtOnce();
    btnOthers->SetActive(false);
    settingWindow->SetActive(false);
    levelPanel->SetActive(true);
    mainPanel->SetActive(false);
    // List indices start at 0 and levels at 1, so index 0 shows level 1. The filler keeps the raw
    // module pointer, which must therefore outlive the list's use of it. A level without info
    // leaves the cell as it was.
    levelList.Show(lv->LevelCount(), [lv](LevelItem& cell, int index) {
        if (const GameClient::LevelInfo* info = lv->GetLevelInfo(index + 1)) cell.SetData(*info);
    });
    // Starts a little before the newest level: with 20 unlocked it jumps to 12, while with 5 the
    // result of -3 is raised to 1.
    levelList.JumpTo(std::max(1, static_cast<int>(lv->UnlockMaxLevel) - 8));
}

void MainBoard::BtnCloseSelectLevel() {
    // Reverses what BtnOpenSelectLevel switched. The settings drawer is not reopened, because it
    // was shut and not merely hidden.
    levelPanel->SetActive(false);
    mainPanel->SetActive(true);
    btnOthers->SetActive(true);
    settingWindow->SetActive(true);
}

// ---- side features -----------------------------------------------------------------------------

void MainBoard::BtnSignClick() {
    DailySignDialog::Show();
}
void MainBoard::BtnTurnClick() {
    LuckyTurnDialog::Show();
}
void MainBoard::OnMarketBtnClick() {
    ShopDialog::Show();
}
void MainBoard::BtnLimitGiftClick() {
    TimeLimitGiftDialog::Show();
}
void MainBoard::OnNewPlayRewardBtnClick() {
    NewPlayerRewardDialog::Show();
}
void MainBoard::BtnRedeemClick() {
    RedeemCodeDialog::Show();
}

void MainBoard::BtnAddDiamondClick() {
    GameModule* game = Game();
    // The same question that lights the red dot, asked anew at the tap because the dot may be
    // seconds old.
    if (game && game->IsCanWatchVideo())
        AddDiamondDialog::Show();
    else
        Tip("UI_MAINBOARD_BTNADDDIAMOND");
}

void MainBoard::BtnMoreGameClick() {
    if (Client* c = C(); c && c->Native) c->Native->MoreGame();
}

void MainBoard::BtnFeedbackClick() {
    // BtnOthers is a toggle, so it may only be called here when the drawer is open; otherwise it
    // would open it.
    if (isOthersOpen) BtnOthers();
    BRPassUI::ShowAbout();
}

// ---- drawers -----------------------------------------------------------------------------------

void MainBoard::BtnOthers() {
    // Running slides are stopped first, so a tap halfway turns the drawer round from where it
    // stands instead of leaving two tweens to pull at it.
    Engine::DOKill(settingDrawer.Get());
    Engine::DOKill(settingIcon.Get());
    if (!isOthersOpen) {
        // When opening, the box ad goes before the drawer moves, so the two do not overlap.
        isClickSetting = true;
        RefreshAdSlots();
        Engine::DOLocalMove(settingDrawer.Get(), {0, 0, 0}, kDrawerTime);
        Engine::DOLocalRotate(settingIcon.Get(), {0, 0, -90}, kDrawerTime);
    } else {
        // When closing, the flag falls now but the slots are refreshed only after the slide, so
        // the box ad returns once the drawer is out of the way.
        isClickSetting = false;
        Engine::DOLocalMove(settingDrawer.Get(), {0, drawerHeight_, 0}, kDrawerTime);
        Engine::DOLocalRotate(settingIcon.Get(), {0, 0, 0}, kDrawerTime).OnComplete([this] {
            RefreshAdSlots();
        });
    }
    // Flipped at the tap and not at the end of the slide: it tells where the drawer is heading,
    // which lets a quick second tap reverse it.
    isOthersOpen = !isOthersOpen;
}

void MainBoard::ShutSettingsAtOnce() {
    if (!isOthersOpen) return;
    Engine::DOKill(settingDrawer.Get());
    Engine::DOKill(settingIcon.Get());
    settingDrawer->SetLocalPosition({0, drawerHeight_, 0});
    settingIcon->SetLocalEulerAngles({0, 0, 0});
    isOthersOpen = isClickSetting = false;
    // No closing slide will run to refresh the slots afterwards, so it is done here.
    RefreshAdSlots();
}

void MainBoard::BtnWallPaper() {
    // Hidden on every tap and shown again only when the drawer has fully opened, so it cannot be
    // pressed during a slide.
    btnWallPaperBack->SetActive(false);
    Engine::DOKill(wallpaperDrawer.Get());
    if (!isWallpaperOpen) {
        isClickWallPaper = true;
        RefreshAdSlots();
        // The list is filled before the slide begins, so the drawer comes in with its cells
        // current.
        RefreshWallPaperPanel();
        Engine::DOLocalMoveX(wallpaperDrawer.Get(), wallpaperOpenPos->localPosition().x,
                             kDrawerTime)
            .OnComplete([this] { btnWallPaperBack->SetActive(true); });
    } else {
        isClickWallPaper = false;
        Engine::DOLocalMoveX(wallpaperDrawer.Get(), wallpaperClosePos->localPosition().x,
                             kDrawerTime)
            .OnComplete([this] { RefreshAdSlots(); });
    }
    isWallpaperOpen = !isWallpaperOpen;
}

void MainBoard::togOpenMusic(bool isOn) {
    // Both icon nodes are dereferenced, so the layout must supply them; Awake already calls this.
    SwitchSound(SoundChannel::Music, isOn, *goMusicOn, *goMusicOff);
}

void MainBoard::togOpenSound(bool isOn) {
    SwitchSound(SoundChannel::Effects, isOn, *goSoundOn, *goSoundOff);
}

// ---- wallpapers --------------------------------------------------------------------------------

void MainBoard::RefreshWallPaper() {
    GameClient::WallPaperModule* papers = Papers();
    const GameClient::WallPaperData* now = papers ? papers->GetNowUsePaper() : nullptr;
    // With no paper in use the present background stays as it is.
    if (now) Wallpaper::Get().Show(now->BigTexture);
}

void MainBoard::RefreshWallPaperPanel() {
    GameClient::WallPaperModule* papers = Papers();
    // Held in a member because the filler below reads it whenever the list draws a cell, long
    // after this call. The entries are borrowed pointers to the module's infos.
    papers_ = papers ? papers->GetWallPaperList() : std::vector<GameClient::WallPaperInfo*>{};
    wallpaperList.Show(static_cast<int>(papers_.size()), [this](PaperlItem& cell, int index) {
        // An index past the end hands the cell null, which makes it deaf to taps.
        cell.SetData(index < static_cast<int>(papers_.size()) ? papers_[size_t(index)] : nullptr);
    });
    if (GameModule* game = Game()) game->RefreshWallPaperlockList();
}

void MainBoard::RefreshWallPaperCells() {
    // Works on the papers_ gathered earlier; a changed set of papers needs RefreshWallPaperPanel,
    // which runs each time the drawer opens.
    wallpaperList.Refresh();
}

}  // namespace UI
