/*
 * Carries out the offers, purchases and small services that several dialogs share. A rewarded
 * video runs through CoreUI::WatchVideo: the click events go out first, and the callback then
 * grants the reward and sends the finish events. Because that callback runs later, it works on
 * copies and Refs taken at the press. Store purchases follow the same idea through the Await of
 * the dialog around the caller, with a waiting dialog on top meanwhile. Coins fly into the bar
 * that BarOf finds, and CloseAfterCoinsLand watches that same bar before it closes a dialog.
 */
#include "level_ui/dialog_parts.h"

#include <cmath>

#include "core/client.h"
#include "core/client_config.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/sprite.h"
#include "engine/time.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/game_board.h"
#include "level_ui/shop_dialog.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/ads_module.h"
#include "services/stat_event.h"
#include "ui/audio_manager.h"
#include "ui/dialog.h"
#include "ui/localized_dict.h"
#include "ui/ui_button_feedback.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::Client;
using GameClient::GameModule;
using GameClient::ItemType;
using GameClient::StatEvent;

namespace {

// Null while there is no client, so callers check the result before use.
GameModule* Game() {
    Client* c = Client::Ins();
    return c ? c->Game : nullptr;
}

void Tip(const char* key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}

constexpr PropSale kPropSales[] = {
    {ItemType::PropRevoke, "Icon_BtnAdorn11", "UI_BUYPROPDIALOG_ONUISHOWARGS", "PropRevoke"},
    {ItemType::PropMagic, "Icon_BtnAdorn13", "UI_BUYPROPDIALOG_ONUISHOWARGS_1", "PropMagic"},
    {ItemType::PropShuffling, "Icon_BtnAdorn5", "UI_BUYPROPDIALOG_ONUISHOWARGS_2", "PropShuffling"},
};

// The tried wallpaper lands on the board a moment after the reward.
Engine::Routine ShowTriedWallpaper(int id, const char* local, float delay) {
    // The text behind `local` must outlive this wait, since the coroutine keeps only the pointer.
    // The finish event below is the second for one video: BtnTrySkin sends the first, under the
    // dialog's own member name, as soon as the video was watched.
    co_await Engine::WaitForSecondsRealtime(delay);
    StatEvent::AdRewardAnyFinish.Trigger("scene", "TrySkin", "local", local);
    Tip("UI_GET_ITEM_SUCCESS");
    if (GameBoard* board = GameBoard::Ins()) board->ChangeWallPaperInGame(id, false);
}

}  // namespace

// ---- try a wallpaper ---------------------------------------------------------------------------

void TrySkinOffer::Bind(CoreUI::Bindings<TrySkinOffer>& b) {
    b.Field("trySkinIMG", &TrySkinOffer::trySkinIMG)
        .Field("allWallpaperUnlock", &TrySkinOffer::allWallpaperUnlock)
        .Field("btnTrySkin", &TrySkinOffer::btnTrySkin);
    b.On("BtnTrySkin", &TrySkinOffer::BtnTrySkin);
}

void TrySkinOffer::OnUIShow(const CoreUI::UIShowArgs&) {
    // A wallpaper on trial is replaced by the player's current one before a new offer is picked,
    // but only in dialogs whose report has endsTry set and only while a board exists.
    GameModule* game = Game();
    if (GameBoard* board = GameBoard::Ins(); board && game && report.endsTry)
        board->ChangeWallPaperInGame(game->CurrentPaperIndex, true);
    Pick();
}

void TrySkinOffer::Pick() {
    GameModule* game = Game();
    Client* c = Client::Ins();
    // The list is refreshed before it is read, so that the draw is made from up-to-date entries.
    if (game) game->RefreshWallPaperlockList();
    const GameClient::WallPaperInfo* info = nullptr;
    if (game && c && c->WallPaper && !game->listwallpaperdonthaveInfos.empty()) {
        const std::vector<int>& list = game->listwallpaperdonthaveInfos;
        // The list size is passed as the upper bound, so the index relies on Range leaving that
        // bound out: three entries must give 0, 1 or 2.
        trySkinRandomNum =
            list[static_cast<size_t>(Engine::Random::Range(0, static_cast<int>(list.size())))];
        info = c->WallPaper->GetWallPaperInfoByID(trySkinRandomNum);
    }
    // `info` alone decides between the offer and the note. With an `info` but no sprite name, the
    // offer still shows and the image keeps the picture it had.
    const std::string* sprite = info ? GameClient::WallPaperModule::GetTryWallPaper(info) : nullptr;
    trySkinIMG->gameObject()->SetActive(info != nullptr);
    if (sprite) trySkinIMG->SetSprite(Engine::LoadSprite("UI/Atlas/Icon", *sprite));
    btnTrySkin->SetActive(info != nullptr);
    allWallpaperUnlock->SetActive(info == nullptr);
}

