/*
 * Sells coins and props through two dialogs: the shop, with store products and a rewarded video on
 * one tab and props for coins on the other, and the coin dialog, with coin packs and
 * diamond-to-coin offers. ShopEntries filters the store's product list into showProducts, a
 * CellList fills cells by index, and a cell keeps a copy of its entry for its buttons to act on.
 * Changes come back as events: a product refresh rebuilds the lists, a prop count change rewrites
 * the owned counts, and BuySthEvent records a store purchase in IsBuy, which the shop reads when
 * it closes.
 */
#include "level_ui/shop_dialog.h"

#include <cmath>

#include "core/client.h"
#include "core/client_config.h"
#include "core/timers.h"
#include "engine/log.h"
#include "engine/sprite.h"
#include "level_ui/coin_diamond.h"
#include "level_ui/dialog_parts.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/level_samples.h"
#include "meta/item_module.h"
#include "meta/player_module.h"
#include "services/stat_event.h"
#include "ui/localized_dict.h"
#include "ui/ui_helpers.h"

namespace UI {

using GameClient::Client;
using GameClient::GameModule;
using GameClient::IAPModule;
using GameClient::ItemType;
using GameClient::ItemTypeIAP;
using GameClient::ProductType;
using GameClient::StatEvent;

namespace {

// May be null, so the callers below test it before they reach for a module.
Client* Host() {
    return Client::Ins();
}
// Null without a client as well as without a player; code that grants or spends checks it first.
GameClient::PlayerModule* Player() {
    Client* c = Host();
    return c ? c->Player : nullptr;
}
void Tip(const char* key) {
    CoreUI::CommonTip::Show(LocalizedUtil::T(key));
}
std::string Times(int n) {
    return "x" + std::to_string(n);
}

// "Ads", then the store's products the shop sells, in the store's order.
std::vector<ShopEntry> ShopEntries(bool withAds, std::initializer_list<ProductType> kinds) {
    std::vector<ShopEntry> out;
    // Added before the client is checked, so the video stays at index 0 even when there is no
    // store to list.
    if (withAds) out.push_back({true, {}});
    Client* c = Host();
    if (!c || !c->IAP) return out;
    // The products are the outer loop, which is what keeps the store's order whatever the order of
    // kinds; the break adds a product once even if its kind were named twice.
    for (const GameClient::IAPProduct& p : c->IAP->GetProductList())
        for (ProductType kind : kinds)
            if (p.PType() == kind) {
                out.push_back({false, p});
                break;
            }
    return out;
}

// Two tabs over their panels: the selected tab is the one that can't be pressed, in its "On"
// look.
void SelectTab(bool first, Engine::Button& a, Engine::Button& b, Engine::GameObject& panelA,
               Engine::GameObject& panelB) {
    a.SetInteractable(!first);
    b.SetInteractable(first);
    panelA.SetActive(first);
    panelB.SetActive(!first);
    // Runs after both SetInteractable calls because it reads their result back. A tab without an
    // "On" child is left as it is.
    for (Engine::Button* tab : {&a, &b})
        if (Engine::GameObject* on = tab->gameObject()->Find("On"))
            on->SetActive(!tab->interactable());
}

void SetIcon(Engine::Image& image, const std::string& sprite) {
    Engine::SpritePtr s = Engine::LoadSprite("UI/Atlas/Icon", sprite);
    // A catalogue may name a picture this build does not have: the gift stands in.
    if (!s) s = Engine::LoadSprite("UI/Atlas/Icon", "Icon_Gift");
    image.SetSprite(s);
}

}  // namespace

// ---- list cells --------------------------------------------------------------------------------

void ShopItem::Bind(CoreUI::Bindings<ShopItem>& b) {
    using I = ShopItem;
    b.Field("imgIcon", &I::imgIcon)
        .Field("BG", &I::BG)
        .Field("Price", &I::Price)
        .Field("txtPrice", &I::txtPrice)
        .Field("BuyBtn", &I::BuyBtn)
        .Field("AdsBtn", &I::AdsBtn)
        .Field("AdsFree", &I::AdsFree)
        .Field("txtColdTime", &I::txtColdTime)
        .Field("SimpleItemCountText", &I::SimpleItemCountText)
        .Field("GiftPackageItem", &I::GiftPackageItem)
        .Field("GiftPackageCoinText", &I::GiftPackageCoinText)
        .Field("GiftPackageItemRevokeText", &I::GiftPackageItemRevokeText)
        .Field("GiftPackageItemMagicText", &I::GiftPackageItemMagicText)
        .Field("GiftPackageItemShufflingText", &I::GiftPackageItemShufflingText);
    b.On("BtnConsumable", &I::BtnConsumable).On("BtnAds", &I::BtnAds);
}

// A cell may have shown another sort of entry before, so both branches switch the shared parts on
// or off themselves instead of relying on how the cell was left.
void ShopItem::UpdateCell(const ShopEntry& entry) {
    data = entry;
    if (entry.ads) {
        Price->SetActive(false);
        BuyBtn->SetActive(false);
        BG->SetActive(false);
        GiftPackageItem->SetActive(false);
        SimpleItemCountText->gameObject()->SetActive(true);
        SimpleItemCountText->SetText(Times(kAdsCoins));
        SetIcon(*imgIcon, "Icon_Coin_5");
        AdsBtn->SetActive(true);
        // Sets the countdown or the free label at once instead of a frame later; it reads data,
        // which is therefore stored first.
        Update();
        return;
    }
    const GameClient::IAPProduct& p = entry.product;
    BuyBtn->SetActive(true);
    switch (p.PType()) {
        case ProductType::Coin:
        case ProductType::SingleItem: {
            // The amount is the second value of the first goods entry: a first entry of [kind, 5]
            // reads "x5", and a product without goods reads "x0".
            const int count = p.Goods && p.Goods->Count() > 0 ? p.Goods[0][1]->OptInt(0) : 0;
            SimpleItemCountText->SetText(Times(count));
            SimpleItemCountText->gameObject()->SetActive(true);
            GiftPackageItem->SetActive(false);
            break;
        }
        case ProductType::GiftPackage:
            SimpleItemCountText->gameObject()->SetActive(false);
            GiftPackageItem->SetActive(true);
            // The coins stand as a bare number and the props with a times sign, so a pack of 1000
            // coins and 2 of each prop reads "1000" and "x2".
            GiftPackageCoinText->SetText(std::to_string(p.Amount(ItemTypeIAP::Coin)));
            GiftPackageItemRevokeText->SetText(Times(p.Amount(ItemTypeIAP::RevokeItem)));
            GiftPackageItemMagicText->SetText(Times(p.Amount(ItemTypeIAP::MagicItem)));
            GiftPackageItemShufflingText->SetText(Times(p.Amount(ItemTypeIAP::ShufflingItem)));
            break;
        // ShopEntries is asked for just the three kinds above, so this catches a kind added to a
        // list without a case here.
        default:
            Engine::Log::Error("内购类型错误：无此类型道具");
            break;
    }
    BG->SetActive(true);
    Price->SetActive(true);
    AdsBtn->SetActive(false);
    SetIcon(*imgIcon, p.ImgName);
    txtPrice->SetText(p.LocalPrice());
}

// Runs per frame for the video cell alone. The cool-down lives in the game module, so the cell
// follows it even when something else started it.
void ShopItem::Update() {
    if (!data.ads) return;
    Client* c = Host();
    const float cold = c && c->Game ? static_cast<float>(c->Game->AdsColdTime) : 0.0f;
    txtColdTime->gameObject()->SetActive(cold > 0);
    AdsFree->SetActive(cold <= 0);
    // Rounded up, so that the last fraction of a second still reads as one: 0.2 shows as 1 and
    // 12.3 as 13, and zero is not shown while the video is still barred.
    if (cold > 0) txtColdTime->SetText(GameClient::SUtility::Kit_NumToTime(std::ceil(cold)));
}

void ShopItem::BtnAds() {
    // Counted before the cool-down check, so a press that ends in the tip is in the statistics
    // too.
    StatEvent::AdRewardAnyClick.Trigger("scenes", "GetCoin", "local", "ShopDialog");
    Client* c = Host();
    if (!c || !c->Game || !c->Game->IsCanWatchVideo()) {
        Tip("UI_MAINBOARD_BTNADDDIAMOND");
        return;
    }
    // The cell may be gone when the video ends. The reward therefore does not depend on it: the
    // callback looks the client and the player up again, and only the flying coins need the cell.
    Engine::Ref<ShopItem> self(this);
    CoreUI::WatchVideo(this, [self] {
        Client* host = Host();
        if (GameClient::PlayerModule* p = Player()) p->AddCoin(kAdsCoins, false);
        // The cool-down starts with the reward, not with the press, so a video that does not reach
        // this callback leaves it as it was.
        if (host && host->Game) host->Game->AdsColdTime = GameModule::ADS_COLDTIME;
        Tip("UI_GET_ITEM_SUCCESS");
        StatEvent::AdRewardAnyFinish.Trigger("scenes", "GetCoin", "local", "ShopDialog");
        if (self) FlyCoins(self.Get(), self->imgIcon->gameObject()->position());
    });
}

void ShopItem::BtnConsumable() {
    if (data.ads) return;
    // A copy, because a product refresh during the purchase may give this cell another entry; the
    // callback must still speak of the product that was bought.
    const GameClient::IAPProduct product = data.product;
    Engine::Ref<ShopItem> self(this);
    BuyProduct(this, product, [self, product](const JArrayPtr& goods) {
        Tip("UI_BUYPROPDIALOG_BTNOK");
        // Comes before the shop's Refresh, which may refill this cell. A product whose goods hold
        // no coins shows the tip without the flight.
        if (self && CoinsIn(goods) > 0)
            FlyCoins(self.Get(), self->imgIcon->gameObject()->position());
        // This cell also serves the coin dialog's packs, so the shop need not be open; then there
        // is no list to refresh and no purchase to note.
        if (ShopDialog* shop = ShopDialog::Ins()) {
            shop->Refresh();
            shop->BuySthEvent.Trigger();
        }
        if (product.ID == 352) StatEvent::Gold1000BuyFinish.Trigger();
        if (product.ID == 346) StatEvent::StorePack1BuyFinish.Trigger();
    });
}

void DtoCItem::Bind(CoreUI::Bindings<DtoCItem>& b) {
    b.Field("txtCoin", &DtoCItem::txtCoin)
        .Field("txtDiamond", &DtoCItem::txtDiamond)
        .Field("imgIcon", &DtoCItem::imgIcon)
        .Field("btnOK", &DtoCItem::btnOK);
    b.On("BtnOK", &DtoCItem::BtnOK);
}

void DtoCItem::SetData(const GameClient::DiamondToCoinData& data) {
    Data = data;
    txtCoin->SetText(Times(data.Coin));
    txtDiamond->SetText(std::to_string(data.Diamond));
    SetIcon(*imgIcon, data.ImgPath);
    if (imgIcon->sprite()) imgIcon->SetNativeSize();
}

void DtoCItem::BtnOK() {
    GameClient::PlayerModule* p = Player();
    // A price equal to the balance passes: 60 diamonds buy an offer of 60 and leave 0, while 59
    // give the tip and change nothing.
    if (!p || p->Diamond < Data.Diamond) {
        Tip("UI_LUCKYTURNUPGRADEDIALOG_BTNOK");
        return;
    }
    p->Diamond = p->Diamond - Data.Diamond;
    p->AddCoin(Data.Coin, false);
    Tip("UI_BUYPROPDIALOG_BTNOK");
    FlyCoins(this, imgIcon->gameObject()->position());
}

// ---- the shop ----------------------------------------------------------------------------------

void ShopDialog::Bind(CoreUI::Bindings<ShopDialog>& b) {
    using D = ShopDialog;
    b.Field("ShopBtn", &D::ShopBtn)
        .Field("CoinBtn", &D::CoinBtn)
        .Field("ShopPanel", &D::ShopPanel)
        .Field("CoinPanel", &D::CoinPanel)
        .Field("scroller", &D::scroller)
        .Field("revokeItemBuyBtn", &D::revokeItemBuyBtn)
        .Field("magicItemBuyBtn", &D::magicItemBuyBtn)
        .Field("shuffingItemBuyBtn", &D::shuffingItemBuyBtn)
        .Field("revokeItemNum", &D::revokeItemNum)
        .Field("magicItmeNum", &D::magicItmeNum)
        .Field("shuffingItemNum", &D::shuffingItemNum)
        .Field("revokeItemCost", &D::revokeItemCost)
        .Field("magicItmeCost", &D::magicItmeCost)
        .Field("shuffingItemCost", &D::shuffingItemCost)
        .Field("revokeItemOwned", &D::revokeItemOwned)
        .Field("magicItmeOwned", &D::magicItmeOwned)
        .Field("shuffingItemOwned", &D::shuffingItemOwned);
    b.On("OnShoporCoinBtnClick", &D::OnShoporCoinBtnClick)
        .On("BtnBuyRevoke", &D::BtnBuyRevoke)
        .On("BtnBuyMagic", &D::BtnBuyMagic)
        .On("BtnBuyShuffle", &D::BtnBuyShuffle)
        .On("OnBtnCloseClick", &D::OnBtnCloseClick);
}

void ShopDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    IsBuy = false;
    Listen(BuySthEvent, [this] { IsBuy = true; });
    // The listeners are in place before UpdateProducts is called at the end, so a refresh that
    // arrives at once still reaches the list.
    Listen(IAPModule::EventOnRefreshProducts, [this] { Refresh(); });
    Listen(GameModule::EventOnRefreshPropNum, [this] { RefreshOwned(); });
    // Amount and price per purchase are constants, so they are written once per opening; the owned
    // counts change and have their own refresh.
    for (Engine::Text* count : {revokeItemNum.Get(), magicItmeNum.Get(), shuffingItemNum.Get()})
        count->SetText(Times(GameModule::PROP_NUM_IN_SHOP));
    for (Engine::Text* cost : {revokeItemCost.Get(), magicItmeCost.Get(), shuffingItemCost.Get()})
        cost->SetText(std::to_string(GameModule::PROP_COST_IN_SHOP));
    RefreshOwned();
    SelectTab(true, *ShopBtn, *CoinBtn, *ShopPanel, *CoinPanel);  // the store first
    // Shows the products already known, so the list is not blank while the store answers.
    Refresh();
    // The products come again from the store (its prices may have changed); the list follows
    // through the store's refresh event.
    if (Client* c = Host(); c && c->IAP) c->IAP->UpdateProducts();
}

