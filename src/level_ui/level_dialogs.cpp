/*
 * Runs the dialogs that interrupt or end a level: the offer to continue, the result, the pause
 * menu, the start card, and the two prop dialogs. Each one fills its widgets from the level and
 * player modules when it opens, and its buttons hand the real work to Flow or the player module,
 * closing only when that reports success. Coin displays listen for the currency refresh event, so
 * they follow purchases made while the dialog is up. RegisterLevelDialogs ties the screens to
 * their keys and gives the contact sheet a sample of each.
 */
#include "level_ui/level_dialogs.h"

#include <fmt/format.h>

#include "core/client.h"
#include "core/client_config.h"
#include "engine/button.h"
#include "engine/log.h"
#include "engine/rect_transform.h"
#include "engine/routine.h"
#include "engine/tween.h"
#include "level/level_flow.h"
#include "level/level_module.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/game_board.h"
#include "level_ui/gift_dialogs.h"
#include "level_ui/guide.h"
#include "level_ui/level_samples.h"
#include "level_ui/screens_to_come.h"
#include "level_ui/shop_dialog.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/ads_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::Client;
using GameClient::ItemType;
using GameClient::LevelModule;
using GameClient::StatEvent;

namespace {

// Neither the client nor its level module is tested for null, so this may be called only while
// both exist. Coins() and ContinuePrice() do test, and fall back to 0 and 100.
LevelModule& Level() {
    return *Client::Ins()->Level;
}
int Coins() {
    Client* c = Client::Ins();
    return c && c->Player ? c->Player->Coin() : 0;
}
int CurrentLevel() {
    return static_cast<int>(Level().CurrentLevel);
}
// The price on the label and the price checked in BtnExtraForCoin both come from here, so they
// agree even when the config is absent.
int ContinuePrice() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config->extra_chance_coin : 100;
}
void Tip(const char* key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}

}  // namespace

// ---- store-full dialog -------------------------------------------------------------------------

void GameFailedProDialog::Bind(CoreUI::Bindings<GameFailedProDialog>& b) {
    using D = GameFailedProDialog;
    b.Field("txtProgress", &D::txtProgress)
        .Field("txtProgressNum", &D::txtProgressNum)
        .Field("sliProgress", &D::sliProgress)
        .Field("costMoney", &D::costMoney)
        .Field("coinCount", &D::coinCount)
        .Field("extraOnlyBtn", &D::extraOnlyBtn)
        .Field("extraBtnForCoin", &D::extraBtnForCoin)
        .Field("extraandItem", &D::extraandItem)
        .Field("AdsIcon", &D::AdsIcon)
        .Field("freeLabel", &D::freeLabel)
        .Field("videoLabel", &D::videoLabel);
    b.On("BtnExtra", &D::BtnExtra)
        .On("BtnExtraForCoin", &D::BtnExtraForCoin)
        .On("BtnRePlay", &D::BtnRePlay)
        .On("BtnClose", &D::BtnClose);
}

void GameFailedProDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    LevelModule& lv = Level();
    StatEvent::LevelFailed.Trigger("level", CurrentLevel(), "time",
                                   static_cast<float>(lv.LeftOverTime));
    auto coins = [this] { coinCount->SetText(std::to_string(Coins())); };
    // The listener covers later changes only, so the same lambda is called once by hand to fill
    // the first value.
    Listen(GameClient::GameModule::EventOnRefreshCoinDiamond, coins);
    coins();
    txtProgress->SetText(LocalizedUtil::T("UI_PROGRESS_FAILED"));
    const double progress = lv.LevelProgress();
    // A share as the language writes it: "46%".
    txtProgressNum->SetText(LocalizedUtil::Format("{0:P0}", {progress}));
    // Set quietly, so filling the bar does not count as the player moving the slider.
    sliProgress->SetValueWithoutNotify(static_cast<float>(progress));
    costMoney->SetText(std::to_string(ContinuePrice()));
    const bool free = lv.IsFreeContinue;
    const bool video = GameClient::AdsUtility::IsAdsReady();
    // Exactly one of the two continue buttons is shown. A free continue or a ready video gives the
    // extra button, labelled free or video to match; with neither, the coin button takes its
    // place.
    extraOnlyBtn->SetActive(free || video);
    extraBtnForCoin->SetActive(!free && !video);
    extraandItem->SetActive(false);
    AdsIcon->SetActive(!free);
    freeLabel->SetActive(free);
    videoLabel->SetActive(!free);
}

