/*
 * Runs the currency bar, the coins that fly to it and the reward for a free-coins video. While
 * enabled, the bar listens for coin changes and rewrites its numbers. A flight puts copies on the
 * tip layer and counts them in flying_; the last one down calls Landed. CountIn freezes the shown
 * number for that time, so it has to be called after the flight has started.
 */
#include "level_ui/coin_diamond.h"

#include "engine/renderer.h"

#include "core/client.h"
#include "core/client_config.h"
#include "engine/ease.h"
#include "engine/image.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/rect_transform.h"
#include "engine/shapes.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "level_ui/dialog_parts.h"
#include "level_ui/level_samples.h"
#include "meta/game_module.h"
#include "meta/player_module.h"
#include "services/ads_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/screens.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace UI {

using Engine::GameObject;
using Engine::Vec2;
using Engine::Vec3;
using GameClient::Client;
using GameClient::GameModule;
using GameClient::StatEvent;

namespace {

GameClient::PlayerModule* Player() {
    Client* c = Client::Ins();
    return c ? c->Player : nullptr;
}

}  // namespace

// ---- the bar ---------------------------------------------------------------------------------

void CoinDiamond::Bind(CoreUI::Bindings<CoinDiamond>& b) {
    b.Field("trsCoin", &CoinDiamond::trsCoin).Field("txtCoin", &CoinDiamond::txtCoin);
    b.On("BtnAddCoin", &CoinDiamond::BtnAddCoin);
}

void CoinDiamond::OnEnable() {
    // Changes made while the bar was disabled were not heard, so it also refreshes at once after
    // subscribing.
    coins_ = GameModule::EventOnRefreshCoinDiamond.Subscribe([this] { Refresh(); });
    Refresh();
}

void CoinDiamond::OnDisable() {
    coins_.Disconnect();
}

void CoinDiamond::OnDestroy() {
    // Copies that have landed are already destroyed and their references empty; only those still
    // in the air are removed here.
    for (auto& c : copies_)
        if (c) GameObject::Destroy(c.Get());
    copies_.clear();
}

void CoinDiamond::Refresh() {
    GameClient::PlayerModule* p = Player();
    // Coins on their way show when they arrive.
    if (!countingIn_) txtCoin->SetText(std::to_string(p ? p->Coin() : 0));
    // The diamond text is optional and Bind does not wire it, so it is checked where txtCoin is
    // not. Without a player both numbers read 0.
    if (txtDiamond) txtDiamond->SetText(std::to_string(p ? static_cast<int>(p->Diamond) : 0));
}

void CoinDiamond::BtnAddCoin() {
    OpenCoinShop();
}

void CoinDiamond::GiveVideoCoins(GameObject* from) {
    GameClient::PlayerModule* p = Player();
    // Has to be read before AddCoin: with 200 coins before the reward, the bar goes on showing 200
    // until the copies land.
    const int before = p ? p->Coin() : 0;
    if (p) p->AddCoin(GameModule::ADS_REWARD_COIN, false);
    if (Client* c = Client::Ins(); c && c->Game) c->Game->AdsColdTime = GameModule::ADS_COLDTIME;
    CoreUI::CommonTip::Show(
        LocalizedUtil::T("GAMECLIENT_GAMEMODULE_ADDCOIN", GameModule::ADS_REWARD_COIN));
    if (CoinDiamond* bar = CoinDiamond::Ins()) {
        // The flight goes first because CountIn does nothing while flying_ is 0. If AddCoin made
        // the bar refresh already, CountIn puts the old number back.
        bar->GetCurrencyEff(from ? from->position() : ScreenCentre(),
                            GameClient::CurrencyType::Coin);
        bar->CountIn(before);
    }
}

void CoinDiamond::CountIn(int amount) {
    // With nothing in flight Landed would not be called, and the number would stay frozen at the
    // old amount.
    if (flying_ == 0) return;
    countingIn_ = true;
    txtCoin->SetText(std::to_string(amount));
}

void CoinDiamond::Landed() {
    // A flight started without CountIn ends here, with no new number and no pop.
    if (!countingIn_) return;
    // Cleared before Refresh, which leaves the coin text alone while this is set.
    countingIn_ = false;
    Refresh();
    // A pop cut short may leave the icon between sizes, so the scale is set back to 1 before the
    // next one starts.
    pop_.Kill();
    trsCoin->SetLocalScale(Vec3::One());
    pop_ = Engine::DOTween::Sequence()
               .Append(Engine::DOScale(trsCoin.Get(), 1.25f, 0.08f))
               .Append(Engine::DOScale(trsCoin.Get(), 1.0f, 0.18f))
               .SetUpdate(true)
               .SetTarget(trsCoin.Get());
}

