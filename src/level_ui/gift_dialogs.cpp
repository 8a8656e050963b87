/*
 * Runs three paid offers: a coin bank, a pack on a timer and a pack sold once. On showing, a
 * dialog looks up its store products and fills its texts; a product that isn't found stays empty,
 * and the buy handlers test for that at the press. A purchase goes through BuyProduct, whose
 * callback does the dialog's own bookkeeping, sends any coins flying and starts the coroutine that
 * closes the dialog after they land. The bank works from its own copy of the coin count, so that
 * copy must be set before RefreshSliderValue draws from it.
 */
#include "level_ui/gift_dialogs.h"

#include <algorithm>

#include "core/client.h"
#include "core/client_config.h"
#include "core/timers.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/dialog_parts.h"
#include "level_ui/level_samples.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::Client;
using GameClient::GameModule;
using GameClient::IAPProduct;
using GameClient::ItemTypeIAP;
using GameClient::ProductType;
using GameClient::StatEvent;

namespace {

// Null while there is no client or it has no game module, so callers test the result before using
// it.
GameModule* Game() {
    Client* c = Client::Ins();
    return c ? c->Game : nullptr;
}
GameClient::IAPModule* Store() {
    Client* c = Client::Ins();
    return c ? c->IAP : nullptr;
}
void Tip(const char* key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}
// Empty when there is no store module. The two packs search by type alone; the bank has three
// products of one type and needs the kind as well.
std::optional<IAPProduct> Find(ProductType type, std::optional<ItemTypeIAP> kind = std::nullopt) {
    GameClient::IAPModule* store = Store();
    return store ? store->FindProduct(type, kind) : std::nullopt;
}

// A pack's goods and price on its dialog; without a product (the store not ready) the texts are
// left as the file has them.
void FillPack(const std::optional<IAPProduct>& product, Engine::Text& coin, Engine::Text& item1,
              Engine::Text& item2, Engine::Text& item3, Engine::Text& price) {
    // Leaving early keeps the five texts consistent: they change together or not at all.
    if (!product) return;
    // Amounts are shown as a count, so 3 becomes "x3".
    auto times = [&](ItemTypeIAP kind) { return "x" + std::to_string(product->Amount(kind)); };
    coin.SetText(times(ItemTypeIAP::Coin));
    item1.SetText(times(ItemTypeIAP::RevokeItem));
    item2.SetText(times(ItemTypeIAP::MagicItem));
    item3.SetText(times(ItemTypeIAP::ShufflingItem));
    price.SetText(product->LocalPrice());
}

// The offer can't be had (any more): the button is grey and its tip says why.
void ShowClosed(Engine::Button& button, bool closed) {
    // This changes the look and leaves the button pressable, since the press is what brings up the
    // tip. Passing false takes the grey off again.
    if (auto* image = button.gameObject()->GetComponent<Engine::Image>()) image->SetGrey(closed);
}

}  // namespace

// ---- piggy bank --------------------------------------------------------------------------------

void PiggyBankDialog::Bind(CoreUI::Bindings<PiggyBankDialog>& b) {
    using D = PiggyBankDialog;
    b.Field("sliderBank", &D::sliderBank)
        .Field("txtBank", &D::txtBank)
        .Field("txtCoin1", &D::txtCoin1)
        .Field("txtCoin3", &D::txtCoin3)
        .Field("txtCoin5", &D::txtCoin5)
        .Field("txtPrice1", &D::txtPrice1)
        .Field("txtPrice3", &D::txtPrice3)
        .Field("txtPrice5", &D::txtPrice5)
        .Field("txtAdsTimes", &D::txtAdsTimes)
        .Field("btnBuy1", &D::btnBuy1)
        .Field("btnBuy3", &D::btnBuy3)
        .Field("btnBuy5", &D::btnBuy5)
        .Field("btnAds", &D::btnAds);
    b.On("OnBuyBtnClick", &D::OnBuyBtnClick)
        .On("OnBuyBtn_3_Click", &D::OnBuyBtn_3_Click)
        .On("OnBuyBtn_5_Click", &D::OnBuyBtn_5_Click)
        .On("OnBuyAdsBtnClick", &D::OnBuyAdsBtnClick);
}

// Reads the bank once per showing, with a missing game or a negative amount counted as 0. The
// slider's range is set before RefreshSliderValue puts a value into it.
void PiggyBankDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    GameModule* game = Game();
    CoinCount = game ? std::max(0, game->AddBankMoneyNum()) : 0;
    sliderBank->SetRange(0, CoinCountLimit);
    RefreshSliderValue();
    coin1Product = Find(ProductType::Bank, ItemTypeIAP::Bank_GetCoin_1);
    coin3Product = Find(ProductType::Bank, ItemTypeIAP::Bank_GetCoin_3);
    coin5Product = Find(ProductType::Bank, ItemTypeIAP::Bank_GetCoin_5);
    // A product the store doesn't offer shows a dash for its price; the press is then answered by
    // the tip in Buy.
    txtPrice1->SetText(coin1Product ? coin1Product->LocalPrice() : std::string("-"));
    txtPrice3->SetText(coin3Product ? coin3Product->LocalPrice() : std::string("-"));
    txtPrice5->SetText(coin5Product ? coin5Product->LocalPrice() : std::string("-"));
}

