#pragma once
// The gift offers: the piggy bank (emptied from 1000 coins by three videos or one of three store
// products), the time-limited pack (48 hours from its first showing) and the new-player pack
// (once, with a wallpaper).
#include <optional>

#include "engine/button.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/slider.h"
#include "engine/text.h"
#include "meta/iap_module.h"
#include "ui/dialog.h"
#include "ui/screens.h"

namespace UI {

class PiggyBankDialog final : public CoreUI::Dialog<PiggyBankDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/PiggyBankDialog"};
    static constexpr int CoinCountLimit = 1000;
    PiggyBankDialog() { dialog.stopsGameTime = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<PiggyBankDialog>& b);

    int CoinCount = 0;
    std::optional<GameClient::IAPProduct> coin1Product, coin3Product, coin5Product;

    Engine::Ref<Engine::Slider> sliderBank;
    Engine::Ref<Engine::Text> txtBank, txtCoin1, txtCoin3, txtCoin5, txtPrice1, txtPrice3,
        txtPrice5, txtAdsTimes;
    // Grey below 1000 coins (pressed, they say why).
    Engine::Ref<Engine::Button> btnBuy1, btnBuy3, btnBuy5, btnAds;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void RefreshSliderValue();
    void OnBuyBtnClick() { Buy(coin1Product, 1); }
    void OnBuyBtn_3_Click() { Buy(coin3Product, 3); }
    void OnBuyBtn_5_Click() { Buy(coin5Product, 5); }
    void OnBuyAdsBtnClick();

private:
    void Buy(const std::optional<GameClient::IAPProduct>& product, int times);
};

class TimeLimitGiftDialog final : public CoreUI::Dialog<TimeLimitGiftDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/TimeLimitGiftDialog"};
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<TimeLimitGiftDialog>& b);

    std::optional<GameClient::IAPProduct> firstGift;
    // The pack's goods (coins and the three props) and price.
    Engine::Ref<Engine::Text> txtCoin, txtItem1, txtItem2, txtItem3, txtPrice;
    Engine::Ref<Engine::Text> txtTime;
    Engine::Ref<Engine::Button> btnBuy;

    // Created: the sale starts (on the first opening only) and the clock text follows the game
    // flow's once-a-second tick until the dialog goes.
    void Awake() override;
    void OnDestroy() override;
    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    // The game flow ticks the clock text only from the level the sale runs from; the sale's time
    // passes before that all the same, so an open dialog keeps its text current itself.
    void Update() override;
    void ReFreshTimeTxt();
    void OnBuyClick();
    void OnCloseClick() { Close(); }
    void BackKey() { OnCloseClick(); }

private:
    float sinceRefresh_ = 0;
};

class NewPlayerRewardDialog final : public CoreUI::Dialog<NewPlayerRewardDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/NewPlayerRewardDialog"};
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<NewPlayerRewardDialog>& b);

    std::optional<GameClient::IAPProduct> firstGift;
    Engine::Ref<Engine::Text> txtCoin, txtItem1, txtItem2, txtItem3, txtPrice;
    Engine::Ref<Engine::Image> imgWallpaper;
    Engine::Ref<Engine::Text> txtWallpaper;
    Engine::Ref<Engine::Button> btnBuy;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnBuyBtnClick();
    void OnExitBtnClick() { Close(); }
    void BackKey() { OnExitBtnClick(); }
};

// Registers the gift dialogs.
void RegisterGiftScreens();

}  // namespace UI
