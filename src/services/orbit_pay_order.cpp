/*
 * Carries a purchase from catalogue to granted goods, through OrbitCenter::RequestAPI and
 * callbacks. GetOrderList yields entries checked by FromJson; StartPay on one of them gets an
 * order id from the service, unless the entry is packaged, and passes the NativeOrder object to
 * the store. Later GetPayResult lists what was paid, Goods expands each order, and
 * ConfirmPayResult reports the ids once they are saved. Requests start from Ids, which reads the
 * shared app configuration and current uid at the moment of the call.
 */
#include "services/orbit_pay_order.h"

#include <cmath>

#include "engine/log.h"
#include "services/orbit_center.h"

namespace CorePlugin::OrbitCenter {

using Data::Json::JArray;
using Data::Json::JObject;
using Data::Json::JToken;

// 3.0 gives 3, while 3.5 and the string "3" give none. The limit is 2^53: beyond it a double can
// no longer tell neighbouring whole numbers apart.
std::optional<int64_t> OrbitPayOrder::Whole(const JTokenPtr& node) {
    if (!node || !node->IsNumber()) return std::nullopt;
    const std::optional<double> d = node->GetDouble();
    if (!d || !std::isfinite(*d) || *d != std::trunc(*d) || std::fabs(*d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<int64_t>(*d);
}

namespace {

// A price: a finite number from 0 up, or none.
std::optional<float> Price(const JTokenPtr& node) {
    // A missing or null price counts as 0, so an entry may carry just one of the two currencies.
    if (node->IsNone() || node->IsNull()) return 0.0f;
    if (!node->IsNumber()) return std::nullopt;
    // The fallback of -1 lands in the negative check below and is refused.
    const double d = node->OptDouble(-1);
    // NaN compares false with both bounds, so the finite check is what stops it.
    if (!std::isfinite(d) || d < 0 || d > 1e6) return std::nullopt;
    return static_cast<float>(d);
}

}  // namespace

// Only id, payload and the two prices can refuse an entry. `why` is written on refusal and left
// untouched on success.
std::optional<OrbitPayOrder> OrbitPayOrder::FromJson(const JTokenPtr& entry, bool offline,
                                                     std::string* why) {
    auto refuse = [why](const std::string& reason) -> std::optional<OrbitPayOrder> {
        if (why) *why = reason;
        return std::nullopt;
    };
    if (!entry || !entry->IsObject()) return refuse("not an object");
    const std::optional<int64_t> id = Whole(entry["id"]);
    // Whole accepts values far beyond an int, so the range is checked here before the cast to ID:
    // 3000000000 is whole but refused.
    if (!id || *id < INT32_MIN || *id > INT32_MAX) return refuse("\"id\" is not an integer");
    JTokenPtr payload = entry["payload"];
    if (!payload->IsArray()) return refuse("\"payload\" is not an array");
    const std::optional<float> us = Price(entry["usPrice"]);
    const std::optional<float> cn = Price(entry["cnPrice"]);
    if (!us || !cn) return refuse("a price is not a number from 0 up");
    OrbitPayOrder o;
    o.ID = static_cast<int>(*id);
    // From here on nothing refuses the entry: a missing order index, for example, becomes 0.
    o.Name = entry["name"]->OptString();
    o.Payload = payload->AsArray();
    o.Info = entry["info"]->OptObject();
    o.UsPrice = *us;
    o.CnPrice = *cn;
    o.OrderIndex = entry["order"]->OptInt(0);
    o.StoreID = entry["googlePlayID"]->OptString();
    o.isOffine = offline;
    return o;
}

void OrbitPayOrder::GetOrderList(std::function<void(std::vector<OrbitPayOrder>)> cb,
                                 const std::string& offineIAP) {
    // Shared by both sources. It captures nothing, so the request callback can hold its own copy
    // after this function has returned.
    auto read = [](const JTokenPtr& list, bool offline, const char* source) {
        std::vector<OrbitPayOrder> out;
        if (!list || !list->IsArray()) {
            Engine::Log::Warning("[IAP] the {} catalogue is not a list", source);
            return out;
        }
        int index = 0;
        for (const JTokenPtr& entry : *list->AsArray()) {
            std::string why;
            if (auto order = FromJson(entry, offline, &why))
                out.push_back(std::move(*order));
            else
                Engine::Log::Warning("[IAP] {} catalogue, entry {}: {}; skipped", source, index,
                                     why);
            // Skipped entries are counted too, so the number in a warning is the position in the
            // source list, from 0.
            ++index;
        }
        return out;
    };
    if (!offineIAP.empty()) {
        JTokenPtr list = JToken::OptParse(offineIAP, nullptr);
        // For the packaged catalogue cb runs before GetOrderList returns; a null list, the
        // parser's fallback, reaches it as an empty catalogue.
        if (cb) cb(read(list, true, "packaged"));
        return;
    }
    OrbitCenter::RequestAPI(
        "Order.GetList", Ids(),
        [cb = std::move(cb), read](const std::optional<std::string>& netErr,
                                   const std::optional<std::string>& err, const JTokenPtr& ret) {
            if (netErr || err) {
                Engine::Log::Warning("[IAP] the catalogue could not be fetched: {}",
                                     netErr ? *netErr : *err);
                // The caller sees a failed request as an empty catalogue; only the log tells the
                // two apart.
                if (cb) cb({});
                return;
            }
            if (cb) cb(read(ret, false, "service's"));
        });
}

// Builds a new object on each call, so callers add their own parameters to it freely. Without a
// configuration the first three values are empty strings.
JObjectPtr OrbitPayOrder::Ids() {
    IOrbitConfig* config = OrbitCenter::AppConfig;
    return JObject::New({{"appId", config ? config->AppID() : std::string()},
                         {"pkgType", config ? config->PkgType() : std::string()},
                         {"udid", config ? config->UDID() : std::string()},
                         {"uid", OrbitCenter::CurUid}});
}

// `created` is the service's answer, or null for a packaged entry. When present, its prices
// replace the catalogue's, so the store is handed what the order was made with.
JObjectPtr OrbitPayOrder::NativeOrder(int count, const JObjectPtr& otherInfo,
                                      const JObjectPtr& created) const {
    auto order = JObject::New({{"id", ID},
                               {"name", Name},
                               {"storeID", StoreID},
                               {"uid", OrbitCenter::CurUid},
                               {"usPrice", created ? created["usPrice"] : JTokenPtr(UsPrice)},
                               {"cnPrice", created ? created["cnPrice"] : JTokenPtr(CnPrice)}});
    if (created) order->Add("orderId", created["orderId"]->OptString());
    order->Add("count", count);
    order->Add("desc", otherInfo ? otherInfo["desc"]->OptString() : std::string());
    order->Add("type", otherInfo ? otherInfo["productType"]->OptInt(0) : 0);
    if (created) order->Add("ext", created["ext"]->OptObject());
    return order;
}

void OrbitPayOrder::StartPay(
    int count, const JObjectPtr& otherInfo, const NativePay& nativePay,
    std::function<void(const JObjectPtr& reply, const std::string& orderId)> cb) const {
    // Tested before any request, so no order is created at the service when there is no store to
    // pay it.
    if (!nativePay) {
        if (cb) cb(nullptr, {});
        return;
    }
    if (isOffine) {
        nativePay(NativeOrder(count, otherInfo, nullptr), [cb](const JObjectPtr& reply) {
            if (cb) cb(reply, {});
        });
        return;
    }
    JObjectPtr params = Ids();
    params->Add("id", ID);
    params->Add("count", count);
    params->Add("payType", otherInfo ? otherInfo["payType"]->OptString() : std::string());
    // The reply can arrive after the catalogue entry is gone, so the callback works on a copy and
    // not on `this`.
    OrbitPayOrder self = *this;
    OrbitCenter::RequestAPI(
        "Order.CreateOrder", params,
        [self, count, otherInfo, nativePay, cb](const std::optional<std::string>& netErr,
                                                const std::optional<std::string>& err,
                                                const JTokenPtr& ret) {
            const std::string orderId = ret ? ret["orderId"]->OptString() : std::string();
            // An answer without an order id counts as a failure: the store is not called, as the
            // payment could not be matched to an order.
            if (netErr || err || !ret || !ret->IsObject() || orderId.empty()) {
                Engine::Log::Warning("[IAP] no order for product {}: {}", self.ID,
                                     netErr ? *netErr
                                     : err  ? *err
                                            : "no order in the answer");
                if (cb) cb(nullptr, {});
                return;
            }
            // The order id is passed on even when the native reply is null, so a caller must judge
            // success by the reply and not by the id.
            nativePay(self.NativeOrder(count, otherInfo, ret->AsObject()),
                      [cb, orderId](const JObjectPtr& reply) {
                          if (cb) cb(reply, orderId);
                      });
        });
}

// cb gets none for a failed request and an empty list when nothing is waiting, so a caller can
// tell whether to ask again.
void OrbitPayOrder::GetPayResult(std::function<void(std::optional<std::vector<PaidOrder>>)> cb) {
    JObjectPtr params = Ids();
    // Listed until confirmed: see ConfirmPayResult.
    params->Add("confirm", true);
    OrbitCenter::RequestAPI(
        "Order.GetPayResult", params,
        [cb = std::move(cb)](const std::optional<std::string>& netErr,
                             const std::optional<std::string>& err, const JTokenPtr& ret) {
            if (netErr || err || !ret || !ret->IsArray()) {
                Engine::Log::Warning("[IAP] paid orders could not be fetched: {}",
                                     netErr ? *netErr
                                     : err  ? *err
                                            : "the answer is not a list");
                if (cb) cb(std::nullopt);
                return;
            }
            std::vector<PaidOrder> out;
            int index = 0;
            for (const JTokenPtr& entry : *ret->AsArray()) {
                const std::optional<int64_t> count = Whole(entry["count"]);
                // A missing, fractional or out-of-range count refuses the order instead of falling
                // back to 1. The upper limit also bounds the loop in Goods, which does no check of
                // its own.
                if (!entry->IsObject() || !entry["payload"]->IsArray() || !count || *count < 1 ||
                    *count > kMaxCount) {
                    Engine::Log::Warning(
                        "[IAP] paid order {} has no goods array or a count outside 1-{}: refused",
                        index, kMaxCount);
                } else {
                    // An empty order id is let through here and does not refuse the order.
                    out.push_back({entry["orderId"]->OptString(), entry["payload"]->AsArray(),
                                   static_cast<int>(*count)});
                }
                ++index;
            }
            if (cb) cb(std::move(out));
        });
}

// After cb(false) the caller should keep the ids and confirm them again later. An empty id list is
// still sent.
void OrbitPayOrder::ConfirmPayResult(const std::vector<std::string>& orderIds,
                                     std::function<void(bool)> cb) {
    JObjectPtr params = Ids();
    auto ids = JArray::New();
    for (const std::string& id : orderIds) ids->Add(id);
    params->Add("orderIds", ids);
    OrbitCenter::RequestAPI(
        "Order.ConfirmPayResult", params,
        [cb = std::move(cb)](const std::optional<std::string>& netErr,
                             const std::optional<std::string>& err, const JTokenPtr&) {
            if (netErr || err)
                Engine::Log::Warning("[IAP] orders not confirmed yet: {}", netErr ? *netErr : *err);
            if (cb) cb(!netErr && !err);
        });
}

// A payload of [[1,100],[2,3]] with count 2 gives [1,100], [2,3], [1,100], [2,3]. A null payload
// gives an empty array, never null.
JArrayPtr OrbitPayOrder::Goods(const PaidOrder& order) {
    auto goods = JArray::New();
    if (!order.payload) return goods;
    for (int i = 0; i < order.count; ++i)
        for (const JTokenPtr& entry : *order.payload) goods->Add(entry);
    return goods;
}

}  // namespace CorePlugin::OrbitCenter