// Redraws the dialog from CoinCount, so callers change the count first. The slider stops at the
// limit while the texts go on: 1260 coins give a slider of 1000 and texts of 1260, 3780 and 6300.
void PiggyBankDialog::RefreshSliderValue() {
    GameModule* game = Game();
    Client* c = Client::Ins();
    // Three videos are asked for when there is no config to say otherwise.
    const int need = c && c->Config ? c->Config->PiggyBankWatchAdsTimes : 3;
    sliderBank->SetValueWithoutNotify(static_cast<float>(std::min(CoinCount, CoinCountLimit)));
    txtBank->SetText(std::to_string(CoinCount));
    txtCoin1->SetText(std::to_string(CoinCount));
    txtCoin3->SetText(std::to_string(CoinCount * 3));
    txtCoin5->SetText(std::to_string(CoinCount * 5));
    txtAdsTimes->SetText(
        LocalizedUtil::Format("{0}/{1}", {game ? game->WatchAdsTimes() : 0, need}));
    // The four buttons turn grey together below the limit; a count of exactly 1000 already opens
    // them.
    for (Engine::Button* button : {btnBuy1.Get(), btnBuy3.Get(), btnBuy5.Get(), btnAds.Get()})
        ShowClosed(*button, CoinCount < CoinCountLimit);
}

// Shared by the three buy buttons. The coin count is tested before the product, so a player short
// of coins is told that first, even if the store isn't ready. Here times picks the finish event
// and nothing else; the coins themselves come with the product.
void PiggyBankDialog::Buy(const std::optional<IAPProduct>& product, int times) {
    if (CoinCount < CoinCountLimit) {
        Tip("UI_PIGGYBANKDIALOG_TEXT_3");
        return;
    }
    if (!product) {
        Tip("GAMEUI_SHOPITEM_BTNCONSUMABLE");
        return;
    }
    BuyProduct(this, *product, [this, times](const JArrayPtr&) {
        const StatEvent& finished = times == 1   ? StatEvent::PiggyBank1BuyFinish
                                    : times == 3 ? StatEvent::PiggyBank3BuyFinish
                                                 : StatEvent::PiggyBank5BuyFinish;
        finished.Trigger();
        // The bank's coins went to the wallet with the grant; they fly there, then it closes.
        CoinCount = 0;
        // With the count at 0 the redraw empties the slider and greys the buttons, so a press
        // while the coins are still flying gets the tip instead of a second purchase.
        RefreshSliderValue();
        FlyCoins(this, sliderBank->gameObject()->position());
        StartCoroutine(CloseAfterCoinsLand(this, Hold()));
    });
}

// Counts one video towards emptying the bank. The bank must be full, as for a purchase, and the
// click is logged before the video starts, so clicks and finishes are counted apart.
void PiggyBankDialog::OnBuyAdsBtnClick() {
    if (CoinCount < CoinCountLimit) {
        Tip("UI_PIGGYBANKDIALOG_TEXT_3");
        return;
    }
    // A bank purchase still waiting for the store (one that outlived its waiting dialog): the
    // bank goes with it, so no video meanwhile.
    if (GameClient::IAPModule* store = Store(); store && store->Purchasing()) {
        Tip("UI_PIGGYBANKDIALOG_ONBUYADSBTNCLICK");
        return;
    }
    StatEvent::AdRewardAnyClick.Trigger("scenes", "GetCoin", "local", "PiggyBankDialog");
    StatEvent::AdRewardPiggyBankClick.Trigger("Ad_Reward_PiggyBank_Click", 1);
    WatchVideo([this] {
        GameModule* game = Game();
        // A true result means this video completed the set, and the bank is paid out. Otherwise
        // the code falls through to the redraw, which moves the tally on, for instance from 1/3 to
        // 2/3.
        if (game && game->WatchAdsOneTime()) {
            Client* c = Client::Ins();
            // The wallet is paid while CoinCount still holds the amount; clearing the count first
            // would add 0.
            if (c && c->Player) c->Player->AddCoin(CoinCount, false);
            StatEvent::AdRewardAnyFinish.Trigger("scenes", "GetCoin", "local", "PiggyBankDialog");
            StatEvent::AdRewardPiggyBankFinish.Trigger("Ad_Reward_PiggyBank_Finish", 1);
            // The stored amount and the dialog's copy are cleared together, because the redraw
            // reads the copy and the next showing reads the stored one.
            game->SetAddBankMoneyNum(0);
            CoinCount = 0;
            RefreshSliderValue();
            FlyCoins(this, sliderBank->gameObject()->position());
            StartCoroutine(CloseAfterCoinsLand(this, Hold()));
            return;
        }
        RefreshSliderValue();
    });
}

