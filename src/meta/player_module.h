#pragma once
// Coins are spent and granted here, and props bought or handed out. The coin balance is the bag
// amount of the catalogue's Gold item.
#include <optional>
#include <string>

#include "core/base_module.h"
#include "core/secure_value.h"
#include "meta/item_data.h"

namespace GameClient {

class ItemModule;

// The short on-screen tip: the text of a key, with its {0}.
void ShowPlayerTip(const std::string& key, std::optional<int> arg = std::nullopt);
// One shot of the "GetCoin" clip on the effects channel (silent when it is off).
void PlayCoinSound();

class PlayerModule : public BaseModule {
public:
    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }

    // The catalogue; the client's once it runs, or one set by tests.
    void SetCatalogue(ItemModule* items) { items_ = items; }

    [[nodiscard]] int Coin() const;
    ObscuredInt Diamond{0};

    bool UseCoin(int coin);
    void AddCoin(int coin, bool isTip);
    void AddItem(ItemType type, int num);
    bool BuyProp(ItemType type, int num, bool isCost);

private:
    [[nodiscard]] ItemModule* Items() const;
    [[nodiscard]] ItemData* Find(ItemType type) const;
    ItemModule* items_ = nullptr;
};

}  // namespace GameClient
