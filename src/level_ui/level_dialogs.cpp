/*
 * Runs the dialogs around a level attempt: store full, result, pause, the level-start card and the
 * prop offers. A static Show opens each dialog, its show handler calls ResetGuards() and fills the
 * widgets from the level, game and player modules, and its button handlers turn a press away while
 * Busy() or closed is set before they act. Dialogs pass control on by closing first and then
 * opening the next one or restarting the level. What must outlast a dialog lives in the modules,
 * such as IsGetCell, IsFreeContinue and IsLevelStart, so the order of setting a flag, closing and
 * starting an attempt matters. The LevelFlow functions at the end are the way in when an attempt
 * is won or the store fills up.
 */
#include "level_ui/level_dialogs.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "core/client.h"
#include "core/client_config.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "level/level_module.h"
#include "level_ui/game_board.h"
#include "level_ui/guide.h"
#include "level_ui/level_flow.h"
#include "level_ui/level_screen.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/native_module.h"
#include "services/stat_event.h"
#include "ui/audio_manager.h"
#include "ui/localized_dict.h"
#include "ui/screen_registry.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace UI {

using GameClient::Client;
using GameClient::GameModule;
using GameClient::ItemType;
using GameClient::LevelModule;
using GameClient::StatEvent;

namespace {

// Null while there is no Client, so callers test the result before using it. Game(), Player() and
// Config() follow the same rule.
LevelModule* Level() {
    Client* c = Client::Ins();
    return c ? c->Level : nullptr;
}
GameModule* Game() {
    Client* c = Client::Ins();
    return c ? c->Game : nullptr;
}
GameClient::PlayerModule* Player() {
    Client* c = Client::Ins();
    return c ? c->Player : nullptr;
}
const GameClient::ClientConfig* Config() {
    Client* c = Client::Ins();
    return c ? c->Config.get() : nullptr;
}
// Without a player the balance reads as 0, so a positive price counts as not affordable instead of
// crashing.
int Coins() {
    GameClient::PlayerModule* p = Player();
    return p ? p->Coin() : 0;
}
// Falls back to level 1, which keeps the titles and the modulo test in ShowStars() on a valid
// level number.
int CurrentLevel() {
    LevelModule* lv = Level();
    return lv ? static_cast<int>(lv->CurrentLevel) : 1;
}
void Tip(const std::string& key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}

// Opens a dialog over the top page together with the dimming backdrop.
void OpenOverlay(const char* path, const CoreUI::UIShowArgs& args = {}) {
    // Backdrop and dialog go to the menu in a single Overlay call, backdrop first, so that the
    // dialog lies above it. With no menu nothing opens.
    ModMenu* menu = ModMenu::Ins();
    if (!menu) return;
    menu->Overlay({"UI/Menu/AlphaBlock", path}, args);
}

// Leaves the level for the home screen: the main menu when it exists, else the first screen the
// launcher opens (the board on the highest level reached). `pages` are the open pages to close
// first (the dialog and the board).
void GoHome(int pages) {
    // Closed first: a dialog that held the level clock gives it back as it closes, and the
    // reset after it stops the clock for good.
    if (ModMenu* menu = ModMenu::Ins())
        for (int i = 0; i < pages; ++i) menu->Back(true);
    if (LevelModule* lv = Level()) lv->ResetLevel("MainBoard");
    // The level has been reset by now even if there is no menu; only the navigation is skipped in
    // that case.
    ModMenu* menu = ModMenu::Ins();
    if (!menu) return;
    if (CoreUI::ScreenRegistry::Has("UI/Menu/MainBoard"))
        menu->Cover({"UI/Menu/MainBoard"});
    else
        StartLevelScreen(0);
}

// The free-coins video of the pause and result dialogs, its stat events under `scene`;
// `watch` plays it through the dialog and runs the reward when it was watched to the end.
void OfferCoinVideo(const char* scene, const std::function<void(std::function<void()>)>& watch) {
    // A refused video ends here with a tip, before the click events fire, so those count only
    // videos that could be offered.
    GameModule* game = Game();
    if (!game || !game->IsCanWatchVideo()) {
        Tip("UI_MAINBOARD_BTNADDDIAMOND");
        return;
    }
    StatEvent::AdRewardAnyClick.Trigger("scenes", scene, "local", "ItemTipDialog");
    StatEvent::AdRewardGetCoinClick.Trigger("local", "ItemTipDialog");
    // scene is captured as a bare pointer and read after the video has ended, so callers must pass
    // a string that lives that long. The present ones pass literals.
    watch([scene] {
        CoinDiamond::GiveVideoCoins();
        StatEvent::AdRewardAnyFinish.Trigger("scenes", scene, "local", "ItemTipDialog");
        StatEvent::AdRewardGetCoinFinish.Trigger("local", "ItemTipDialog");
    });
}

// Rounded up, so a cooldown of 12.3 is shown as 13 and the text does not reach zero while a
// fraction of a second is left.
std::string ColdTimeText() {
    GameModule* g = Game();
    return g ? GameClient::SUtility::Kit_NumToTime(std::ceil(static_cast<float>(g->AdsColdTime)))
             : std::string();
}

// One row for each prop on sale: its type, its sprite in the Icon atlas, the text key of its name
// and the name used in the video stat events. A type with no row here makes FindPropSale() return
// null.
constexpr PropSale kPropSales[] = {
    {ItemType::PropRevoke, "Icon_BtnAdorn11", "UI_BUYPROPDIALOG_ONUISHOWARGS", "PropRevoke"},
    {ItemType::PropMagic, "Icon_BtnAdorn13", "UI_BUYPROPDIALOG_ONUISHOWARGS_1", "PropMagic"},
    {ItemType::PropShuffling, "Icon_BtnAdorn5", "UI_BUYPROPDIALOG_ONUISHOWARGS_2", "PropShuffling"},
};

// A type other than magic or shuffling counts as the back rune, so a new prop needs its own case
// or its sales are reported under that event.
const StatEvent& BuyEvent(ItemType type) {
    switch (type) {
        case ItemType::PropMagic:
            return StatEvent::BuySeekRune;
        case ItemType::PropShuffling:
            return StatEvent::BuyTransformRune;
        default:
            return StatEvent::BuyBackRune;
    }
}

// A null sale leaves name and picture as they were, so callers may pass the result of
// FindPropSale() untested.
void ShowProp(const PropSale* sale, Engine::Text* name, Engine::Image* picture) {
    if (!sale) return;
    if (name) name->SetText(LocalizedUtil::T(sale->nameKey));
    if (picture) {
        // The native size is taken only once a sprite has really loaded. The scale of 2 then shows
        // it at double that size, whatever the sprite measures.
        picture->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", sale->picture));
        if (picture->sprite()) picture->SetNativeSize();
        picture->gameObject()->SetLocalScale({2, 2, 1});
    }
}

}  // namespace

