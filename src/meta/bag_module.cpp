/*
 * Keeps the player's item amounts and moves them in and out of the save. Init attaches the
 * catalogue, restores the saved entries and then carries over the amounts stored under "ModGame".
 * After that AcquireItemInfo creates an entry the first time an item is needed, and
 * OnAmountChanged saves and tells the listeners. An entry needs the catalogue's data for its id,
 * so without a catalogue nothing can be added. Saved entries that can't be placed wait in kept_
 * and are written back by ToJsonValue.
 */
#include "meta/bag_module.h"

#include <charconv>

#include "core/client.h"
#include "engine/log.h"
#include "meta/item_module.h"

namespace GameClient {

namespace {

// A whole number from a number node or a decimal text, read (and saturated) as the JSON
// accessors read them; nothing for anything else.
std::optional<int> ReadInt(const JTokenPtr& node) {
    // The text "12" gives 12 with both defaults and is accepted; "abc" gives 0 and then 1, and is
    // refused.
    if (!node) return std::nullopt;
    if (node->IsNumber()) return node->GetInt();
    // OptInt falls back on its default only for text that is no number.
    if (node->IsString() && node->OptInt(0) == node->OptInt(1)) return node->OptInt(0);
    return std::nullopt;
}

}  // namespace

void BagModule::Attach(ItemModule* catalogue) {
    catalogue_ = catalogue;
    // The link goes both ways: the catalogue learns of this bag too.
    if (catalogue_) catalogue_->SetBag(this);
}

void BagModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    (void)db;
    // A catalogue attached beforehand stays; the client's is taken only when there is none.
    if (!catalogue_ && Client::Ins()) Attach(Client::Ins()->Item);
    // Restore must come first: Migrate writes its amounts over the restored entries, and in the
    // other order the saved ones would win.
    Restore(json);
    Migrate(json);
    if (cb) cb();
}

void BagModule::Restore(const JObjectPtr& json) {
    JObjectPtr obj = json ? json["ModBag"]->OptObject() : JObject::New();
    kept_ = JObject::New();
    for (const auto& [name, value] : *obj) {
        if (!value->IsObject()) continue;  // a member of the wrong kind keeps the default
        // The ID inside the entry decides which item it is; the member's name matters only when
        // the entry is kept unread.
        const auto id = ReadInt(value["ID"]);
        const auto amount = ReadInt(value["Amount"]);
        const ItemData* data = id && catalogue_ ? (*catalogue_)[*id] : nullptr;
        if (!id || !amount || !data) {
            // An item of a newer version, or an entry this version can't read: carried as it
            // is through every save, so nothing of it is lost.
            if (id && amount) Engine::Log::Error("Can not find item with ID: {}", *id);
            kept_->Add(name, value);
            continue;
        }
        // An entry already in the bag is updated in place, so pointers handed out earlier stay
        // good.
        if (BagItemInfo* info = (*this)[*id]) {
            info->SetAmount(*amount);
            continue;
        }
        // A new entry never starts below zero: a saved -3 becomes 0.
        itemList.emplace(*id, std::make_unique<BagItemInfo>(this, data, std::max(0, *amount)));
    }
}

void BagModule::Migrate(const JObjectPtr& json) {
    JObjectPtr game = json ? json["ModGame"]->OptObject() : JObject::New();
    const int coin = game["Coin"]->OptInt(0);
    (void)game["Diamond"]->OptInt(-1);
    const int revoke = game["Prop_RevokeNum"]->OptInt(5);
    const int magic = game["Prop_MagicNum"]->OptInt(5);
    const int shuffle = game["Prop_ShufflingNum"]->OptInt(5);
    const std::pair<ItemType, int> olds[] = {{ItemType::Gold, coin},
                                             {ItemType::PropRevoke, revoke},
                                             {ItemType::PropMagic, magic},
                                             {ItemType::PropShuffling, shuffle}};
    for (const auto& [type, value] : olds) {
        // Zero or less means there is nothing to carry over, and the entry keeps its restored
        // amount.
        if (value <= 0 || !catalogue_) continue;
        const ItemData* data = catalogue_->FindItemByType(type);
        if (!data) continue;
        if (BagItemInfo* info = AcquireItemInfo(data->ID)) info->SetAmountSilently(value);
    }
    JTokenPtr papers = game["WallpaperInfo"];
    if (papers->IsObject() && catalogue_) {
        // The old save names wallpapers by their place in this list, counted from 1: "3" is
        // items[2]. Changing the order GetItems returns would unlock other pictures.
        const std::vector<ItemData*> items = catalogue_->GetItems(ItemType::WallPaper);
        for (const auto& [name, value] : *papers->AsObject()) {
            int number = 0;
            auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
            // The whole name must be a number: "3a" stops early and an overflowing one reports an
            // error, and both become 0, which the next test skips.
            if (ec != std::errc() || p != name.data() + name.size()) number = 0;
            if (number <= 0 || number > static_cast<int>(items.size())) continue;
            // An entry without IsLock counts as locked and gives nothing.
            if (!value->IsObject() || value["IsLock"]->OptBool(true)) continue;
            items[number - 1]->ChangeAmount(1);
        }
    }
    if (Client::IsInited()) Client::Ins()->SaveData();
}

