#pragma once
// The shop (store packs and a video for coins on one tab, props for coins on the other), its
// list cells, and the coin dialog with the diamond-to-coin offers.
#include <array>
#include <optional>
#include <vector>

#include "core/event_bus.h"
#include "engine/button.h"
#include "engine/image.h"
#include "engine/object.h"
#include "engine/text.h"
#include "meta/game_module.h"
#include "meta/iap_module.h"
#include "meta/item_data.h"
#include "ui/cell_list.h"
#include "ui/dialog.h"
#include "ui/screens.h"

namespace UI {

class CoinDiamond;

// One entry of a shop list: the video for coins ("Ads"), or a store product.
struct ShopEntry {
    bool ads = false;
    GameClient::IAPProduct product;
};

// A cell of the shop's list (and of the coin dialog's pack list).
class ShopItem final : public CoreUI::ListCell {
public:
    static constexpr const char* kPath = "UI/Menu/ShopItem";
    // The video's coins, and its cool-down shared with the other free-coins videos.
    static constexpr int kAdsCoins = 100;

    Engine::Ref<Engine::Image> imgIcon;
    Engine::Ref<Engine::Text> txtPrice, SimpleItemCountText, GiftPackageCoinText,
        GiftPackageItemRevokeText, GiftPackageItemMagicText, GiftPackageItemShufflingText,
        txtColdTime;
    Engine::Ref<Engine::GameObject> BG, Price, BuyBtn, AdsBtn, GiftPackageItem, AdsFree;
    ShopEntry data;

    static void Bind(CoreUI::Bindings<ShopItem>& b);
    void UpdateCell(const ShopEntry& entry);
    void Update() override;
    void BtnConsumable();
    void BtnAds();
};

class ShopDialog final : public CoreUI::Dialog<ShopDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/ShopDialog", CoreUI::ShowMode::Overlay,
                                              "UI/Menu/AlphaBlockBack"};
    ShopDialog() { dialog.holdsLevelClock = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<ShopDialog>& b);

    Engine::Ref<Engine::Button> ShopBtn, CoinBtn;
    Engine::Ref<Engine::GameObject> ShopPanel, CoinPanel;
    Engine::Ref<Engine::Button> revokeItemBuyBtn, magicItemBuyBtn, shuffingItemBuyBtn;
    Engine::Ref<Engine::Text> revokeItemNum, magicItmeNum, shuffingItemNum, revokeItemCost,
        magicItmeCost, shuffingItemCost, revokeItemOwned, magicItmeOwned, shuffingItemOwned;
    std::vector<ShopEntry> showProducts;
    CoreUI::CellList<ShopItem> scroller;
    // Raised by a store purchase made in this opening of the shop.
    GameClient::ClientEvent BuySthEvent;
    bool IsBuy = false;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void BackKey() { OnBtnCloseClick(); }
    // The list again from the store's current products.
    void Refresh();
    void OnShoporCoinBtnClick();
    void BtnBuyRevoke() { BuyProp(GameClient::ItemType::PropRevoke); }
    void BtnBuyMagic() { BuyProp(GameClient::ItemType::PropMagic); }
    void BtnBuyShuffle() { BuyProp(GameClient::ItemType::PropShuffling); }
    // Closes; left from a prop purchase without buying, the free-prop offer follows.
    void OnBtnCloseClick();

private:
    void BuyProp(GameClient::ItemType type);
    void RefreshOwned();
};

// A coins-for-diamonds offer of the coin dialog.
class DtoCItem final : public CoreUI::ListCell {
public:
    static constexpr const char* kPath = "UI/Menu/DtoCItem";
    GameClient::DiamondToCoinData Data;
    Engine::Ref<Engine::Text> txtCoin, txtDiamond;
    Engine::Ref<Engine::Image> imgIcon;
    Engine::Ref<Engine::Button> btnOK;

    static void Bind(CoreUI::Bindings<DtoCItem>& b);
    void SetData(const GameClient::DiamondToCoinData& data);
    void BtnOK();
};

// Coins by the pack (store) on one tab, and for diamonds on the other.
class AddCoinDialog final : public CoreUI::Dialog<AddCoinDialog> {
public:
    static constexpr CoreUI::ScreenKey<> kKey{"UI/Menu/AddCoinDialog"};
    AddCoinDialog() { dialog.holdsLevelClock = true; }
    static void Show() { CoreUI::Show(kKey); }
    static void Bind(CoreUI::Bindings<AddCoinDialog>& b);

    Engine::Ref<Engine::Button> Shoptoggle, Cointoggle;
    Engine::Ref<Engine::GameObject> ShopPanel, CoinPanel;
    Engine::Ref<Engine::Text> txtDiamond;
    CoreUI::CellList<ShopItem> packs;
    CoreUI::CellList<DtoCItem> offers;
    std::vector<ShopEntry> showProducts;

    void OnUIShow(const CoreUI::UIShowArgs& args) override;
    void OnBtnClick();
    void Refresh();
};

// Registers the shop's screens and cells.
void RegisterShopScreens();

}  // namespace UI