// The result points into the constant table, so it stays valid for the whole run and must not be
// freed. ItemType::Grid, for one, has no row and gives null.
const PropSale* FindPropSale(ItemType type) {
    for (const PropSale& s : kPropSales)
        if (s.type == type) return &s;
    return nullptr;
}

// ---- shared dialog parts ---------------------------------------------------------------------

void RunVideo(Engine::Component* owner, std::function<void(bool watched)> done) {
    // The video ends long after this call returns, so the owner is kept as a Ref and tested again
    // at that point. If it is gone, done is dropped, which is what lets callers capture a bare
    // this. Both outcomes reach done, true or false.
    GameClient::AdsUtility::Ads_ShowVideoThen(
        [self = Engine::Ref<Engine::Component>(owner), done = std::move(done)](bool ok) {
            if (self && done) done(ok);
        });
}

// Draws one wallpaper the player does not own and keeps its id in trySkinRandomNum, where the
// BtnTrySkin handlers pick it up. The lock list is refreshed first so that a wallpaper gained
// since the last draw is not offered.
void TrySkinOffer::Pick() {
    GameModule* game = Game();
    Client* c = Client::Ins();
    if (game) game->RefreshWallPaperlockList();
    // Stands in for the list when there is no game module, so the reference below has something to
    // bind to and the draw is skipped as for an empty list.
    const std::vector<int> none;
    const std::vector<int>& list = game ? game->listwallpaperdonthaveInfos : none;
    const GameClient::WallPaperInfo* info = nullptr;
    if (!list.empty() && c && c->WallPaper) {
        // This relies on the upper bound being exclusive: with three entries Range(0, 3) has to
        // give 0, 1 or 2.
        trySkinRandomNum =
            list[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(list.size())))];
        info = c->WallPaper->GetWallPaperInfoByID(trySkinRandomNum);
    }
    const std::string* sprite = info ? GameClient::WallPaperModule::GetTryWallPaper(info) : nullptr;
    // The offer depends on info, not on the list: if the drawn id has no wallpaper info, picture
    // and button are hidden as well and the all-unlocked notice takes their place.
    // trySkinRandomNum may then hold an old id, but the button that uses it is hidden.
    if (trySkinIMG) {
        trySkinIMG->gameObject()->SetActive(info != nullptr);
        if (sprite) trySkinIMG->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", *sprite));
    }
    if (btnTrySkin) btnTrySkin->SetActive(info != nullptr);
    if (allWallpaperUnlock) allWallpaperUnlock->SetActive(info == nullptr);
}

// ---- store-full dialog ----------------------------------------------------------------------