// ---- time-limited pack -------------------------------------------------------------------------

namespace {
// The dialog's entry in the game flow's once-a-second callbacks (found again by its dialog).
struct GiftClock {
    // A plain pointer that keeps nothing alive: the entry has to leave the list before the dialog
    // goes, or the next tick would call into a destroyed object.
    TimeLimitGiftDialog* dialog;
    void operator()() const { dialog->ReFreshTimeTxt(); }
};
}  // namespace

void TimeLimitGiftDialog::Bind(CoreUI::Bindings<TimeLimitGiftDialog>& b) {
    using D = TimeLimitGiftDialog;
    b.Field("txtTime", &D::txtTime)
        .Field("txtCoin", &D::txtCoin)
        .Field("txtItem1", &D::txtItem1)
        .Field("txtItem2", &D::txtItem2)
        .Field("txtItem3", &D::txtItem3)
        .Field("txtPrice", &D::txtPrice)
        .Field("btnBuy", &D::btnBuy);
    b.On("OnBuyClick", &D::OnBuyClick).On("OnCloseClick", &D::OnCloseClick);
}

// The callback list is static and outlives this dialog, so what is added here is taken out again
// in OnDestroy.
void TimeLimitGiftDialog::Awake() {
    GameModule::RefreshTimeLeftGiftTime.push_back(GiftClock{this});
    if (GameModule* game = Game()) game->SetTimeLimitGiftTime();
}

void TimeLimitGiftDialog::OnDestroy() {
    // Two std::function objects can't be compared, so the entry is found through its stored type.
    // For a callback of another type target gives null and the entry stays; a GiftClock goes if it
    // points at this dialog.
    std::erase_if(GameModule::RefreshTimeLeftGiftTime, [this](const std::function<void()>& fn) {
        const GiftClock* clock = fn.target<GiftClock>();
        return clock && clock->dialog == this;
    });
    CoreUI::Dialog<TimeLimitGiftDialog>::OnDestroy();
}

// Draws the clock at once, so the text doesn't wait up to a second for its first refresh.
void TimeLimitGiftDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    firstGift = Find(ProductType::FirstTimeLimitPackage);
    FillPack(firstGift, *txtCoin, *txtItem1, *txtItem2, *txtItem3, *txtPrice);
    ReFreshTimeTxt();
}

// Counts unscaled time, so the clock keeps going while game time is stopped. Dropping the part
// over a second adds no error to the text, which reads the time left from the game module.
void TimeLimitGiftDialog::Update() {
    sinceRefresh_ += Engine::Time::unscaledDeltaTime();
    if (sinceRefresh_ < 1.0f) return;
    sinceRefresh_ = 0;
    ReFreshTimeTxt();
}

// Reached from the game flow's tick as well as from the dialog, so it puts up with a text or
// button that isn't there. Without a game the sale counts as over: the clock shows zeros and the
// button is grey.
void TimeLimitGiftDialog::ReFreshTimeTxt() {
    if (!txtTime) return;
    GameModule* game = Game();
    const int64_t left = game ? game->GetRealTime() : 0;
    const bool over = !game || game->IsTimeLimitRewardShow();
    txtTime->SetText(
        over ? std::string("00:00:00")
             : LocalizedUtil::T("UI_TIMELIMITGIFTDIALOG_TXT_TIME",
                                GameClient::SUtility::Kit_NumToTime(static_cast<float>(left))));
    if (btnBuy) ShowClosed(*btnBuy, over);
}

void TimeLimitGiftDialog::OnBuyClick() {
    GameModule* game = Game();
    // The sale may have run out since the last redraw, so it is tested again at the press, and the
    // clock is redrawn before the tip.
    if (game && (game->IsTimeLimitRewardShow() || game->GetRealTime() <= 0)) {
        ReFreshTimeTxt();
        Tip("UI_TIMELIMITGIFTDIALOG_ONBUYCLICK");
        return;
    }
    if (!firstGift) {
        Tip("GAMEUI_SHOPITEM_BTNCONSUMABLE");
        return;
    }
    BuyProduct(this, *firstGift, [this](const JArrayPtr& goods) {
        GameModule* g = Game();
        // The time left is read again here, as the store may have taken a while to answer; the
        // event reports the time at the finish.
        const int64_t left = g ? g->GetRealTime() : 0;
        StatEvent::TimePackBuyFinish.Trigger(
            "time", GameClient::SUtility::Kit_NumToTime(static_cast<float>(left)), "local",
            "TimeLimitGiftDialog");
        // Marks the offer as used. From then on ReFreshTimeTxt shows zeros with a grey button, and
        // OnBuyClick turns a second purchase away.
        if (g) g->SetIsTimeLimitRewardShow(true);
        // A pack without coins skips the flight, but the closing coroutine runs either way.
        if (CoinsIn(goods) > 0) FlyCoins(this, txtCoin->gameObject()->position());
        StartCoroutine(CloseAfterCoinsLand(this, Hold()));
    });
}

