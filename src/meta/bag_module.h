#pragma once
// The player's saved bag: one entry per item that has ever changed, holding the live amount.
#include <map>
#include <memory>
#include <vector>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "meta/item_data.h"

namespace GameClient {

class ItemModule;

class BagModule : public BaseModule {
public:
    // (item id, previous amount, new amount)
    static inline ClientEvent ItemAmountChange;

    BagModule() = default;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return "ModBag"; }
    JObjectPtr ToJsonValue() override;

    // The catalogue; the client's once it runs, or one given by tests and tools.
    void Attach(ItemModule* catalogue);
    [[nodiscard]] ItemModule* Catalogue() const { return catalogue_; }
    void Restore(const JObjectPtr& json);
    void Migrate(const JObjectPtr& json);

    BagItemInfo* operator[](int id) const;
    [[nodiscard]] BagItemInfo* FindItemByType(ItemType type) const;
    [[nodiscard]] std::vector<BagItemInfo*> GetItems(ItemType type) const;
    [[nodiscard]] std::vector<BagItemInfo*> GetEnumerator() const;
    BagItemInfo* AcquireItemInfo(int id);
    void AddItem(int id, int amount);
    void RemoveItem(int id);
    void ApplyItemAmount(const JArrayPtr& itemArr, std::vector<RewardItemInfo>* list = nullptr);

    // Saves (once the client runs) and fires ItemAmountChange.
    void OnAmountChanged(int id, int oldAmount, int newAmount);

    std::map<int, std::unique_ptr<BagItemInfo>> itemList;

private:
    ItemModule* catalogue_ = nullptr;
    JObjectPtr kept_;  // saved entries this version can't place, written back as they were
};

}  // namespace GameClient