void GameFailedProDialog::Show() {
    CoreUI::Show(kKey);
}

void GameFailedProDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    ResetGuards();
    LevelModule* lv = Level();
    if (lv)
        StatEvent::LevelFailed.Trigger("level", static_cast<int>(lv->CurrentLevel), "time",
                                       static_cast<float>(lv->LeftOverTime));
    // The flag keeps a second show without a close in between from registering the listener twice.
    // OnUIClose() clears it.
    if (!listening_) {
        GameModule::EventOnRefreshCoinDiamond.Register(
            GameClient::Listener::Of(this, &GameFailedProDialog::EvtCoins));
        listening_ = true;
    }
    RefreshCoins();
    if (txtProgress) txtProgress->SetText(LocalizedUtil::T("UI_PROGRESS_FAILED"));
    const double progress = lv ? lv->LevelProgress() : 0.0;
    // A share as the language writes it: "46%".
    if (txtProgressNum) txtProgressNum->SetText(LocalizedUtil::Format("{0:P0}", {progress}));
    // Set without notifying, so filling in the value does not run the slider's change handler as
    // if the player had moved it.
    if (sliProgress) sliProgress->SetValueWithoutNotify(static_cast<float>(progress));
    const GameClient::ClientConfig* config = Config();
    // The fallback of 100 must stay equal to the one in BtnExtraForCoin(), or the price shown
    // would differ from the price taken.
    if (costMoney) costMoney->SetText(std::to_string(config ? config->extra_chance_coin : 100));
    // One of two buttons shows, never both. A free continue gives extraOnlyBtn with the free label
    // and no video icon; with a video ready the same button carries icon and video label; with
    // neither, extraBtnForCoin asks for coins.
    const bool free = lv && lv->IsFreeContinue;
    const bool video = GameClient::AdsUtility::IsAdsReady();
    if (extraOnlyBtn) extraOnlyBtn->SetActive(free || video);
    if (extraBtnForCoin) extraBtnForCoin->SetActive(!free && !video);
    if (extraandItem) extraandItem->SetActive(false);
    if (AdsIcon) AdsIcon->SetActive(!free);
    if (freeLabel) freeLabel->SetActive(free);
    if (videoLabel) videoLabel->SetActive(!free);
}

void GameFailedProDialog::OnUIClose() {
    if (listening_) {
        // Removed with the same object and method it was registered with, as that pair is what
        // identifies the listener.
        GameModule::EventOnRefreshCoinDiamond.Remove(
            GameClient::Listener::Of(this, &GameFailedProDialog::EvtCoins));
        listening_ = false;
    }
}

void GameFailedProDialog::RefreshCoins() {
    if (coinCount) coinCount->SetText(std::to_string(Coins()));
}

void GameFailedProDialog::BackKey() {
    // Marked closed by hand instead of through CloseOnce(), because GoHome() closes the pages
    // itself: this dialog and the board beneath it.
    closed = true;
    GoHome(2);
}

// The step shared by the free, video and coin continues. It only resumes the level; the caller
// closes the dialog and settles the payment.
void GameFailedProDialog::Revoke() {
    LevelModule* lv = Level();
    if (!lv) return;
    lv->Flow().Continue();
}

void GameFailedProDialog::FreeContinue() {
    Revoke();
    // Spent only after the continue has run, so Continue() still sees the flag set. Unless it is
    // granted again, the next full store asks for a video or coins.
    if (LevelModule* lv = Level()) lv->IsFreeContinue = false;
    CloseOnce();
}

void GameFailedProDialog::BtnExtra() {
    if (Busy()) return;
    LevelModule* lv = Level();
    // Tested again at the press, so a free continue is used up before a video is played.
    // BtnExtraForCoin() does the same before it takes coins.
    if (lv && lv->IsFreeContinue) {
        FreeContinue();
        return;
    }
    StatEvent::AdRewardAnyClick.Trigger("scene", "WatchAds", "local", "GameFailedProDialog");
    StatEvent::AdRewardRevivalClick.Trigger("local", "GameFailedProDialog");
    WatchVideo([this] {
        StatEvent::AdRewardAnyFinish.Trigger("scene", "WatchAds", "local", "GameFailedProDialog");
        StatEvent::AdRewardRevivalFinish.Trigger("local", "GameFailedProDialog");
        // Looked up afresh, because the level module may have changed or gone while the video was
        // playing.
        LevelModule* level = Level();
        if (level && level->isAllBlocksFlyEnd()) {
            Revoke();
            CloseOnce();
        }
    });
}