void TrySkinOffer::BtnTrySkin() {
    // The id and the report are copied now because Pick may draw another wallpaper before the
    // video ends; the player must get the one that was on show at the press.
    const int id = trySkinRandomNum;
    const Report r = report;
    StatEvent::AdRewardAnyClick.Trigger(r.sceneMember, "TrySkin", "local", r.local);
    StatEvent::AdRewardTrySkinClick.Trigger("tryid", id, "local", r.local);
    CoreUI::WatchVideo(this, [this, id, r] {
        StatEvent::AdRewardAnyFinish.Trigger(r.sceneMember, "TrySkin", "local", r.local);
        StatEvent::AdRewardTrySkinFinish.Trigger("tryid", id, "local", r.local);
        if (!r.closesDialog) {
            StartCoroutine(ShowTriedWallpaper(id, r.local, r.delay));
            return;
        }
        // Closed at once so nothing else can be pressed; the wallpaper follows a moment later.
        if (CoreUI::DialogGuard* dialog = CoreUI::DialogGuard::Of(gameObject())) dialog->Close();
        // Utility runs the coroutine here because this part closes with its dialog, while the
        // wallpaper is still due after the delay.
        if (auto* u = GameClient::Utility::Ins())
            u->StartCoroutine(ShowTriedWallpaper(id, r.local, r.delay));
    });
}

// ---- free coins --------------------------------------------------------------------------------

void CoinVideoOffer::Bind(CoreUI::Bindings<CoinVideoOffer>& b) {
    b.Field("ColdTime", &CoinVideoOffer::ColdTime)
        .Field("cooling", &CoinVideoOffer::cooling)
        .Field("waitLabel", &CoinVideoOffer::waitLabel)
        .Field("btnADs", &CoinVideoOffer::btnADs, "BtnADs")
        .Field("coin", &CoinVideoOffer::coin, "Coin");
    b.On("BtnADs", &CoinVideoOffer::BtnADs);
}

void CoinVideoOffer::OnEnable() {
    // Zero makes the first ShowState ask for a video at once instead of relying on an answer from
    // before the part was hidden.
    nextAsk_ = 0;
    ShowState();
}

void CoinVideoOffer::Update() {
    ShowState();
}

void CoinVideoOffer::ShowState() {
    GameModule* g = Game();
    const float left = g ? static_cast<float>(g->AdsColdTime) : 0.0f;
    // Rounded up so that the time shown does not reach zero early: with 0.2 seconds left it counts
    // as 1, and the button is still cooling.
    ColdTime->SetText(GameClient::SUtility::Kit_NumToTime(std::ceil(left)));
    const float now = Engine::Time::realtimeSinceStartup();
    // Between two questions the last answer stands. Asked at 10.0, the next question comes in the
    // first frame at or after 10.5, so `ready` can lag by about half a second.
    if (now >= nextAsk_) {
        videoReady_ = GameClient::AdsUtility::IsAdsReady();
        nextAsk_ = now + 0.5f;
    }
    const bool ready = g && left == 0 && videoReady_;
    cooling->SetActive(!ready);
    waitLabel->SetActive(ColdTime->text().empty());
    // No pressed look while it can't be pressed for a video.
    if (auto* feedback = btnADs->GetComponent<UIButtonScale>()) feedback->SetEnabled(ready);
}

void CoinVideoOffer::BtnADs() {
    // An empty pressedIn turns this event off; it must not be null, as its first character is
    // read. The event goes out before the cool-down check, so refused presses are reported too.
    if (*report.pressedIn) StatEvent::AdRewardGetCoinClick.Trigger("local", report.pressedIn);
    GameModule* game = Game();
    if (!game || !game->IsCanWatchVideo()) {
        Tip("UI_MAINBOARD_BTNADDDIAMOND");
        return;
    }
    WatchCoinVideo(this, report.scenes, nullptr, coin.Get());
}

