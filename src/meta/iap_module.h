#pragma once
// Store purchases: the catalogue of products, the store's local prices, buying one product
// through the native store, and turning paid orders into goods - once per order.
//
// Without a game service (no "OrbitURL") the catalogue is the packaged "OfflineIAP" and a paid
// purchase brings that entry's own goods. With one, the catalogue and the orders are the
// service's, and goods come only from the service's list of paid orders: asked at start, after
// every "IAP.Result" and after each purchase. The grant happens here, whoever asked and whether
// or not the screen that sold it is still open; an order is granted and saved in one write of
// the save file together with its id, and confirmed to the service only after that write, so
// neither a reply twice, two answers racing nor a kill between the steps grants it twice or
// loses it. Screens only show what happened (Consumable's callback).
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base_module.h"
#include "core/event_bus.h"
#include "engine/object.h"
#include "services/orbit_pay_order.h"

namespace GameClient {

using CorePlugin::OrbitCenter::OrbitPayOrder;

// The store's kind of product (Info "type"); the game sells consumables only.
enum class IAPProductType : int { Consumable = 0 };

// What a product is for the screens that sell it (Info "ptype", missing counts as Coin).
enum class ProductType : int {
    Coin = 0,
    Diamond = 1,
    SingleItem = 2,
    GiftPackage = 4,
    FirstPackage = 5,
    Bank = 7,
    FirstTimeLimitPackage = 8,
};

// The kinds of goods ([kind, amount] entries of a product's goods).
enum class ItemTypeIAP : int {
    Diamond = 1000,
    Coin = 1001,
    RevokeItem = 2000,
    MagicItem = 2001,
    ShufflingItem = 2002,
    Bank_GetCoin_1 = 4000,
    Bank_GetCoin_3 = 4001,
    Bank_GetCoin_5 = 4002,
    FirstPackage = 6000,
    FirstLimitTimePackage = 7000,
};

class IAPProduct {
public:
    IAPProduct() = default;
    explicit IAPProduct(const OrbitPayOrder& order);

    int ID = 0;
    std::string Name;
    std::string Desc;
    std::string ImgName;  // picture of the shop cell, in "UI/Atlas/Icon"
    IAPProductType Type = IAPProductType::Consumable;
    JArrayPtr Goods;
    float CNPrice = 0;
    float USPrice = 0;
    int OrderIndex = 0;
    std::string StoreID;
    std::optional<OrbitPayOrder> PayOrder;
    JObjectPtr OtherInfo;  // "productType", "desc", "payType"

    [[nodiscard]] ProductType PType() const;
    // The amount of the first goods entry of `kind`, or 0.
    [[nodiscard]] int Amount(ItemTypeIAP kind) const;
    // The store's own price text when it sent one for StoreID, else "$0.99" (in zh "￥6").
    [[nodiscard]] std::string LocalPrice() const;
    // Buys one: callback gets the goods granted (already applied), or none when nothing was
    // bought (cancelled, failed, refused, or no answer within the time-out).
    void Consumable(std::function<void(const JArrayPtr& goods)> callback,
                    bool isOnline = false) const;
};

class IAPModule : public BaseModule {
public:
    // Raised after every catalogue rebuild (the store's prices may have come with it).
    static inline ClientEvent EventOnRefreshProducts;

    // Coins, and props of one kind, that one order may bring; more is refused with a warning.
    static constexpr int64_t kMaxCoinsPerOrder = 1000000;
    static constexpr int64_t kMaxPropsPerOrder = 999;
    // The wallpaper that comes with the new-player pack.
    static constexpr int kNewPlayerWallpaper = 1010;
    // Seconds the native store has to answer a purchase (the setting "IAPOrderTimeout").
    static constexpr float kReplyTimeout = 120;

    IAPModule();
    ~IAPModule() override;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override;
    void Destroy() override;
    std::string ToJsonKey() override { return "ModIAP"; }
    JObjectPtr ToJsonValue() override;

    // By product id; replaced by every catalogue fetch.
    std::map<int, IAPProduct> Products;

    void UpdateProducts(std::function<void()> cb = nullptr);
    // Every product, by "order".
    [[nodiscard]] std::vector<IAPProduct> GetProductList() const;
    // The first product (by "order") of `type` whose goods hold `kind`, when one is given.
    [[nodiscard]] std::optional<IAPProduct> FindProduct(
        ProductType type, std::optional<ItemTypeIAP> kind = std::nullopt) const;
    // Asks the service for paid orders and grants the ones not granted yet; `then` gets the
    // goods granted by this answer, or none when the request failed.
    void QueryResults(std::function<void(const JArrayPtr& granted)> then = nullptr);
    // Grants goods (each entry checked: unknown kinds, amounts out of range or over the order's
    // ceiling are refused with a warning), then saves once.
    void UpdateResults(const JArrayPtr& goods);
    // The purchase behind IAPProduct::Consumable (one at a time).
    void Purchase(const IAPProduct& product, std::function<void(const JArrayPtr& goods)> callback,
                  bool isOnline);
    // A purchase is waiting for the store or the service.
    [[nodiscard]] bool Purchasing() const { return purchase_.has_value(); }
    // Orders granted and saved, not yet confirmed to the service.
    [[nodiscard]] const std::vector<std::string>& Unconfirmed() const { return granted_; }

    // The steps of a delivery ("reply": the store answered a purchase; "received": paid orders
    // arrived, nothing granted yet; "granted": granted and saved, not yet confirmed), for the
    // tests that kill the game between them.
    static inline std::function<void(std::string_view step)> OnDeliveryStep;

    // Watches the purchase's time-out on real time (the shop may stop game time).
    class Watch final : public Engine::Component {
    public:
        IAPModule* owner = nullptr;
        void Update() override;
    };

private:
    struct Pending {
        unsigned serial = 0;
        int productId = 0;
        std::string orderId;
        float deadline = 0;  // real time
        std::function<void(const JArrayPtr&)> callback;
    };
    void OnReply(unsigned serial, const JObjectPtr& reply, const std::string& orderId, bool offline,
                 bool isOnline, const JArrayPtr& payload);
    void Finish(unsigned serial, const JArrayPtr& goods);
    void CheckTimeout();
    // Grants paid orders not granted yet, saves, then confirms them; the goods granted now.
    JArrayPtr Deliver(const std::vector<OrbitPayOrder::PaidOrder>& orders);
    void Confirm(std::vector<std::string> ids);
    void Grant(const JArrayPtr& goods);
    void GiveNewPlayerWallpaper();
    void OnPriceUpdate(const JObjectPtr& prices);
    void OnResult(const JObjectPtr& content);
    [[nodiscard]] std::string OfflineCatalogue() const;
    static void Step(std::string_view step) {
        if (OnDeliveryStep) OnDeliveryStep(step);
    }

    std::optional<Pending> purchase_;
    unsigned serial_ = 0;
    // Granted and saved, waiting for the service to hear it (saved under "Granted").
    std::vector<std::string> granted_;
    // Granted during this run, with their goods (the purchase that made one finds it here).
    std::map<std::string, JArrayPtr> delivered_;
    // Every order granted in this run or an earlier one: an answer that lists one again (asked
    // before its confirmation reached the service, answered after it) grants nothing.
    std::set<std::string> known_;
    std::set<std::string> confirming_;
    JObjectPtr saved_;  // the member as read, so members of a newer version are kept
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Engine::Ref<Watch> watch_;
    bool eventsRegistered_ = false;
};

}  // namespace GameClient