void GameFailedProDialog::BtnExtraForCoin() {
    if (Busy()) return;
    LevelModule* lv = Level();
    if (lv && lv->IsFreeContinue) {
        FreeContinue();
        return;
    }
    const GameClient::ClientConfig* config = Config();
    const int price = config ? config->extra_chance_coin : 100;
    if (Coins() < price) {
        Tip("UI_COIN_NOT_ENOUGH");
        // The full shop is chosen only if purchases are supported and its screen is registered;
        // otherwise the video dialog is tried. If that is not registered either, the tip is all
        // the player gets.
        const char* shop =
            config && config->SupportIAP ? "UI/Menu/ShopDialog" : "UI/Menu/AddDiamondDialog";
        // The shop is still to come: until then the coins come from the video dialog.
        if (!CoreUI::ScreenRegistry::Has(shop)) shop = "UI/Menu/AddDiamondDialog";
        if (CoreUI::ScreenRegistry::Has(shop)) OpenOverlay(shop);
        return;
    }
    GameClient::PlayerModule* p = Player();
    // The coins are taken before the level resumes. If UseCoin() refuses, nothing continues and
    // the dialog stays open for another choice.
    if (!p || !p->UseCoin(price)) return;
    Revoke();
    CloseOnce();
}

void GameFailedProDialog::BtnRePlay() {
    if (Busy()) return;
    // Cleared so that the new attempt does not inherit the extra cell. The start card sets it
    // again if the player takes one.
    if (GameModule* g = Game()) g->IsGetCell = false;
    // This dialog closes before anything else opens. When the card is shown, the replay waits for
    // its StartAttempt(), so RePlayLevel() is called here only if the card is not wanted.
    CloseOnce();
    if (CellAddDialog::IsWanted())
        CellAddDialog::Show(false, true);
    else if (LevelModule* lv = Level())
        lv->RePlayLevel();
}

void GameFailedProDialog::BtnClose() {
    if (Busy()) return;
    // Declining to continue leads on to the result dialog in its lost form.
    CloseOnce();
    GameWinDialog::Show(false);
}

// ---- result dialog ----------------------------------------------------------------------------

void GameWinDialog::Show(bool win) {
    // isWin is shared by the class, not passed as a show argument, so it must be set before the
    // dialog opens: OnUIShow() reads it to choose the win or the loss layout.
    isWin = win;
    CoreUI::Show(kKey);
}

void GameWinDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    ResetGuards();
    LevelModule* lv = Level();
    if (lv)
        StatEvent::LevelSuccess.Trigger("level", static_cast<int>(lv->CurrentLevel), "time",
                                        static_cast<float>(lv->LeftOverTime));
    GameModule* game = Game();
    if (GameBoard* board = GameBoard::Ins(); board && game)
        board->ChangeWallPaperInGame(game->CurrentPaperIndex, true);
    Pick();
    if (txtLevel) txtLevel->SetText(LocalizedUtil::T("UI_GAMEWINDIALOG_ONUISHOW", CurrentLevel()));
    if (goFailed) goFailed->SetActive(!isWin);
    if (goNextLevel) goNextLevel->SetActive(isWin);
    if (goWin) goWin->SetActive(isWin);
    if (goAllStars) goAllStars->SetActive(isWin);
    // The lucky wheel comes with its own dialog; until then its button stays hidden.
    if (btnDailyDraw)
        btnDailyDraw->SetActive(CoreUI::ScreenRegistry::Has("UI/Menu/LuckyTurnDialog"));
    // All stars start hidden and ShowStars() brings back the earned ones. After a loss it does not
    // run, so they stay hidden and shownStars stays 0.
    for (GORef& star : goStars)
        if (star) star->SetActive(false);
    shownStars = 0;
    if (isWin) StartCoroutine(ShowStars());
}

// Brings in the stars one after the other, then may ask for a store review. With two stars earned,
// the first appears at once and the second after 0.5 s, with shownStars going to 1 and then 2. A
// star not earned stays hidden but still takes its half second.
Engine::Routine GameWinDialog::ShowStars() {
    LevelModule* lv = Level();
    const int n = lv ? lv->GetStars() : 0;
    for (int i = 0; i < static_cast<int>(goStars.size()); ++i) {
        Engine::GameObject* star = goStars[static_cast<size_t>(i)].Get();
        if (star) {
            // Starts at double size and shrinks to normal in the same half second as the wait
            // below, so one star has landed before the next begins.
            star->SetLocalScale({2, 2, 1});
            star->SetActive(i < n);
            Engine::DOScale(star, 1.0f, 0.5f);
            if (i < n) shownStars = i + 1;
        }
        co_await Engine::WaitForSeconds(0.5f);
    }
    co_await Engine::WaitForSeconds(0.1f);
    GameModule* game = Game();
    const GameClient::ClientConfig* config = Config();
    if (!game || !config) co_return;
    const int rate = config->rate_open;
    // The test for a zero rate must come before the modulo, which would otherwise divide by zero.
    // With rate_open at 5 the request can come on levels 5, 10, 15 and so on, and only while
    // neither flag says it has been made.
    if (!game->IsAlreadyPraise && game->IsFirstPraise && rate != 0 && CurrentLevel() % rate == 0 &&
        config->SupportReview) {
        game->IsFirstPraise = false;
        if (Client* c = Client::Ins(); c && c->Native) c->Native->Review();
        // Set before SaveData(), so the state being saved already counts the request as made.
        game->IsAlreadyPraise = true;
        if (Client::IsInited()) Client::Ins()->SaveData();
    }
}

