#pragma once
// The read-only item catalogue of the "Item" table.
#include <map>
#include <memory>
#include <vector>

#include "core/base_module.h"
#include "meta/item_data.h"

namespace GameClient {

class ItemModule : public BaseModule {
public:
    ItemModule() = default;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }

    void Load(const JsonLiteDB& db);

    // Null for an unknown id.
    ItemData* operator[](int id) const;
    [[nodiscard]] ItemData* FindItemByType(ItemType type) const;
    [[nodiscard]] std::vector<ItemData*> GetItems(ItemType type) const;
    // All entries in table order.
    [[nodiscard]] const std::vector<ItemData*>& GetEnumerator() const { return order_; }

    // The bag the entries route to; the client's bag once it runs, or one set by tests and tools.
    [[nodiscard]] BagModule* Bag() const;
    void SetBag(BagModule* bag) { bag_ = bag; }

    std::map<int, std::unique_ptr<ItemData>> itemList;

private:
    std::vector<ItemData*> order_;
    BagModule* bag_ = nullptr;
};

}  // namespace GameClient