void ShopDialog::Refresh() {
    showProducts =
        ShopEntries(true, {ProductType::Coin, ProductType::SingleItem, ProductType::GiftPackage});
    // The callback looks entries up by index in the member showProducts, so the vector and the
    // count given to Show must change together. Index 0 is the video.
    scroller.Show(static_cast<int>(showProducts.size()), [this](ShopItem& cell, int index) {
        cell.UpdateCell(showProducts[static_cast<size_t>(index)]);
    });
}

void ShopDialog::RefreshOwned() {
    Client* c = Host();
    // A prop the item module does not know, or a missing module, counts as 0 owned.
    auto owned = [c](ItemType type) {
        const GameClient::ItemData* item = c && c->Item ? c->Item->FindItemByType(type) : nullptr;
        return LocalizedUtil::T("UI_SHOPDIALOG_OWNED", item ? item->NowAmount() : 0);
    };
    revokeItemOwned->SetText(owned(ItemType::PropRevoke));
    magicItmeOwned->SetText(owned(ItemType::PropMagic));
    shuffingItemOwned->SetText(owned(ItemType::PropShuffling));
}

// Both tabs lead here, and the state of ShopBtn tells which one was pressed. It can be pressed
// only while its panel is hidden, so interactable means that the store was asked for, and not
// interactable means the props.
void ShopDialog::OnShoporCoinBtnClick() {
    SelectTab(ShopBtn->interactable(), *ShopBtn, *CoinBtn, *ShopPanel, *CoinPanel);
}