void GameWinDialog::Update() {
    if (ColdTime) ColdTime->SetText(ColdTimeText());
}

void GameWinDialog::BtnNextLevel() {
    if (Busy()) return;
    LevelModule* lv = Level();
    GameModule* game = Game();
    CloseOnce();
    if (!lv) return;
    if (game) game->IsGetCell = false;
    // Worked out before ResetLevel(), while the module still describes the level just finished.
    const int next = lv->NextLevelIndex();
    // Fired after IsGetCell has been cleared, so listeners that read the flag see the new attempt
    // without its cell.
    GameModule::EventOnRefreshCellState.Trigger();
    lv->ResetLevel("NextLevel");
    lv->InitLevel(next);
    GameBoard* board = GameBoard::Ins();
    // Only empties the board. It is filled by InitData(), either below or, when the card is shown,
    // by the card's StartAttempt() once the player has answered.
    if (board) board->ResetData();
    if (CellAddDialog::IsWanted())
        CellAddDialog::Show(false, false);
    else if (board)
        board->InitData();
}

void GameWinDialog::BtnRePlay() {
    if (Busy()) return;
    if (GameModule* g = Game()) g->IsGetCell = false;
    CloseOnce();
    if (LevelModule* lv = Level()) lv->RePlayLevel();
}

void GameWinDialog::BtnToMainBoard() {
    if (Busy()) return;
    closed = true;
    GoHome(2);
}

void GameWinDialog::BtnTrySkin() {
    if (Busy()) return;
    // Copied now, because Pick() overwrites trySkinRandomNum and the wallpaper given must be the
    // one that was on offer at the press.
    const int id = trySkinRandomNum;
    StatEvent::AdRewardAnyClick.Trigger("scene", "TrySkin", "local", "GameWinDialog");
    StatEvent::AdRewardTrySkinClick.Trigger("tryid", id, "local", "GameWinDialog");
    WatchVideo([this, id] {
        StatEvent::AdRewardAnyFinish.Trigger("scene", "TrySkin", "local", "GameWinDialog");
        StatEvent::AdRewardTrySkinFinish.Trigger("tryid", id, "local", "GameWinDialog");
        // The id is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures live in this temporary lambda, which is gone before
        // the wait ends.
        StartCoroutine([](int tryId) -> Engine::Routine {
            co_await Engine::WaitForSecondsRealtime(0.3f);
            StatEvent::AdRewardAnyFinish.Trigger("scene", "TrySkin", "local", "GameWinDialog");
            Tip("UI_GET_ITEM_SUCCESS");
            if (GameBoard* board = GameBoard::Ins()) board->ChangeWallPaperInGame(tryId, false);
        }(id));
    });
}

void GameWinDialog::BtnADs() {
    if (Busy()) return;
    OfferCoinVideo("addDiamond", [this](std::function<void()> reward) { WatchVideo(reward); });
}

void GameWinDialog::DailyDraw() {
    if (Busy()) return;
    if (CoreUI::ScreenRegistry::Has("UI/Menu/LuckyTurnDialog"))
        OpenOverlay("UI/Menu/LuckyTurnDialog");
}

// ---- pause dialog
// ---------------------------------------------------------------------------------

void GamePauseDialog::Show() {
    CoreUI::Show(kKey);
}

void GamePauseDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    ResetGuards();
    AudioManager* audio = AudioManager::Ins();
    // On simply means a volume above zero; the toggles keep no setting of their own.
    const bool music = audio && audio->MusicPlayer && audio->MusicPlayer->Vol() > 0;
    const bool sound = audio && audio->SfxPlayer && audio->SfxPlayer->Vol() > 0;
    // Set without notifying, then both handlers are called directly below. They match the icons to
    // the state and leave the volume alone, since it already agrees.
    if (togMusic) togMusic->SetIsOnWithoutNotify(music);
    if (togSound) togSound->SetIsOnWithoutNotify(sound);
    togOpenMusic(music);
    togOpenSound(sound);
    if (LevelText)
        LevelText->SetText(LocalizedUtil::T("UI_GAMEWINDIALOG_ONUISHOW", CurrentLevel()));
    Pick();
    if (GameBoard* board = GameBoard::Ins()) {
        // Both flags are turned back in OnUIClose(), so each way of closing has to pass through it
        // or the board stays unpausable and covered.
        board->isCanPause = false;
        board->isCover = true;
    }
}

