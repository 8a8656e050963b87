/*
 * Loads the item catalogue and routes amount changes on its rows to the bag. A row holds only
 * fixed data; the amount owned sits in a bag entry, which ItemData looks up by ID at each call.
 * Changes pass from ItemData to BagItemInfo, which limits them and tells the bag. Load has to run
 * before lookups find anything, and running it again destroys the old rows, so pointers to them
 * must not be kept across it.
 */
#include "meta/item_module.h"

#include "core/client.h"
#include "engine/log.h"
#include "meta/bag_module.h"

namespace GameClient {

using CorePlugin::Data::Json::JArray;

// ---- ItemData ----

void ItemData::Sync(const JArrayPtr& arr, std::vector<RewardItemInfo>& list) {
    (void)list;
    // The pair is [id, amount], and the amount replaces the current one instead of adding to it. A
    // null array changes nothing.
    if (arr) SetAmount(arr[1]->OptInt(0));
}

BagItemInfo* ItemData::MyInfo() const {
    BagModule* bag = owner_ ? owner_->Bag() : nullptr;
    return bag ? (*bag)[ID] : nullptr;
}

// Gold without a bag entry reports the row's starting amount; other items without one count as 0.
int ItemData::NowAmount() const {
    if (const BagItemInfo* info = MyInfo()) return info->Amount;
    return itemType == ItemType::Gold ? static_cast<int>(InitAmount) : 0;
}

// Asks the bag for an entry when there is none yet, and returns false if none can be had.
bool ItemData::ChangeAmount(int delta) {
    BagItemInfo* info = MyInfo();
    if (!info) {
        BagModule* bag = owner_ ? owner_->Bag() : nullptr;
        if (bag) info = bag->AcquireItemInfo(ID);
    }
    return info ? info->ChangeAmount(delta) : false;
}

void ItemData::SetAmount(int amount) {
    BagItemInfo* info = MyInfo();
    if (!info) {
        // Zero or less needs no entry, so none is created just to hold nothing.
        if (amount <= 0) return;
        BagModule* bag = owner_ ? owner_->Bag() : nullptr;
        if (bag) info = bag->AcquireItemInfo(ID);
    }
    if (info) info->SetAmount(amount);
}

// ---- ItemInfo and friends ----

namespace {
const ItemData* LookUp(int id) {
    Client* client = Client::Ins();
    return client && client->Item ? (*client->Item)[id] : nullptr;
}
}  // namespace

// Data is declared before Amount in the class, so it is already set when Amount reads it. An
// unknown id gives null Data and amount 0.
ItemInfo::ItemInfo(int id)
    : Data(LookUp(id)), Amount(Data ? static_cast<int>(Data->InitAmount) : 0) {}

ItemInfo::ItemInfo(int id, int amount) : Data(LookUp(id)), Amount(amount) {}

bool BagItemInfo::ChangeAmount(int delta) {
    if (delta == 0) return false;
    // Added in 64 bits so that a large gain cannot overflow; it is cut to INT32_MAX below. A cost
    // above the balance is refused whole: 50 with a delta of -80 stays 50 and returns false.
    const int64_t next = static_cast<int64_t>(Amount) + delta;
    if (next < 0) return false;
    SetAmount(next > INT32_MAX ? INT32_MAX : static_cast<int>(next));
    // True means the change was accepted, not that all of it fitted: SetAmount may still cut it at
    // MaxAmount.
    return true;
}

void BagItemInfo::SetAmount(int amount) {
    int value = amount;
    if (value < 0) value = 0;
    const int cap = Data ? static_cast<int>(Data->MaxAmount) : 0;
    // A MaxAmount of 0 means no cap. With a cap of 99, setting 120 stores 99.
    if (cap > 0 && value > cap) value = cap;
    const int old = Amount;
    // The bag hears of real changes only; setting 120 again at a full 99 ends here.
    if (value == old) return;
    Amount = value;
    if (bag_) bag_->OnAmountChanged(Data ? static_cast<int>(Data->ID) : 0, old, value);
}

void BagItemInfo::Use(int amount, const JArrayPtr& args,
                      const std::function<void(bool)>& callback) {
    if (Amount >= amount && Data) {
        // Nothing is deducted here; that is left to OnUse. Data points to const, but Load creates
        // the rows as non-const objects, so the cast is valid.
        const_cast<ItemData*>(Data)->OnUse(amount, args, callback);
        return;
    }
    if (callback) callback(false);
}

JObjectPtr BagItemInfo::ToJson() const {
    auto obj = JObject::New();
    obj->Add("ID", Data ? static_cast<int>(Data->ID) : 0);
    obj->Add("Amount", static_cast<int>(Amount));
    return obj;
}

void RewardItemInfo::OnUIGet() {
    // The origin item's row handles the reward if there is one, yet it is handed this reward, with
    // this amount.
    const ItemData* target = OriginItem && OriginItem->Data ? OriginItem->Data : Data;
    if (target) const_cast<ItemData*>(target)->OnUIGet(*this);
}

JArrayPtr RewardItemInfo::EncodeListParam(const std::vector<RewardItemInfo>& list) {
    auto arr = JArray::New();
    for (const RewardItemInfo& r : list) {
        auto pair = JArray::New();
        pair->Add(r.Data ? static_cast<int>(r.Data->ID) : 0);
        pair->Add(static_cast<int>(r.Amount));
        arr->Add(pair);
    }
    return arr;
}

// ---- ItemModule ----

void ItemModule::Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) {
    (void)json;
    Load(db);
    if (cb) cb();
}