void ShopDialog::BuyProp(ItemType type) {
    GameClient::PlayerModule* p = Player();
    // A missing player and a refused purchase end in the same tip.
    if (!p || !p->BuyProp(type, GameModule::PROP_NUM_IN_SHOP, true)) {
        Tip("UI_COIN_NOT_ENOUGH");
        return;
    }
    Tip("UI_BUYPROPDIALOG_BTNOK");
}

void ShopDialog::OnBtnCloseClick() {
    // Read before Close, so that the choice below does not hang on what closing does to the
    // dialog.
    const bool bought = IsBuy;
    Close();
    // Left from the prop purchase dialog without buying: one last offer of the prop for a
    // video (not for the extra cell).
    BuyPropDialog* under = BuyPropDialog::Ins();
    if (!Closing() || bought || !under || under->type == ItemType::Grid) return;
    // Asked after closing, when the purchase dialog should be uppermost again; if another screen
    // lies over it, the offer is left out.
    if (CoreUI::IsOnTop(BuyPropDialog::kKey)) ItemTipDialog::Show(static_cast<int>(under->type));
}

// ---- the coin dialog ---------------------------------------------------------------------------

void AddCoinDialog::Bind(CoreUI::Bindings<AddCoinDialog>& b) {
    using D = AddCoinDialog;
    b.Field("Shoptoggle", &D::Shoptoggle)
        .Field("Cointoggle", &D::Cointoggle)
        .Field("ShopPanel", &D::ShopPanel)
        .Field("CoinPanel", &D::CoinPanel)
        .Field("txtDiamond", &D::txtDiamond)
        .Field("packs", &D::packs)
        .Field("offers", &D::offers);
    b.On("OnBtnClick", &D::OnBtnClick);
}