void GamePauseDialog::OnUIClose() {
    if (GameBoard* board = GameBoard::Ins()) {
        board->isCanPause = true;
        board->isCover = false;
    }
}

void GamePauseDialog::Update() {
    if (ColdTime) ColdTime->SetText(ColdTimeText());
}

void GamePauseDialog::togOpenMusic(bool isOn) {
    AudioManager* audio = AudioManager::Ins();
    // The volume is written only if on and off really change. A volume of 0.4 stays 0.4 when the
    // toggle is confirmed as on; switching off and on again brings it to 1.0.
    if (audio && audio->MusicPlayer && (audio->MusicPlayer->Vol() > 0) != isOn)
        audio->MusicPlayer->SetVol(isOn ? 1.0f : 0.0f);
    if (goMusicOn) goMusicOn->SetActive(isOn);
    if (goMusicOff) goMusicOff->SetActive(!isOn);
}

void GamePauseDialog::togOpenSound(bool isOn) {
    AudioManager* audio = AudioManager::Ins();
    if (audio && audio->SfxPlayer && (audio->SfxPlayer->Vol() > 0) != isOn)
        audio->SfxPlayer->SetVol(isOn ? 1.0f : 0.0f);
    if (goSoundOn) goSoundOn->SetActive(isOn);
    if (goSoundOff) goSoundOff->SetActive(!isOn);
}

void GamePauseDialog::BtnContinue() {
    if (Busy()) return;
    CloseOnce();
}

void GamePauseDialog::BtnRePlay() {
    if (Busy()) return;
    CloseOnce();
    if (CellAddDialog::IsWanted())
        CellAddDialog::Show(false, true);
    else if (LevelModule* lv = Level())
        lv->RePlayLevel();
}

void GamePauseDialog::BtnToMainBoard() {
    if (Busy()) return;
    if (GameModule* g = Game()) g->IsGetCell = false;
    closed = true;
    GoHome(2);
}

void GamePauseDialog::BtnTrySkin() {
    if (Busy()) return;
    const int id = trySkinRandomNum;
    StatEvent::AdRewardAnyClick.Trigger("scenes", "TrySkin", "local", "GamePauseDialog");
    StatEvent::AdRewardTrySkinClick.Trigger("tryid", id, "local", "GamePauseDialog");
    WatchVideo([this, id] {
        StatEvent::AdRewardAnyFinish.Trigger("scenes", "TrySkin", "local", "GamePauseDialog");
        StatEvent::AdRewardTrySkinFinish.Trigger("tryid", id, "local", "GamePauseDialog");
        // Closed at once so nothing else can be pressed; the wallpaper follows a moment later.
        CloseOnce();
        // Run on Utility, because this dialog has just been closed and should not have to carry
        // the wait. The id goes in as a parameter so that it outlives the lambda.
        if (auto* u = GameClient::Utility::Ins())
            u->StartCoroutine([](int tryId) -> Engine::Routine {
                co_await Engine::WaitForSecondsRealtime(0.1f);
                StatEvent::AdRewardAnyFinish.Trigger("scene", "TrySkin", "local",
                                                     "GamePauseDialog");
                Tip("UI_GET_ITEM_SUCCESS");
                if (GameBoard* board = GameBoard::Ins()) board->ChangeWallPaperInGame(tryId, false);
            }(id));
    });
}

void GamePauseDialog::BtnADs() {
    if (Busy()) return;
    StatEvent::AdRewardGetCoinClick.Trigger("local", "GamePauseDialog");
    OfferCoinVideo("GetCoin", [this](std::function<void()> reward) { WatchVideo(reward); });
}

void GamePauseDialog::BtnRule() {
    if (Busy()) return;
    GuideDialog::Show(GuideType::FirstLevel, true);
}

// ---- level-start card
// -------------------------------------------------------------------------------

bool CellAddDialog::IsWanted() {
    // The card is worth showing only if there is a free cell to use and UnlockMaxLevel has reached
    // 4. Callers that get false start the attempt themselves.
    GameModule* g = Game();
    LevelModule* lv = Level();
    return g && lv && g->FreeCellNums() > 0 && lv->UnlockMaxLevel >= 4;
}

// isReStart decides first: true replays the loaded level. Otherwise isShow says whether the board
// still has to be opened or is already there and only needs filling.
void CellAddDialog::Show(bool isShow, bool isReStart) {
    CoreUI::Show(kKey, isShow, isReStart);
}