void WatchCoinVideo(Engine::Component* owner, const char* scenes, std::function<void()> after,
                    Engine::GameObject* from) {
    // The video ends after this call has returned, so the scene name is copied into a string and
    // the start object is held by a Ref instead of a bare pointer.
    const std::string s = scenes;
    StatEvent::AdRewardAnyClick.Trigger("scenes", s, "local", "ItemTipDialog");
    StatEvent::AdRewardGetCoinClick.Trigger("local", "ItemTipDialog");
    CoreUI::WatchVideo(
        owner, [s, after = std::move(after), from = Engine::Ref<Engine::GameObject>(from)] {
            CoinDiamond::GiveVideoCoins(from.Get());
            StatEvent::AdRewardAnyFinish.Trigger("scenes", s, "local", "ItemTipDialog");
            StatEvent::AdRewardGetCoinFinish.Trigger("local", "ItemTipDialog");
            if (after) after();
        });
}

// ---- props -------------------------------------------------------------------------------------

const PropSale* FindPropSale(ItemType type) {
    // The result points into the constant table, so it stays valid and the caller owns nothing.
    // Types without an entry give null.
    for (const PropSale& s : kPropSales)
        if (s.type == type) return &s;
    return nullptr;
}

void ShowProp(const PropSale& sale, Engine::Text& name, Engine::Image& picture) {
    name.SetText(LocalizedUtil::T(sale.nameKey));
    picture.SetSprite(Engine::LoadSprite("UI/Atlas/Icon", sale.picture));
    // The native size comes from the sprite, so it is applied only when one was loaded.
    if (picture.sprite()) picture.SetNativeSize();
    picture.gameObject()->SetLocalScale({2, 2, 1});
}

void WatchPropVideo(Engine::Component* owner, ItemType type) {
    const PropSale* sale = FindPropSale(type);
    // A type missing from the table only leaves the name in the events empty; the prop itself is
    // still granted.
    const std::string name = sale ? sale->videoName : "";
    StatEvent::AdRewardAnyClick.Trigger("scene", "GetPron", "local", "BuyPronDialog");
    StatEvent::AdRewardGetRuneClick.Trigger("Runename", name);
    CoreUI::WatchVideo(owner, [owner = Engine::Ref<Engine::Component>(owner), type, name] {
        if (Client* c = Client::Ins(); c && c->Player) c->Player->BuyProp(type, 1, false);
        StatEvent::AdRewardAnyFinish.Trigger("scene", "GetPron", "local", "BuyPronDialog");
        StatEvent::AdRewardGetRuneFinish.Trigger("Runename", name);
        Tip("UI_GET_ITEM_SUCCESS");
        // The owner is checked last, so the prop, the events and the tip do not depend on it still
        // being there.
        if (owner)
            if (CoreUI::DialogGuard* dialog = CoreUI::DialogGuard::Of(owner->gameObject()))
                dialog->Close();
    });
}

// ---- sound switches ----------------------------------------------------------------------------

namespace {
AudioPlayer* Player(SoundChannel channel) {
    AudioManager* audio = AudioManager::Ins();
    if (!audio) return nullptr;
    return channel == SoundChannel::Music ? audio->MusicPlayer.Get() : audio->SfxPlayer.Get();
}
}  // namespace

bool SoundOn(SoundChannel channel) {
    AudioPlayer* p = Player(channel);
    // A channel counts as on at any volume above zero, and as off when there is no player.
    return p && p->Vol() > 0;
}

void SwitchSound(SoundChannel channel, bool on, Engine::GameObject& onPicture,
                 Engine::GameObject& offPicture) {
    // The volume is set only when the on/off state really changes. A channel at 0.5 that is
    // switched on again stays at 0.5 instead of jumping to 1. The pictures below follow `on` even
    // without a player.
    if (AudioPlayer* p = Player(channel); p && (p->Vol() > 0) != on) p->SetVol(on ? 1.0f : 0.0f);
    onPicture.SetActive(on);
    offPicture.SetActive(!on);
}

// ---- more coins --------------------------------------------------------------------------------

void OpenCoinShop() {
    Client* c = Client::Ins();
    // Both conditions are needed: the configuration must allow purchases and the shop screen must
    // be registered. Otherwise the video dialog is used.
    const bool iap = c && c->Config && c->Config->SupportIAP && CoreUI::HasScreen(ShopDialog::kKey);
    if (iap) {
        if (!CoreUI::IsOnTop(ShopDialog::kKey)) ShopDialog::Show();
        return;
    }
    // The video-for-coins dialog carries a currency bar of its own: its plus opens nothing.
    if (!CoreUI::IsOnTop(AddDiamondDialog::kKey)) AddDiamondDialog::Show();
}

// ---- selling -----------------------------------------------------------------------------------