void AddCoinDialog::OnUIShow(const CoreUI::UIShowArgs&) {
    Listen(IAPModule::EventOnRefreshProducts, [this] { Refresh(); });
    auto diamonds = [this] {
        GameClient::PlayerModule* p = Player();
        txtDiamond->SetText(std::to_string(p ? static_cast<int>(p->Diamond) : 0));
    };
    Listen(GameModule::EventOnRefreshCoinDiamond, diamonds);
    // The event tells of later changes only, so the first amount is written by hand.
    diamonds();
    SelectTab(true, *Shoptoggle, *Cointoggle, *ShopPanel, *CoinPanel);
    Refresh();
}

void AddCoinDialog::Refresh() {
    // No video entry here, so index 0 is the first coin pack.
    showProducts = ShopEntries(false, {ProductType::Coin});
    packs.Show(static_cast<int>(showProducts.size()), [this](ShopItem& cell, int index) {
        cell.UpdateCell(showProducts[static_cast<size_t>(index)]);
    });
    Client* c = Host();
    const std::vector<GameClient::DiamondToCoinData> list =
        c && c->Game ? c->Game->listDtoC : std::vector<GameClient::DiamondToCoinData>{};
    // The list is a local, so the callback holds its own copy and can still fill cells after this
    // method has returned; the packs above read a member instead.
    offers.Show(static_cast<int>(list.size()), [list](DtoCItem& cell, int index) {
        cell.SetData(list[static_cast<size_t>(index)]);
    });
}

void AddCoinDialog::OnBtnClick() {
    // The same reading of the tabs as in the shop: an interactable Shoptoggle means its panel is
    // hidden and was just asked for.
    SelectTab(Shoptoggle->interactable(), *Shoptoggle, *Cointoggle, *ShopPanel, *CoinPanel);
}

void RegisterShopScreens() {
    // One registration of ShopItem covers both lists that use it, the shop's and the coin dialog's
    // packs.
    CoreUI::RegisterPartFile<ShopItem>(ShopItem::kPath);
    CoreUI::RegisterPartFile<DtoCItem>(DtoCItem::kPath);
    CoreUI::RegisterScreen<ShopDialog>(ShopDialog::kKey, {}, LevelSamples::OverBoard);
    CoreUI::RegisterScreen<AddCoinDialog>(AddCoinDialog::kKey, {}, LevelSamples::OverBoard);
}

}  // namespace UI