void CellAddDialog::OnUIShowArgs(bool show, bool reStart) {
    ResetGuards();
    isShow = show;
    isRestart = reStart;
    // Starting halfway makes the first hold come after half a second of running clock; if the
    // clock is set going again, the next one takes a full second.
    time = 0.5f;
    if (title)
        title->SetText(LocalizedUtil::T("UI_CELLADDDIALOG_CONTENT_BG_TITLE", CurrentLevel()));
    if (btnPlay) btnPlay->SetLocalScale({1, 1, 1});
}

void CellAddDialog::Update() {
    // The fly-in behind the card sets the level clock going; the card holds it again.
    if (LevelModule* lv = Level(); lv && lv->IsLevelStart) {
        // Time adds up only while the level clock runs, so a clock already held costs nothing and
        // the count starts when the fly-in releases it.
        time += Engine::Time::deltaTime();
        if (time >= 1.0f) {
            lv->IsLevelStart = false;
            time = 0;
        }
    }
}

void CellAddDialog::OnUIClose() {
    // Gives the clock back whichever way the card is closed, undoing the hold in Update().
    if (LevelModule* lv = Level()) lv->IsLevelStart = true;
}

void CellAddDialog::BackKey() {
    closed = true;
    // The card can be open before there is a board; then it is the only page to close.
    GoHome(GameBoard::Ins() ? 2 : 1);
}

// Carries out what Show() was asked for. Show(false, true) from a replay button ends in
// RePlayLevel(), Show(false, false) from BtnNextLevel() fills the board already open, and isShow
// opens the board first.
void CellAddDialog::StartAttempt() {
    if (isRestart) {
        if (LevelModule* lv = Level()) lv->RePlayLevel();
        return;
    }
    if (isShow)
        GameBoard::Show();
    else if (GameBoard* board = GameBoard::Ins())
        board->InitData();
}

void CellAddDialog::OnPlayClick() {
    if (closed) return;
    CloseOnce();
    GameModule* game = Game();
    const bool cell = game && game->FreeCellNums() > 0;
    // The order differs from a fresh start below. Here the level is replayed first and the cell
    // flag set afterwards, so it holds whatever the replay left in it, and the listeners are told
    // 0.3 s later.
    if (isRestart) {
        StartAttempt();
        if (cell) {
            game->IsGetCell = true;
            // The wait runs on Utility, since the card is closed by now.
            if (auto* u = GameClient::Utility::Ins())
                u->StartCoroutine([]() -> Engine::Routine {
                    co_await Engine::WaitForSecondsRealtime(0.3f);
                    GameModule::EventOnRefreshCellState.Trigger();
                }());
        }
        return;
    }
    // On a fresh start the flag and its event come before StartAttempt(), so the board is built
    // with the cell already granted.
    if (cell) {
        game->IsGetCell = true;
        GameModule::EventOnRefreshCellState.Trigger();
    }
    StartAttempt();
}

void CellAddDialog::OnCloseClick() {
    if (closed) return;
    // Closing the card does not cancel the attempt; it starts in the same way, only without the
    // extra cell.
    if (GameModule* g = Game()) g->IsGetCell = false;
    CloseOnce();
    StartAttempt();
}

// ---- prop purchase
// ----------------------------------------------------------------------------------

void BuyPropDialog::Show(ItemType type) {
    CoreUI::Show(kKey, type);
}

void BuyPropDialog::OnUIShowArgs(ItemType t) {
    ResetGuards();
    if (!listening_) {
        GameModule::EventOnRefreshCoinDiamond.Register(
            GameClient::Listener::Of(this, &BuyPropDialog::EvtCoins));
        listening_ = true;
    }
    // Type and count must be set before RefreshInfo(), which works out the cost from the count.
    type = t;
    num = 1;
    cost = 0;
    RefreshInfo();
    ShowProp(FindPropSale(t), txtName.Get(), imgProp.Get());
}

void BuyPropDialog::OnUIClose() {
    if (listening_) {
        GameModule::EventOnRefreshCoinDiamond.Remove(
            GameClient::Listener::Of(this, &BuyPropDialog::EvtCoins));
        listening_ = false;
    }
}

void BuyPropDialog::RefreshInfo() {
    // The cost is derived here and nowhere else, so each change of num has to be followed by this
    // call. A count of 3 costs three times PROP_COST.
    cost = num * GameModule::PROP_COST;
    if (txtNum) txtNum->SetText(std::to_string(num));
    const int coins = Coins();
    const bool enough = coins >= cost;
    if (txtCost) {
        txtCost->SetText(enough ? fmt::format(":{0}/<Color=green>{1}</Color>", cost, coins)
                                : fmt::format(":{0}/<Color=red>{1}</Color>", cost, coins));
        // As wide as its text, so the row's layout keeps the coin beside it, both centred.
        Engine::RectTransform::Of(txtCost->gameObject())
            ->SetSizeWithCurrentAnchors(0, txtCost->preferredSize().x);
    }
    // Grey until the coins cover the price; pressing it then explains why.
    if (btnOK)
        if (Engine::Graphic* g = btnOK->targetGraphic())
            g->SetColor(enough ? Engine::Color::White() : Engine::Color::Hex(0xA0A0A0));
}