void GameFailedProDialog::BtnExtra() {
    // The free continue is tried first whatever the button's label says. When Flow grants it, no
    // video is started and no advert event is sent.
    if (Flow::Continue(Flow::ContinueBy::Free)) {
        Close();
        return;
    }
    StatEvent::AdRewardAnyClick.Trigger("scene", "WatchAds", "local", "GameFailedProDialog");
    StatEvent::AdRewardRevivalClick.Trigger("local", "GameFailedProDialog");
    // The finish events and the continue wait for the video's callback, so a click alone earns
    // nothing. The dialog stays open if Flow then refuses.
    WatchVideo([this] {
        StatEvent::AdRewardAnyFinish.Trigger("scene", "WatchAds", "local", "GameFailedProDialog");
        StatEvent::AdRewardRevivalFinish.Trigger("local", "GameFailedProDialog");
        if (Flow::Continue(Flow::ContinueBy::Video)) Close();
    });
}

void GameFailedProDialog::BtnExtraForCoin() {
    // Trying the free continue ahead of the coin check lets a player with too few coins still use
    // it.
    if (Flow::Continue(Flow::ContinueBy::Free)) {
        Close();
        return;
    }
    if (Coins() < ContinuePrice()) {
        Tip("UI_COIN_NOT_ENOUGH");
        OpenCoinShop();
        return;
    }
    // Closing depends on Flow's answer, so a refused payment leaves the offer on screen.
    if (Flow::Continue(Flow::ContinueBy::Coins)) Close();
}

// ---- result dialog -----------------------------------------------------------------------------

void GameWinDialog::Show(bool win) {
    // Must be set before the screen opens, because OnUIShow reads it to choose between the win and
    // give-up arrangements. It belongs to the class and not to one dialog, so it keeps its value
    // until the next write.
    isWin = win;
    CoreUI::Show(kKey);
}

void GameWinDialog::Bind(CoreUI::Bindings<GameWinDialog>& b) {
    using D = GameWinDialog;
    b.Field("goStars", &D::goStars)
        .Field("goAllStars", &D::goAllStars)
        .Field("txtLevel", &D::txtLevel)
        .Field("goWin", &D::goWin)
        .Field("goFailed", &D::goFailed)
        .Field("goNextLevel", &D::goNextLevel)
        .Field("btnDailyDraw", &D::btnDailyDraw)
        .Field("trySkin", &D::trySkin)
        .Field("coinVideo", &D::coinVideo)
        .Field("celebration", &D::celebration);
    b.On("BtnNextLevel", &D::BtnNextLevel)
        .On("BtnRePlay", &D::BtnRePlay)
        .On("BtnToMainBoard", &D::BtnToMainBoard)
        .On("DailyDraw", &D::DailyDraw);
    // These two parts also appear by the same names in the pause dialog, which gives them report
    // values of its own.
    b.Then([](D* d) {
        d->trySkin->report = {"GameWinDialog", "scene", 0.3f, false, true};
        d->coinVideo->report = {"addDiamond", ""};
    });
}

void GameWinDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    StatEvent::LevelSuccess.Trigger("level", CurrentLevel(), "time",
                                    static_cast<float>(Level().LeftOverTime));
    txtLevel->SetText(LocalizedUtil::T("UI_GAMEWINDIALOG_ONUISHOW", CurrentLevel()));
    goFailed->SetActive(!isWin);
    goNextLevel->SetActive(isWin);
    goWin->SetActive(isWin);
    goAllStars->SetActive(isWin);
    btnDailyDraw->SetActive(CoreUI::HasScreen(kLuckyTurnDialog));
    // All stars are hidden and the count cleared before the routine starts, so a reopened dialog
    // does not show the last result's stars. After a give-up the routine never runs, which also
    // skips its rating request.
    for (GORef& star : goStars) star->SetActive(false);
    shownStars = 0;
    if (isWin) StartCoroutine(ShowStars());
}

// Reveals the stars one after another. With three star nodes and a result of 2, the first two
// appear and land, the third stays hidden but still takes its half second, and the rating request
// comes after about 3 x 0.5 + 0.1 = 1.6 seconds. The pace is therefore the same for any number of
// stars earned.
Engine::Routine GameWinDialog::ShowStars() {
    const int n = Level().GetStars();
    for (int i = 0; i < static_cast<int>(goStars.size()); ++i) {
        Engine::GameObject* star = goStars[static_cast<size_t>(i)].Get();
        star->SetLocalScale({2, 2, 1});
        star->SetActive(i < n);
        // The star shrinks from double size to normal in the same 0.5 seconds the routine waits
        // below, so the landing effects fire as it settles. Change both durations together.
        Engine::DOScale(star, 1.0f, 0.5f);
        if (i < n) shownStars = i + 1;
        co_await Engine::WaitForSeconds(0.5f);
        // Landed: the burst opens behind the stars with the first (a win without stars gets it
        // too), and each star throws its confetti.
        if (i == 0) celebration->Begin(goStars[goStars.size() / 2].Get());
        if (i < n) celebration->StarLanded(star, i);
    }
    // A short pause after the last star, so that the rating request does not cut into the
    // animation.
    co_await Engine::WaitForSeconds(0.1f);
    Flow::AskForRatingIfDue();
}

// ---- pause dialog ------------------------------------------------------------------------------

void GamePauseDialog::Bind(CoreUI::Bindings<GamePauseDialog>& b) {
    using D = GamePauseDialog;
    b.Field("togMusic", &D::togMusic)
        .Field("togSound", &D::togSound)
        .Field("goMusicOn", &D::goMusicOn)
        .Field("goMusicOff", &D::goMusicOff)
        .Field("goSoundOn", &D::goSoundOn)
        .Field("goSoundOff", &D::goSoundOff)
        .Field("LevelText", &D::LevelText)
        .Field("btnDailyDraw", &D::btnDailyDraw)
        .Field("trySkin", &D::trySkin)
        .Field("coinVideo", &D::coinVideo);
    b.On("togOpenMusic", &D::togOpenMusic).On("togOpenSound", &D::togOpenSound);
    b.On("BtnContinue", &D::BtnContinue)
        .On("BtnRePlay", &D::BtnRePlay)
        .On("BtnToMainBoard", &D::BtnToMainBoard)
        .On("BtnRule", &D::BtnRule)
        .On("DailyDraw", &D::DailyDraw);
    b.Then([](D* d) {
        d->trySkin->report = {"GamePauseDialog", "scenes", 0.1f, true, false};
        d->coinVideo->report = {"GetCoin", "GamePauseDialog"};
    });
}

void GamePauseDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    const bool music = SoundOn(SoundChannel::Music), sound = SoundOn(SoundChannel::Effects);
    // The toggles are set without raising their change events, so the two handlers are called by
    // hand to bring the on and off pictures into line with the stored settings.
    togMusic->SetIsOnWithoutNotify(music);
    togSound->SetIsOnWithoutNotify(sound);
    togOpenMusic(music);
    togOpenSound(sound);
    LevelText->SetText(LocalizedUtil::T("UI_GAMEWINDIALOG_ONUISHOW", CurrentLevel()));
    // The button is hidden when the screen it leads to has not been registered, as in the result
    // dialog.
    btnDailyDraw->SetActive(CoreUI::HasScreen(kLuckyTurnDialog));
}