JObjectPtr BagModule::ToJsonValue() {
    auto obj = JObject::New();
    for (const auto& [id, info] : itemList) obj->Add(std::to_string(id), info->ToJson());
    // Live entries go in first and win: a kept one is added only if its name is still free.
    if (kept_)
        for (const auto& [name, value] : *kept_)
            if (!obj->ContainsKey(name)) obj->Add(name, value);
    return obj;
}

// The bag owns the entry. The pointer is null for an item not in the bag, and holds until
// RemoveItem erases that id or the bag goes.
BagItemInfo* BagModule::operator[](int id) const {
    auto it = itemList.find(id);
    return it == itemList.end() ? nullptr : it->second.get();
}

BagItemInfo* BagModule::FindItemByType(ItemType type) const {
    // The map is sorted by id, so of several items of one type the lowest id is found.
    for (const auto& [id, info] : itemList)
        if (info->Data && info->Data->itemType == type) return info.get();
    return nullptr;
}

std::vector<BagItemInfo*> BagModule::GetItems(ItemType type) const {
    std::vector<BagItemInfo*> out;
    for (const auto& [id, info] : itemList)
        if (info->Data && info->Data->itemType == type) out.push_back(info.get());
    return out;
}

std::vector<BagItemInfo*> BagModule::GetEnumerator() const {
    std::vector<BagItemInfo*> out;
    for (const auto& [id, info] : itemList) out.push_back(info.get());
    return out;
}

// Unlike operator[], this adds a missing item, starting at the catalogue's InitAmount, and from
// then on it is saved with the rest. Null only when the catalogue doesn't know the id.
BagItemInfo* BagModule::AcquireItemInfo(int id) {
    if (BagItemInfo* info = (*this)[id]) return info;
    const ItemData* data = catalogue_ ? (*catalogue_)[id] : nullptr;
    if (!data) {
        Engine::Log::Error("Item {} not exist !", id);
        return nullptr;
    }
    auto owned = std::make_unique<BagItemInfo>(this, data, data->InitAmount);
    BagItemInfo* info = owned.get();
    itemList.emplace(id, std::move(owned));
    return info;
}

void BagModule::AddItem(int id, int amount) {
    if (BagItemInfo* info = AcquireItemInfo(id)) info->ChangeAmount(amount);
}

// Destroys the entry, so pointers to it must not be used afterwards. It neither saves nor fires
// ItemAmountChange.
void BagModule::RemoveItem(int id) {
    itemList.erase(id);
}

void BagModule::ApplyItemAmount(const JArrayPtr& itemArr, std::vector<RewardItemInfo>* list) {
    if (!itemArr) return;
    std::vector<RewardItemInfo> local;
    // Sync needs a list to write to, so a caller who passes none gets a local one that is dropped
    // at the end.
    std::vector<RewardItemInfo>& out = list ? *list : local;
    for (const JTokenPtr& node : *itemArr) {
        if (!node->IsArray() || !catalogue_) continue;
        // The first element of each inner array is the item's id. An entry with an unreadable or
        // unknown id is skipped and the others still apply.
        const auto id = ReadInt(node[0]);
        if (!id) continue;
        if (ItemData* data = (*catalogue_)[*id]) data->Sync(node->AsArray(), out);
    }
}

void BagModule::OnAmountChanged(int id, int oldAmount, int newAmount) {
    // The save is asked for before the event, so it doesn't wait on what the listeners do.
    if (Client::IsInited()) Client::Ins()->SaveData();
    ItemAmountChange.Trigger({id, oldAmount, newAmount});
}

}  // namespace GameClient