void ItemModule::Load(const JsonLiteDB& db) {
    // Both containers are emptied together because order_ points into the rows itemList owns. If
    // the table is missing, the catalogue stays empty.
    itemList.clear();
    order_.clear();
    const JsonLiteDB::Table* table = db["Item"];
    if (!table) {
        Engine::Log::Error("[Item] the \"Item\" table is missing");
        if (Client* client = Client::Ins())
            client->ReportDataFault("the \"Item\" table is missing");
        return;
    }
    auto reader = table->GetReader();
    while (reader.Read()) {
        auto idNode = reader["ID"];
        if (!idNode || !idNode->IsNumber()) {
            Engine::Log::Error("[Item] \"Item\" row {}: \"ID\" is not an integer",
                               reader.index + 1);
            continue;
        }
        auto data = std::make_unique<ItemData>(this);
        data->ID = idNode->OptInt(0);
        // The first row with an ID wins; later ones are logged and dropped.
        if (itemList.count(data->ID)) {
            Engine::Log::Error("[Item] \"Item\" row {}: ID {} is used twice", reader.index + 1,
                               static_cast<int>(data->ID));
            continue;
        }
        data->itemType = static_cast<ItemType>(reader["ItemType"]->OptInt(0));
        data->InitAmount = reader["InitAmount"]->OptInt(0);
        data->MaxAmount = reader["MaxAmount"]->OptInt(0);
        data->ItemParam = reader["ItemParam"]->OptFloat(0.0f);
        data->Icon =
            SpriteData(reader["AtlasName"]->OptString(), reader["SpriteName"]->OptString());
        // The bare pointer is taken before the move empties data; the row itself stays at the same
        // address.
        order_.push_back(data.get());
        itemList.emplace(data->ID, std::move(data));
    }
}

ItemData* ItemModule::operator[](int id) const {
    auto it = itemList.find(id);
    return it == itemList.end() ? nullptr : it->second.get();
}

// Walks table order, so of several rows with the same type the first one is returned.
ItemData* ItemModule::FindItemByType(ItemType type) const {
    for (ItemData* d : order_)
        if (d->itemType == type) return d;
    return nullptr;
}

std::vector<ItemData*> ItemModule::GetItems(ItemType type) const {
    std::vector<ItemData*> out;
    for (ItemData* d : order_)
        if (d->itemType == type) out.push_back(d);
    return out;
}

BagModule* ItemModule::Bag() const {
    // A bag given to SetBag takes precedence over the client's.
    if (bag_) return bag_;
    Client* client = Client::Ins();
    return client ? client->Bag : nullptr;
}

}  // namespace GameClient
