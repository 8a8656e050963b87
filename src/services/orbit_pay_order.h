#pragma once
// The game service's side of a store purchase: the catalogue ("Order.GetList", or the packaged
// one), the order made before payment ("Order.CreateOrder") and handed to the native store, and
// the paid orders handed out after payment ("Order.GetPayResult", "Order.ConfirmPayResult").
//
// Paid orders are asked for in two steps, so a game killed between the answer and its save
// loses nothing: the service lists the paid orders with their ids and keeps them until the game
// confirms the ids it has granted and saved; an order listed twice is known by its id.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"

namespace CorePlugin::OrbitCenter {

using Data::Json::JArrayPtr;
using Data::Json::JObjectPtr;
using Data::Json::JTokenPtr;

class OrbitPayOrder {
public:
    int ID = 0;
    std::string Name;
    JArrayPtr Payload;  // the goods: [[kind, amount], ...]
    JObjectPtr Info;    // "name", "desc", "img", "type", "ptype"
    float UsPrice = 0;
    float CnPrice = 0;
    int OrderIndex = 0;
    std::string StoreID;
    bool isOffine = false;  // from the packaged catalogue

    // One catalogue entry; none (and `why` says what is wrong) for an entry without an integer
    // id, whose payload is not an array, or whose prices are negative or not numbers.
    [[nodiscard]] static std::optional<OrbitPayOrder> FromJson(const JTokenPtr& entry, bool offline,
                                                               std::string* why = nullptr);

    // The catalogue: the packaged one when `offineIAP` is not empty (no request is made), else
    // the service's (empty when the request fails). Entries that can't be read are skipped
    // with a warning naming them.
    static void GetOrderList(std::function<void(std::vector<OrbitPayOrder>)> cb,
                             const std::string& offineIAP);

    // What the native store is handed: the order object and the handler of its reply (none
    // when the purchase failed or was cancelled).
    using NativePay = std::function<void(const JObjectPtr& order,
                                         std::function<void(const JObjectPtr& reply)> onReply)>;
    // Creates the order (at the service unless this entry is packaged) and hands it to
    // `nativePay`; cb gets the native reply (none on any failure) and the service's order id
    // ("" for a packaged entry).
    void StartPay(
        int count, const JObjectPtr& otherInfo, const NativePay& nativePay,
        std::function<void(const JObjectPtr& reply, const std::string& orderId)> cb) const;
    // The native order object: "id", "name", "storeID", "uid", "usPrice", "cnPrice", for a
    // service order "orderId", then "count", "desc", "type" and for a service order "ext".
    [[nodiscard]] JObjectPtr NativeOrder(int count, const JObjectPtr& otherInfo,
                                         const JObjectPtr& created) const;

    // A paid order as the service hands it out. `orderId` is empty from a service that hands
    // orders out in one step (it has marked them delivered already).
    struct PaidOrder {
        std::string orderId;
        JArrayPtr payload;
        int count = 1;
    };
    // The paid orders not yet confirmed; none when the request failed or the answer is not a
    // list. Orders that can't be read are skipped with a warning.
    static void GetPayResult(std::function<void(std::optional<std::vector<PaidOrder>>)> cb);
    // Tells the service that these orders are granted and saved; cb(true) once it has them.
    static void ConfirmPayResult(const std::vector<std::string>& orderIds,
                                 std::function<void(bool)> cb);
    // An order's goods: its payload repeated `count` times.
    [[nodiscard]] static JArrayPtr Goods(const PaidOrder& order);

    // Counts of one order the service may hand out (it refuses more than 99 itself).
    static constexpr int kMaxCount = 99;
    // A JSON number that is a whole number an int64 holds exactly (amounts, ids), else none.
    [[nodiscard]] static std::optional<int64_t> Whole(const JTokenPtr& node);

private:
    // "appId", "pkgType", "udid", "uid", in this order.
    [[nodiscard]] static JObjectPtr Ids();
};

}  // namespace CorePlugin::OrbitCenter