void BuyProduct(Engine::Component* owner, const GameClient::IAPProduct& product,
                std::function<void(const JArrayPtr& goods)> bought) {
    CoreUI::DialogGuard* dialog = owner ? CoreUI::DialogGuard::Of(owner->gameObject()) : nullptr;
    // Checked before the waiting dialog is shown, so a refused tap leaves nothing on the screen to
    // be closed.
    if (!dialog || dialog->Busy()) return;
    CoreUI::WaitingDialog::Show();
    Engine::Ref<CoreUI::WaitingDialog> waiting = CoreUI::WaitingDialog::Ins();
    dialog->Await<JArrayPtr>(
        [product, waiting](std::function<void(JArrayPtr)> done) {
            product.Consumable([done, waiting](const JArrayPtr& goods) {
                // The waiting dialog goes whether or not the seller is still open.
                if (waiting && !CoreUI::CloseIfTop(waiting->gameObject()))
                    Engine::Log::Warning("[Shop] the waiting dialog is not on top: left open");
                // Called only after the waiting dialog was closed: CloseIfTop needs it on top, and
                // what follows `done` may open something over it.
                done(goods);
            });
        },
        [bought = std::move(bought)](JArrayPtr goods) {
            // Null and empty goods are treated alike, so `bought` can count on at least one entry.
            if (!goods || goods->Count() == 0) {
                Tip("GAMEUI_SHOPITEM_BTNCONSUMABLE");
                return;
            }
            if (bought) bought(goods);
        });
}

int CoinsIn(const JArrayPtr& goods) {
    // Summed in 64 bits and capped at INT32_MAX on return, so large amounts cannot wrap around.
    // Each entry is a [type, amount] pair and negative amounts count as zero: coin entries of 100
    // and -5 give 100.
    int64_t coins = 0;
    if (goods)
        for (const auto& entry : *goods)
            if (entry->IsArray() &&
                entry[0]->OptInt(0) == static_cast<int>(GameClient::ItemTypeIAP::Coin))
                coins += std::max(0, entry[1]->OptInt(0));
    return static_cast<int>(std::min<int64_t>(coins, INT32_MAX));
}

CoinDiamond* BarOf(Engine::Component* owner) {
    CoreUI::DialogGuard* dialog = owner ? CoreUI::DialogGuard::Of(owner->gameObject()) : nullptr;
    // DialogGuard is cast across to the component side of the same object to reach its children; a
    // null dialog gives null here and falls through to the open bar. The result can still be null
    // when no bar is open.
    auto* component = dynamic_cast<Engine::Component*>(dialog);
    if (component)
        if (auto* bar = component->gameObject()->GetComponentInChildren<CoinDiamond>()) return bar;
    return CoinDiamond::Ins();
}

void FlyCoins(Engine::Component* owner, Engine::Vec3 from) {
    if (CoinDiamond* bar = BarOf(owner)) bar->GetCurrencyEff(from, GameClient::CurrencyType::Coin);
}

Engine::Routine CloseAfterCoinsLand(CoreUI::DialogGuard* dialog, std::function<void()> done) {
    // The Ref tells whether the dialog still exists after the waits; the bare `dialog` pointer may
    // be used only after checking it.
    Engine::Ref<Engine::Component> owner(dynamic_cast<Engine::Component*>(dialog));
    // The wait captures only a pointer: GCC 12 destroys the temporaries of a co_await
    // expression twice, which a captured Ref (a weak_ptr) does not survive.
    const Engine::Ref<Engine::Component>* watched = &owner;
    co_await Engine::WaitUntil([watched] {
        // A dialog that is gone, or one without a bar, ends the wait at once, so the routine
        // cannot hang.
        const CoinDiamond* bar = *watched ? BarOf(watched->Get()) : nullptr;
        return !bar || bar->Flying() == 0;
    });
    // A moment for the number that took them in.
    co_await Engine::WaitForSecondsRealtime(0.4f);
    // Runs even when the dialog has gone meanwhile, and before the check below, so `done` may
    // itself close the dialog.
    if (done) done();
    if (owner) dialog->Close();
}

void RegisterDialogParts() {
    CoreUI::RegisterPartFile<TrySkinOffer>(TrySkinOffer::kPath);
    CoreUI::RegisterPartFile<CoinVideoOffer>(CoinVideoOffer::kPath);
    // The row that holds both offers has no component of its own, so only its file is registered.
    CoreUI::RegisterPartFile("UI/Menu/LevelDialog_Offers");
}

}  // namespace UI
