/*
 * Coins and props are amounts on catalogue items, and the work here is to find the item, change
 * its amount and tell the screens. Find goes through Items to the catalogue; without a catalogue
 * the balance reads 0 and a grant changes no amount. Coin changes and purchases end with a
 * GameModule event, raised after the amounts are settled so that listeners read the new values.
 * BuyProp pays through UseCoin and changes the bag within one save batch.
 */
#include "meta/player_module.h"

#include "core/client.h"
#include "engine/log.h"
#include "meta/game_module.h"
#include "meta/item_module.h"
#include "services/service_ui.h"
#include "ui/localized_dict.h"

namespace GameClient {

void ShowPlayerTip(const std::string& key, std::optional<int> arg) {
    ServiceUI::ShowTip(arg ? LocalizedUtil::T(key, *arg) : LocalizedUtil::T(key));
}

void PlayCoinSound() {
    ServiceUI::PlayCoinSound();
}

void PlayerModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    (void)db;
    (void)json;
    if (cb) cb();
}

ItemModule* PlayerModule::Items() const {
    // A catalogue set with SetCatalogue wins over the client's; the result is null while neither
    // exists.
    if (items_) return items_;
    Client* client = Client::Ins();
    return client ? client->Item : nullptr;
}

ItemData* PlayerModule::Find(ItemType type) const {
    ItemModule* items = Items();
    return items ? items->FindItemByType(type) : nullptr;
}

int PlayerModule::Coin() const {
    const ItemData* gold = Find(ItemType::Gold);
    return gold ? gold->NowAmount() : 0;
}

bool PlayerModule::UseCoin(int coin) {
    if (Coin() < coin) {
        ShowPlayerTip("UI_COIN_NOT_ENOUGH");
        return false;
    }
    if (ItemData* gold = Find(ItemType::Gold)) gold->ChangeAmount(-coin);
    GameModule::EventOnRefreshCoinDiamond.Trigger();
    return true;
}

void PlayerModule::AddCoin(int coin, bool isTip) {
    if (ItemData* gold = Find(ItemType::Gold)) gold->ChangeAmount(coin);
    PlayCoinSound();
    GameModule::EventOnRefreshCoinDiamond.Trigger();
    if (isTip) ShowPlayerTip("GAMECLIENT_GAMEMODULE_ADDCOIN", coin);
}

// The tip's key depends on the prop; a type outside the three cases is granted without a tip.
void PlayerModule::AddItem(ItemType type, int num) {
    if (ItemData* item = Find(type)) item->ChangeAmount(num);
    switch (type) {
        case ItemType::PropRevoke:
            ShowPlayerTip("UI_LUCKEYDIALOG_ONUISHOWARGS_1", num);
            break;
        case ItemType::PropMagic:
            ShowPlayerTip("UI_LUCKEYDIALOG_ONUISHOWARGS_2", num);
            break;
        case ItemType::PropShuffling:
            ShowPlayerTip("UI_LUCKEYDIALOG_ONUISHOWARGS_3", num);
            break;
        default:
            break;
    }
}

bool PlayerModule::BuyProp(ItemType type, int num, bool isCost) {
    const int unit = type == ItemType::Grid ? GameModule::PROP_CELL_COST : GameModule::PROP_COST;
    Client::SaveBatch together(Client::Ins());  // the coins and what they bought, or neither
    if (isCost) {
        // The product is taken in 64 bits so that a large num cannot wrap into a small price. A
        // price that passes the check is at most Coin(), so the cast back to int fits.
        const int64_t price = static_cast<int64_t>(unit) * num;
        if (price < 0 || Coin() < price) return false;
        UseCoin(static_cast<int>(price));
    }
    // For Grid only the coins change here; no bag amount is raised.
    if (type != ItemType::Grid) {
        if (ItemData* item = Find(type)) item->ChangeAmount(num);
    }
    GameModule::EventOnRefreshPropNum.Trigger();
    return true;
}

}  // namespace GameClient
