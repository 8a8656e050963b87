#pragma once
// Counted possessions: coins, the three props and owned wallpapers are all item amounts.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/secure_value.h"
#include "json/json.h"

namespace GameClient {

enum class ItemType : int {
    Gold = 1,
    PropRevoke = 2,
    PropMagic = 3,
    PropShuffling = 4,
    WallPaper = 5,
    Grid = 6,
};

enum class CurrencyType : int { None = 0, Coin = 1, Diamond = 2, Item = 5 };

struct SpriteData {
    SpriteData() = default;
    SpriteData(std::string atlas, std::string sprite)
        : AtlasName(std::move(atlas)), SpriteName(std::move(sprite)) {}
    std::string AtlasName;
    std::string SpriteName;
};

class ItemModule;
class BagModule;
class BagItemInfo;
class RewardItemInfo;

// One catalogue row; lives as long as its ItemModule.
class ItemData {
public:
    using JArrayPtr = CorePlugin::Data::Json::JArrayPtr;

    ItemData(ItemModule* owner) : owner_(owner) {}
    virtual ~ItemData() = default;
    ItemData(const ItemData&) = delete;
    ItemData& operator=(const ItemData&) = delete;

    ObscuredInt ID{0};
    SpriteData Icon;
    ItemType itemType = ItemType::Gold;
    ObscuredInt InitAmount{0};
    ObscuredInt MaxAmount{0};
    ObscuredFloat ItemParam{0.0f};

    [[nodiscard]] ItemType GetItemType() const { return itemType; }

    // Sets the amount to the integer at arr[1].
    virtual void Sync(const JArrayPtr& arr, std::vector<RewardItemInfo>& list);
    virtual void OnUIGet(RewardItemInfo& reward) { (void)reward; }
    virtual void OnUse(int amount, const JArrayPtr& args,
                       const std::function<void(bool)>& callback) {
        (void)amount;
        (void)args;
        if (callback) callback(false);
    }

    // This item's bag entry, or null.
    [[nodiscard]] BagItemInfo* MyInfo() const;
    [[nodiscard]] int NowAmount() const;
    bool ChangeAmount(int delta);
    void SetAmount(int amount);

    [[nodiscard]] ItemModule* Owner() const { return owner_; }

private:
    ItemModule* owner_;
};

// An item reference with an amount.
class ItemInfo {
public:
    ItemInfo() = default;
    // From the catalogue of the running client; Amount is the row's InitAmount.
    explicit ItemInfo(int id);
    ItemInfo(int id, int amount);
    ItemInfo(const ItemData* data, int amount) : Data(data), Amount(amount) {}
    ItemInfo(const ItemInfo&) = default;
    ItemInfo& operator=(const ItemInfo&) = default;
    virtual ~ItemInfo() = default;

    const ItemData* Data = nullptr;
    ObscuredInt Amount{0};
};

// One bag entry.
class BagItemInfo : public ItemInfo {
public:
    BagItemInfo(BagModule* bag, const ItemData* data, int amount)
        : ItemInfo(data, amount), bag_(bag) {}

    bool ChangeAmount(int delta);
    void SetAmount(int amount);
    // Sets without cap, save or event (restoring and migrating saves).
    void SetAmountSilently(int amount) { Amount = amount; }
    void Use(int amount, const CorePlugin::Data::Json::JArrayPtr& args,
             const std::function<void(bool)>& callback);
    [[nodiscard]] CorePlugin::Data::Json::JObjectPtr ToJson() const;

private:
    BagModule* bag_;
};

// An amount of an item being granted.
class RewardItemInfo : public ItemInfo {
public:
    RewardItemInfo(int id, int amount) : ItemInfo(id, amount) {}
    RewardItemInfo(const ItemData* data, int amount) : ItemInfo(data, amount) {}
    explicit RewardItemInfo(const ItemInfo& info) : ItemInfo(info) {}

    std::optional<ItemInfo> OriginItem;

    [[nodiscard]] int NowAmount() const { return Data ? Data->NowAmount() : 0; }
    void OnUIGet();

    // [[id, amount], ...], the layout BagModule::ApplyItemAmount reads.
    [[nodiscard]] static CorePlugin::Data::Json::JArrayPtr EncodeListParam(
        const std::vector<RewardItemInfo>& list);
};

}  // namespace GameClient
