#pragma once
// The currency bar (the player's coins with a plus button that leads to more) and its fly
// effect, and the dialog that trades a rewarded video for coins.
#include <vector>

#include "core/event_bus.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/singleton.h"
#include "engine/text.h"
#include "engine/tween.h"
#include "meta/item_data.h"
#include "ui/dialog.h"
#include "ui/screen_file.h"
#include "ui/screens.h"
#include "ui/ui_behaviour.h"

namespace UI {

class CoinDiamond final : public Engine::Singleton<CoinDiamond> {
public:
    Engine::Ref<Engine::Text> txtCoin;
    Engine::Ref<Engine::GameObject> trsCoin;
    // The diamond row of a bar that shows one (no layout does today: the game sells coins).
    Engine::Ref<Engine::Text> txtDiamond;
    Engine::Ref<Engine::GameObject> trsDiamond;
    const char* goEff = "Effect/Eff_Coin";

    static constexpr const char* kPath = "UI/Menu/CoinDiamond";
    // The dialogs that sell or give coins carry one, placed from their files:
    // {"use": "UI/Menu/CoinDiamond", "name": "Currency", "pos": [x, y]}.
    static void Bind(CoreUI::Bindings<CoinDiamond>& b);

    void OnEnable() override;
    void OnDisable() override;
    // Copies still in flight live on the tip layer: they go with the bar.
    void OnDestroy() override;
    void Refresh();
    // Copies of the coin (or diamond) fly from `posSpawn` (world) to the bar's icon on the tip
    // layer; each is gone a second after it started. The flight runs on real time, so it also
    // moves under a dialog that stopped game time.
    void GetCurrencyEff(Engine::Vec3 posSpawn, GameClient::CurrencyType type);
    // Where rewards with no place of their own start their flight (world units).
    [[nodiscard]] static Engine::Vec3 ScreenCentre();
    // The reward of a watched free-coins video: the coins, the video's cool-down, the tip, and
    // the coins flying to the open bar, from `from` (the offer's coin) or the screen's middle.
    static void GiveVideoCoins(Engine::GameObject* from = nullptr);
    // While the copies now in flight are on their way, the bar keeps showing `amount` (the
    // coins before the reward); it shows the player's coins as they land, with a little pop.
    void CountIn(int amount);
    void BtnAddCoin();
    void BtnAddDiamond() { BtnAddCoin(); }
    // Copies in flight (for the screen's own checks).
    [[nodiscard]] int Flying() const { return flying_; }

private:
    Engine::Routine Fly(Engine::Ref<Engine::GameObject> coin, Engine::Vec3 target);
    // The last copy of a flight has landed: the number catches up.
    void Landed();
    GameClient::ClientEvent::Subscription coins_;
    int flying_ = 0;
    bool countingIn_ = false;
    Engine::Sequence pop_;
    std::vector<Engine::Ref<Engine::GameObject>> copies_;
};

class AddDiamondDialog final : public CoreUI::Dialog<AddDiamondDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/AddDiamondDialog"};
    AddDiamondDialog() { dialog.stopsGameTime = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<AddDiamondDialog>& b);

    Engine::Ref<Engine::Text> txtNum;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void BackKey() { BtnCancel(); }
    void BtnOK();
    void BtnCancel() { Close(); }
};

// Registers the currency dialogs.
void RegisterCurrencyDialogs();

}  // namespace UI