void GamePauseDialog::togOpenMusic(bool isOn) {
    SwitchSound(SoundChannel::Music, isOn, *goMusicOn, *goMusicOff);
}

void GamePauseDialog::togOpenSound(bool isOn) {
    SwitchSound(SoundChannel::Effects, isOn, *goSoundOn, *goSoundOff);
}

// ---- level-start card --------------------------------------------------------------------------

void CellAddDialog::Bind(CoreUI::Bindings<CellAddDialog>& b) {
    b.Field("title", &CellAddDialog::title).Field("btnPlay", &CellAddDialog::btnPlay);
    b.On("OnPlayClick", &CellAddDialog::OnPlayClick)
        .On("OnCloseClick", &CellAddDialog::OnCloseClick);
}

void CellAddDialog::OnUIShowArgs(bool show, bool reStart) {
    isShow = show;
    isRestart = reStart;
    title->SetText(LocalizedUtil::T("UI_CELLADDDIALOG_CONTENT_BG_TITLE", CurrentLevel()));
    btnPlay->SetLocalScale({1, 1, 1});
}

// Starting the clock in the close hook ties it to the card going away, not to one particular
// button.
void CellAddDialog::OnUIClose() {
    Level().clock.Start();
}

// ---- prop purchase -----------------------------------------------------------------------------

void BuyPropDialog::Bind(CoreUI::Bindings<BuyPropDialog>& b) {
    using D = BuyPropDialog;
    b.Field("txtName", &D::txtName)
        .Field("txtNum", &D::txtNum)
        .Field("txtCost", &D::txtCost)
        .Field("imgProp", &D::imgProp)
        .Field("btnOK", &D::btnOK)
        .Field("btnAds", &D::btnAds);
    b.On("BtnAdd", &D::BtnAdd)
        .On("BtnMinus", &D::BtnMinus)
        .On("BtnOk", &D::BtnOk)
        .On("BtnCancel", &D::BtnCancel)
        .On("ADs", &D::ADs);
}

void BuyPropDialog::OnUIShowArgs(ItemType t) {
    // A currency change redraws the price line, so coins gained while the dialog is open can turn
    // it from red to green without a press.
    Listen(GameClient::GameModule::EventOnRefreshCoinDiamond, [this] { RefreshInfo(); });
    type = t;
    num = 1;
    cost = 0;
    RefreshInfo();
    // Without a sale entry for the type, the name and picture stay as they are.
    if (const PropSale* sale = FindPropSale(t)) ShowProp(*sale, *txtName, *imgProp);
}

// Recomputes everything that depends on the count or the coins; call it after changing num. A cost
// of 200 against 150 coins reads :200/150 with the 150 in red, while 200 against 200 counts as
// enough and is green.
void BuyPropDialog::RefreshInfo() {
    cost = num * GameClient::GameModule::PROP_COST;
    txtNum->SetText(std::to_string(num));
    const int coins = Coins();
    const bool enough = coins >= cost;
    txtCost->SetText(enough ? fmt::format(":{0}/<Color=green>{1}</Color>", cost, coins)
                            : fmt::format(":{0}/<Color=red>{1}</Color>", cost, coins));
    // As wide as its text, so the row's layout keeps the coin beside it, both centred.
    Engine::RectTransform::Of(txtCost->gameObject())
        ->SetSizeWithCurrentAnchors(0, txtCost->preferredSize().x);
    // Grey until the coins cover the price; pressing it then explains why.
    if (Engine::Graphic* g = btnOK->targetGraphic())
        g->SetColor(enough ? Engine::Color::White() : Engine::Color::Hex(0xA0A0A0));
}

void BuyPropDialog::BtnAdd() {
    ++num;
    RefreshInfo();
}

void BuyPropDialog::BtnMinus() {
    // The count never drops below 1, so an order for nothing cannot be made. BtnAdd has no upper
    // limit of its own; a count beyond the coins shows in the red price and is stopped in BtnOk.
    if (num <= 1) return;
    --num;
    RefreshInfo();
}