void BuyPropDialog::BtnAdd() {
    if (closed) return;
    // The count may go beyond what the coins cover; the balance then turns red and BtnOk() refuses
    // the purchase.
    ++num;
    RefreshInfo();
}

void BuyPropDialog::BtnMinus() {
    // One is the least that can be bought, which also keeps the cost from falling to zero or
    // below.
    if (closed || num <= 1) return;
    --num;
    RefreshInfo();
}

void BuyPropDialog::BtnOk() {
    if (Busy()) return;
    // Brings cost and colours up to date first, so the check below compares the current balance
    // with the price now shown.
    RefreshInfo();
    if (Coins() < cost) {
        Tip("UI_COIN_NOT_ENOUGH");
        return;
    }
    GameClient::PlayerModule* p = Player();
    // A refused purchase ends here with no stat event or success tip, and the dialog stays open.
    if (!p || !p->BuyProp(type, num, true)) return;
    BuyEvent(type).Trigger("level", CurrentLevel());
    Tip("UI_BUYPROPDIALOG_BTNOK");
    CloseOnce();
}

void BuyPropDialog::BtnCancel() {
    if (Busy()) return;
    CloseOnce();
}

void BuyPropDialog::ADs() {
    if (Busy()) return;
    const PropSale* sale = FindPropSale(type);
    const std::string name = sale ? sale->videoName : "";
    StatEvent::AdRewardAnyClick.Trigger("scene", "GetPron", "local", "BuyPronDialog");
    StatEvent::AdRewardGetRuneClick.Trigger("Runename", name);
    // The type is copied so that the reward is the prop the video was started for, even if the
    // dialog is shown for another one meanwhile.
    const ItemType t = type;
    WatchVideo([this, t, name] {
        // The video gives a single prop whatever count is chosen in the dialog, and passes false
        // where the coin purchase passes true.
        if (GameClient::PlayerModule* p = Player()) p->BuyProp(t, 1, false);
        StatEvent::AdRewardAnyFinish.Trigger("scene", "GetPron", "local", "BuyPronDialog");
        StatEvent::AdRewardGetRuneFinish.Trigger("Runename", name);
        Tip("UI_GET_ITEM_SUCCESS");
        CloseOnce();
    });
}

void ItemTipDialog::Show(int type) {
    CoreUI::Show(kKey, type);
}

void ItemTipDialog::OnUIShowArgs(int t) {
    ResetGuards();
    type = static_cast<ItemType>(t);
    // Grid has no row in the sale table and is accepted here with its name and picture left
    // untouched. Another type without a row is logged as an error, but the dialog stays open.
    const PropSale* sale = FindPropSale(type);
    if (sale)
        ShowProp(sale, txtname.Get(), imgProp.Get());
    else if (type != ItemType::Grid)
        Engine::Log::Error("传入错误参数");
}

void ItemTipDialog::ADs() {
    if (Busy()) return;
    const PropSale* sale = FindPropSale(type);
    const std::string name = sale ? sale->videoName : "";
    StatEvent::AdRewardAnyClick.Trigger("scene", "GetPron", "local", "BuyPronDialog");
    StatEvent::AdRewardGetRuneClick.Trigger("Runename", name);
    const ItemType t = type;
    WatchVideo([this, t, name] {
        if (GameClient::PlayerModule* p = Player()) p->BuyProp(t, 1, false);
        // Triggered after BuyProp(), so counters that refresh on it read the new number.
        GameModule::EventOnRefreshPropNum.Trigger();
        StatEvent::AdRewardAnyFinish.Trigger("scene", "GetPron", "local", "BuyPronDialog");
        StatEvent::AdRewardGetRuneFinish.Trigger("Runename", name);
        Tip("UI_GET_ITEM_SUCCESS");
        CloseOnce();
    });
}

void ItemTipDialog::OnExitBtnClick() {
    if (Busy()) return;
    CloseOnce();
}

// ---- where an attempt goes
// -----------------------------------------------------------------------

namespace LevelFlow {

// Callers report how an attempt ended through this namespace and need not know which dialog
// answers it.
void ShowWin() {
    GameWinDialog::Show(true);
}

void ShowStoreFull() {
    GameFailedProDialog::Show();
}

}  // namespace LevelFlow

}  // namespace UI