Vec3 CoinDiamond::ScreenCentre() {
    Vec2 frame = Engine::Renderer::LayoutFrame();
    return {frame.x / 2, frame.y / 2, 0};
}

void CoinDiamond::GetCurrencyEff(Vec3 posSpawn, GameClient::CurrencyType type) {
    // Whatever is not a diamond flies as a coin. On a bar without a diamond icon, diamonds head
    // for the coin icon instead.
    const bool coin = type != GameClient::CurrencyType::Diamond;
    goEff = coin ? "Effect/Eff_Coin" : "Effect/Eff_Diamond";
    GameObject* target = coin ? trsCoin.Get() : trsDiamond.Get();
    if (!target) target = trsCoin.Get();
    ModTip* tip = ModTip::Ins();
    if (!target || !tip) return;
    Engine::SpritePtr sprite = Engine::LoadWholeSprite(goEff);
    const int n = Engine::Random::Range(3, 10);
    for (int k = 0; k < n; ++k) {
        GameObject* go = tip->gameObject()->AddChild("Eff_Coin");
        auto* rt = Engine::RectTransform::Of(go);
        rt->SetSizeDelta(sprite ? sprite->size() : Vec2{96, 96});
        go->AddComponent<Engine::Image>(sprite)->SetRaycastTarget(false);
        go->SetPosition(posSpawn);
        go->SetLocalScale(Vec3::One());
        // Drops the references of copies already gone, so the list does not grow from flight to
        // flight.
        std::erase_if(copies_, [](const Engine::Ref<GameObject>& c) { return !c; });
        copies_.emplace_back(go);
        StartCoroutine(Fly(go, target->position()));
    }
}

Engine::Routine CoinDiamond::Fly(Engine::Ref<GameObject> coin, Vec3 e) {
    if (!coin) co_return;
    // Raised only once the coin is known to exist, and lowered after the loop whether the coin
    // arrived or was destroyed on the way, so the count comes back to 0.
    ++flying_;
    const Vec3 s = coin->position();
    const float u = Engine::Random::Range(-50.0f, 50.0f);
    const float v = Engine::Random::Range(-50.0f, 0.0f);
    const float t0 = Engine::Time::realtimeSinceStartup();
    float d = 0;
    while (coin) {
        // Real time divided by 2.5: d reaches 0.4, the end of the path, after 1 s, also while a
        // dialog has stopped game time.
        d = (Engine::Time::realtimeSinceStartup() - t0) / 2.5f;
        coin->SetPosition({Engine::Curve3(d, 0.2f, 0.4f, s.x, s.x + u, e.x),
                           Engine::Curve3(d, 0.2f, 0.4f, s.y, s.y + v, e.y), 0});
        if (d >= 0.4f) break;
        co_await Engine::WaitForNextFrame();
    }
    if (coin) GameObject::Destroy(coin.Get());
    if (--flying_ == 0) Landed();
}

// ---- video for coins ---------------------------------------------------------------------------

void AddDiamondDialog::Bind(CoreUI::Bindings<AddDiamondDialog>& b) {
    b.Field("txtNum", &AddDiamondDialog::txtNum);
    b.On("BtnOK", &AddDiamondDialog::BtnOK).On("BtnCancel", &AddDiamondDialog::BtnCancel);
}

void AddDiamondDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    txtNum->SetText(": " + std::to_string(GameModule::ADS_REWARD_COIN));
}

void AddDiamondDialog::BtnOK() {
    // The reward's coins fly into this dialog's own bar; it closes once they have landed.
    WatchCoinVideo(this, "addDiamond",
                   [this] { StartCoroutine(CloseAfterCoinsLand(this, Hold())); });
}

void RegisterCurrencyDialogs() {
    CoreUI::RegisterPartFile<CoinDiamond>(CoinDiamond::kPath);
    CoreUI::RegisterScreen<AddDiamondDialog>(AddDiamondDialog::kKey, {}, LevelSamples::OverBoard);
}

}  // namespace UI