void BuyPropDialog::BtnOk() {
    // Brings cost up to date with the present count before it is compared with the coins.
    RefreshInfo();
    if (Coins() < cost) {
        Tip("UI_COIN_NOT_ENOUGH");
        return;
    }
    Client* c = Client::Ins();
    // A refused purchase leaves the dialog open and sends no statistics event or success tip.
    if (!c->Player || !c->Player->BuyProp(type, num, true)) return;
    switch (type) {
        case ItemType::PropMagic:
            StatEvent::BuySeekRune.Trigger("level", CurrentLevel());
            break;
        case ItemType::PropShuffling:
            StatEvent::BuyTransformRune.Trigger("level", CurrentLevel());
            break;
        // Types other than the magic and shuffling props are counted under this event.
        default:
            StatEvent::BuyBackRune.Trigger("level", CurrentLevel());
            break;
    }
    Tip("UI_BUYPROPDIALOG_BTNOK");
    Close();
}

// ---- free prop ---------------------------------------------------------------------------------

void ItemTipDialog::Bind(CoreUI::Bindings<ItemTipDialog>& b) {
    b.Field("txtname", &ItemTipDialog::txtname).Field("imgProp", &ItemTipDialog::imgProp);
    b.On("ADs", &ItemTipDialog::ADs).On("OnExitBtnClick", &ItemTipDialog::OnExitBtnClick);
}

// The type arrives as a plain number and is cast unchecked. A type with a sale entry gets its name
// and picture; Grid without one is accepted quietly and leaves both widgets untouched; anything
// else is logged as an error, though the dialog still opens.
void ItemTipDialog::OnUIShowArgs(int t) {
    type = static_cast<ItemType>(t);
    if (const PropSale* sale = FindPropSale(type))
        ShowProp(*sale, *txtname, *imgProp);
    else if (type != ItemType::Grid)
        Engine::Log::Error("传入错误参数");
}

// ---- registration ------------------------------------------------------------------------------

void RegisterLevelDialogs() {
    using LevelSamples::OverBoard;
    // One call here covers more than this group's own dialogs: the shared parts, the win
    // celebration, and the currency, shop, gift and guide screens are registered along with them.
    RegisterDialogParts();
    RegisterWinCelebration();
    CoreUI::RegisterScreen<GameFailedProDialog>(GameFailedProDialog::kKey, {}, OverBoard);
    CoreUI::RegisterScreen<GameWinDialog>(GameWinDialog::kKey, {}, [] {
        OverBoard();
        // The flag outlives a dialog, and the give-up sample sets it to false, so the winning
        // sample has to set it back to true.
        GameWinDialog::isWin = true;
    });
    // The give-up's arrangement of the result, a picture of its own on the contact sheet.
    CoreUI::CatalogueOpen("UI/Menu/GameWinDialog#giveup", CoreUI::ShowMode::Overlay, [] {
        OverBoard();
        // Goes through Show and not the bare key, because the flag has to be false before the
        // screen opens.
        GameWinDialog::Show(false);
    });
    CoreUI::RegisterScreen<GamePauseDialog>(GamePauseDialog::kKey, {}, OverBoard);
    // The values in braces are the sample's show arguments, in the order OnUIShowArgs takes them:
    // here show and reStart, both false.
    CoreUI::RegisterScreen<CellAddDialog>(CellAddDialog::kKey, {false, false}, OverBoard);
    CoreUI::RegisterScreen<BuyPropDialog>(BuyPropDialog::kKey, {ItemType::PropMagic}, OverBoard);
    CoreUI::RegisterScreen<ItemTipDialog>(ItemTipDialog::kKey, {3}, OverBoard);
    RegisterCurrencyDialogs();
    RegisterShopScreens();
    RegisterGiftScreens();
    RegisterGuideDialog();
}

}  // namespace UI