// ---- new-player pack ---------------------------------------------------------------------------

void NewPlayerRewardDialog::Bind(CoreUI::Bindings<NewPlayerRewardDialog>& b) {
    using D = NewPlayerRewardDialog;
    b.Field("txtCoin", &D::txtCoin)
        .Field("txtItem1", &D::txtItem1)
        .Field("txtItem2", &D::txtItem2)
        .Field("txtItem3", &D::txtItem3)
        .Field("txtPrice", &D::txtPrice)
        .Field("imgWallpaper", &D::imgWallpaper)
        .Field("txtWallpaper", &D::txtWallpaper)
        .Field("btnBuy", &D::btnBuy);
    b.On("OnBuyBtnClick", &D::OnBuyBtnClick).On("OnExitBtnClick", &D::OnExitBtnClick);
}

// Goods, wallpaper and button are filled independently: a missing product or wallpaper leaves its
// own part as the file has it and doesn't hold up the rest.
void NewPlayerRewardDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    firstGift = Find(ProductType::FirstPackage);
    FillPack(firstGift, *txtCoin, *txtItem1, *txtItem2, *txtItem3, *txtPrice);
    // The pack's wallpaper, or - owned already - its price in coins.
    Client* c = Client::Ins();
    const GameClient::WallPaperInfo* paper =
        c && c->WallPaper
            ? c->WallPaper->GetWallPaperInfoByID(GameClient::IAPModule::kNewPlayerWallpaper)
            : nullptr;
    if (paper) {
        imgWallpaper->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", paper->Data->TryWallPaper));
        // For an owned wallpaper the text carries its CurrencyAmount, the coins given in its
        // place.
        txtWallpaper->SetText(
            paper->IsUnlock()
                ? LocalizedUtil::T("UI_NEWPLAYERREWARDDIALOG_OWNED", paper->Data->CurrencyAmount)
                : LocalizedUtil::T("UI_NEWPLAYERREWARDDIALOG_WALLPAPER"));
    }
    GameModule* game = Game();
    // Bought once, the pack stays grey on later showings. Without a game the button keeps its
    // normal look.
    ShowClosed(*btnBuy, game && game->IsBuyNewPlayReward());
}

// The earlier purchase is tested before the product, so an owner gets that reason even when the
// store has nothing to offer.
void NewPlayerRewardDialog::OnBuyBtnClick() {
    GameModule* game = Game();
    if (game && game->IsBuyNewPlayReward()) {
        Tip("UI_NEWPLAYERREWARDDIALOG_ONBUYBTNCLICK");
        return;
    }
    if (!firstGift) {
        Tip("GAMEUI_SHOPITEM_BTNCONSUMABLE");
        return;
    }
    BuyProduct(this, *firstGift, [this](const JArrayPtr& goods) {
        // The goods and the wallpaper (or its price) came with the grant.
        Tip("UI_GET_ITEM_SUCCESS");
        StatEvent::GiftPackBuyFinish.Trigger("IAPGift", "Finish");
        // The flight starts from the pack's coin text, and a grant without coins has none.
        if (CoinsIn(goods) > 0) FlyCoins(this, txtCoin->gameObject()->position());
        StartCoroutine(CloseAfterCoinsLand(this, Hold()));
    });
}

void RegisterGiftScreens() {
    CoreUI::RegisterPartFile("UI/Menu/GiftPack_Contents");
    // The bank's sample is one that can be emptied.
    CoreUI::RegisterScreen<PiggyBankDialog>(PiggyBankDialog::kKey, {}, [] {
        LevelSamples::OverBoard();
        // 1260 is above the limit of 1000, so the sample shows a full slider and open buttons.
        if (GameModule* game = Game()) game->SetAddBankMoneyNum(1260);
    });
    CoreUI::RegisterScreen<TimeLimitGiftDialog>(TimeLimitGiftDialog::kKey, {},
                                                LevelSamples::OverBoard);
    CoreUI::RegisterScreen<NewPlayerRewardDialog>(NewPlayerRewardDialog::kKey, {},
                                                  LevelSamples::OverBoard);
}

}  // namespace UI
