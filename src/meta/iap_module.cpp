/*
 * Sells the catalogue's products and hands out the goods of paid orders. Purchase keeps one
 * pending purchase and starts the payment; OnReply then grants an offline order at once, or asks
 * the service for the paid orders, which Deliver grants and Confirm reports back. known_ stops a
 * second grant of the same order, while granted_ holds the ids still to be confirmed and goes into
 * the save. Answers may come late, so the callbacks hold a weak pointer to alive_ and stop once
 * Destroy has replaced it. Init loads the ids that Ready confirms, so it runs first.
 */
#include "meta/iap_module.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/client.h"
#include "core/client_config.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/time.h"
#include "meta/game_module.h"
#include "meta/item_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "services/native_module.h"
#include "services/orbit_center.h"
#include "ui/localization.h"

namespace GameClient {

using CorePlugin::Localization::LanguageEnum;
using CorePlugin::Localization::Localization;
using CorePlugin::OrbitCenter::OrbitCenter;

namespace {

// Bounds granted_ both when Init loads it and when Deliver adds to it, so the list in the save
// cannot grow without end.
constexpr size_t kMaxUnconfirmed = 200;

std::optional<int64_t> Whole(const JTokenPtr& node) {
    return OrbitPayOrder::Whole(node);
}

// The shortest text that reads back as the same float: 0.99 -> "0.99", 6 -> "6".
std::string Shortest(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

Client* Host() {
    return Client::Ins();
}

}  // namespace

// ---- products ----------------------------------------------------------------------------------

IAPProduct::IAPProduct(const OrbitPayOrder& order)
    : ID(order.ID),
      Name(order.Info ? order.Info["name"]->OptString() : std::string()),
      Desc(order.Info ? order.Info["desc"]->OptString() : std::string()),
      ImgName(order.Info ? order.Info["img"]->OptString() : std::string()),
      Type(static_cast<IAPProductType>(order.Info ? order.Info["type"]->OptInt(0) : 0)),
      Goods(order.Payload),
      CNPrice(order.CnPrice),
      USPrice(order.UsPrice),
      OrderIndex(order.OrderIndex),
      StoreID(order.StoreID),
      PayOrder(order) {
    Client* c = Host();
    OtherInfo = JObject::New({{"productType", static_cast<int>(Type)},
                              {"desc", Desc},
                              {"payType", c && c->Config ? c->Config->TypeName : "test"}});
}

ProductType IAPProduct::PType() const {
    // The type comes from the order's own info; a product without an order or without info reads
    // as type 0.
    const OrbitPayOrder* order = PayOrder ? &*PayOrder : nullptr;
    return static_cast<ProductType>(order && order->Info ? order->Info["ptype"]->OptInt(0) : 0);
}

int IAPProduct::Amount(ItemTypeIAP kind) const {
    if (!Goods) return 0;
    // The first entry of the wanted kind decides, and later ones are not added up. An entry whose
    // kind is not a whole number gives an empty optional, which equals no kind, so it is passed
    // over.
    for (const JTokenPtr& entry : *Goods)
        if (entry->IsArray() && Whole(entry[0]) == static_cast<int>(kind))
            return entry[1]->OptInt(0);
    return 0;
}

std::string IAPProduct::LocalPrice() const {
    Client* c = Host();
    // A price text reported by the store wins, since it is already in the buyer's currency format.
    // Without one the catalogue price is shown, in yuan when the game's language is zh and in
    // dollars otherwise.
    if (c && c->Config && !StoreID.empty()) {
        JTokenPtr prices = (*c->Config)["IAPPrice"];
        if (prices->IsObject()) {
            JTokenPtr text = prices[StoreID];
            if (text->IsString() && !text->AsString().empty()) return text->AsString();
        }
    }
    if (Localization::Language() == LanguageEnum::zh) return "\uFFE5" + Shortest(CNPrice);
    return "$" + Shortest(USPrice);
}

void IAPProduct::Consumable(std::function<void(const JArrayPtr& goods)> callback,
                            bool isOnline) const {
    Client* c = Host();
    // The callback is answered with null even without a module, so the caller is not left waiting.
    if (!c || !c->IAP) {
        if (callback) callback(nullptr);
        return;
    }
    c->IAP->Purchase(*this, std::move(callback), isOnline);
}

// ---- the module --------------------------------------------------------------------------------

IAPModule::IAPModule() = default;

IAPModule::~IAPModule() {
    // Registered native events and the Watch component hold a plain pointer to this module, so
    // they have to be detached before it goes away.
    Destroy();
}

void IAPModule::Init(JsonLiteDB&, const JObjectPtr& json, std::function<void()> cb) {
    Client* c = Host();
    // The flag keeps a repeated Init from registering the handlers twice and tells Destroy whether
    // there is something to remove.
    if (c && c->Native && !eventsRegistered_) {
        c->Native->RegisterEvent(Defines::IAPUpdateEvent,
                                 NativeEventHandler::Of(this, &IAPModule::OnPriceUpdate));
        c->Native->RegisterEvent(Defines::IAPResultEvent,
                                 NativeEventHandler::Of(this, &IAPModule::OnResult));
        eventsRegistered_ = true;
    }
    // The loaded object is kept whole, because ToJsonValue writes a copy of it with only Granted
    // replaced; other members therefore survive a save.
    saved_ = json ? json["ModIAP"]->OptObject() : JObject::New();
    granted_.clear();
    const JArrayPtr granted = saved_["Granted"]->OptArray();
    for (const JTokenPtr& id : *granted)
        if (id->IsString() && !id->AsString().empty() && granted_.size() < kMaxUnconfirmed) {
            // Each id goes into both collections: granted_ so that Ready confirms it, known_ so
            // that Deliver does not pay it again if the service still lists it. known_ is not
            // emptied by Init, so ids met earlier in this run stay blocked too.
            granted_.push_back(id->AsString());
            known_.insert(id->AsString());
        }
    // The module has no frame update of its own; this component supplies one for the purchase
    // time-out. It sits in the persistent scene so that a scene change does not end the check.
    if (auto* app = Engine::App::TryIns(); app && !watch_) {
        Engine::GameObject* go = app->Scenes().Persistent().CreateObject("StorePurchases");
        watch_ = go->AddComponent<Watch>();
        watch_->owner = this;
    }
    if (cb) cb();
}

void IAPModule::Ready() {
    // Orders granted before a kill that the service has not heard of yet.
    if (!granted_.empty()) Confirm(granted_);
    QueryResults();
    // Prices are asked for only after the catalogue has arrived, as the request is built from its
    // store ids. The answer goes to OnPriceUpdate, which calls UpdateProducts without a callback,
    // so the two do not keep triggering each other.
    UpdateProducts([this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        Client* c = Host();
        if (!c || !c->Native || Products.empty()) return;
        auto ids = JObject::New();
        for (const auto& [id, p] : Products)
            if (!p.StoreID.empty()) ids->Add(p.StoreID, static_cast<int>(p.Type));
        c->Native->UpdatePrice(ids);
    });
}

void IAPModule::Destroy() {
    *alive_ = false;
    // Replacing the pointer drops the module's hold on the old flag, so weak pointers taken
    // earlier expire and their answers are ignored. The new flag lets the module be initialised
    // again.
    alive_ = std::make_shared<bool>(true);
    if (eventsRegistered_) {
        if (Client* c = Host(); c && c->Native) {
            c->Native->RemoveEvent(Defines::IAPUpdateEvent,
                                   NativeEventHandler::Of(this, &IAPModule::OnPriceUpdate));
            c->Native->RemoveEvent(Defines::IAPResultEvent,
                                   NativeEventHandler::Of(this, &IAPModule::OnResult));
        }
        eventsRegistered_ = false;
    }
    if (auto* w = watch_.Get()) {
        // The owner is cleared first, so an Update that still runs before the object is gone does
        // nothing.
        w->owner = nullptr;
        Engine::GameObject::Destroy(w->gameObject());
    }
    watch_.Reset();
    // A purchase still pending is dropped without calling its callback.
    purchase_.reset();
}

JObjectPtr IAPModule::ToJsonValue() {
    // Works on a copy, so writing Granted below leaves saved_ as it was loaded.
    JObjectPtr obj = saved_ ? saved_->Copy() : JObject::New();
    auto ids = JArray::New();
    for (const std::string& id : granted_) ids->Add(id);
    obj->Set("Granted", ids);
    return obj;
}

// ---- catalogue ---------------------------------------------------------------------------------

std::string IAPModule::OfflineCatalogue() const {
    // With a game service its catalogue is the one that sells; the packaged one is for a game
    // without (a fresh desktop install, the tests).
    if (!OrbitCenter::ServerURL.empty()) return {};
    return Engine::Resources::LoadText("OfflineIAP").value_or(std::string());
}

void IAPModule::UpdateProducts(std::function<void()> cb) {
    // The old Products stay usable until the answer arrives, since they are cleared inside the
    // callback. The refresh event is raised before cb, so both listeners and the caller find the
    // new list.
    OrbitPayOrder::GetOrderList(
        [this, alive = std::weak_ptr<bool>(alive_),
         cb = std::move(cb)](std::vector<OrbitPayOrder> list) {
            if (alive.expired()) return;
            Products.clear();
            for (const OrbitPayOrder& entry : list) {
                if (Products.count(entry.ID))
                    Engine::Log::Warning("[IAP] product {} is listed twice: the first one is kept",
                                         entry.ID);
                else
                    Products.emplace(entry.ID, IAPProduct(entry));
            }
            EventOnRefreshProducts.Trigger();
            if (cb) cb();
        },
        OfflineCatalogue());
}

std::vector<IAPProduct> IAPModule::GetProductList() const {
    std::vector<IAPProduct> list;
    list.reserve(Products.size());
    for (const auto& [id, p] : Products) list.push_back(p);
    // The sort is stable, so products with the same OrderIndex keep the order they have in
    // Products and a screen does not shuffle them between calls.
    std::stable_sort(list.begin(), list.end(), [](const IAPProduct& a, const IAPProduct& b) {
        return a.OrderIndex < b.OrderIndex;
    });
    return list;
}

std::optional<IAPProduct> IAPModule::FindProduct(ProductType type,
                                                 std::optional<ItemTypeIAP> kind) const {
    // GetProductList is sorted, so of several matches the one with the lowest OrderIndex is
    // returned, as a copy that does not depend on Products. With a kind given, the product must
    // also bring a positive amount of it.
    for (const IAPProduct& p : GetProductList())
        if (p.PType() == type && (!kind || p.Amount(*kind) > 0)) return p;
    return std::nullopt;
}

// ---- buying ------------------------------------------------------------------------------------

void IAPModule::Purchase(const IAPProduct& product,
                         std::function<void(const JArrayPtr& goods)> callback, bool isOnline) {
    // Every refusal below goes through here, before purchase_ is set: it logs the reason and
    // answers null, leaving a running purchase untouched.
    auto refuse = [&callback](const char* why, int id) {
        Engine::Log::Warning("[IAP] product {} not bought: {}", id, why);
        if (callback) callback(nullptr);
    };
    if (!product.PayOrder) return refuse("it has no order record", product.ID);
    if (purchase_) return refuse("another purchase is still running", product.ID);
    Client* c = Host();
    GameModule* game = c ? c->Game : nullptr;
    if (game && product.PType() == ProductType::FirstPackage && game->IsBuyNewPlayReward())
        return refuse("the new-player pack is bought once", product.ID);
    // GetRealTime also returns 0 when the gift's time has not begun, so the pack is refused then
    // too. If the time has just run out, this call is what marks it as expired.
    if (game && product.PType() == ProductType::FirstTimeLimitPackage &&
        (game->IsTimeLimitRewardShow() || game->GetRealTime() <= 0))
        return refuse("the time-limited pack is over", product.ID);

    const float timeout =
        c && c->Config ? (*c->Config)["IAPOrderTimeout"]->OptFloat(kReplyTimeout) : kReplyTimeout;
    // Ties later answers to this purchase. If purchase 1 times out and purchase 2 is started, a
    // late reply to the first still carries serial 1, and Finish does not take it for an answer to
    // the second.
    const unsigned serial = ++serial_;
    // Recorded before StartPay, because the answer may come inside that call: without a native
    // module the pay function below replies null immediately, and Finish must already find the
    // purchase. The order id stays empty until OnReply supplies it.
    purchase_ = Pending{serial,
                        product.ID,
                        {},
                        Engine::Time::realtimeSinceStartup() + timeout,
                        std::move(callback)};
    // Taken out of the product now, since the reply can come after the caller's product object is
    // gone.
    const bool offline = product.PayOrder->isOffine;
    const JArrayPtr payload = product.PayOrder->Payload;
    OrbitPayOrder::NativePay pay = [](const JObjectPtr& order,
                                      std::function<void(const JObjectPtr&)> onReply) {
        Client* host = Host();
        if (!host || !host->Native) {
            onReply(nullptr);
            return;
        }
        host->Native->Order(order, [onReply](const JObjectPtr& reply) { onReply(reply); });
    };
    std::weak_ptr<bool> alive = alive_;
    product.PayOrder->StartPay(1, product.OtherInfo, pay,
                               [this, alive, serial, offline, isOnline, payload](
                                   const JObjectPtr& reply, const std::string& orderId) {
                                   if (alive.expired()) return;
                                   OnReply(serial, reply, orderId, offline, isOnline, payload);
                               });
}

void IAPModule::OnReply(unsigned serial, const JObjectPtr& reply, const std::string& orderId,
                        bool offline, bool isOnline, const JArrayPtr& payload) {
    Step("reply");
    // The id is noted only on the purchase it belongs to; an answer that comes after the time-out
    // may find none or a newer one.
    if (purchase_ && purchase_->serial == serial) purchase_->orderId = orderId;
    // Any object is a payment, unless it says it is not.
    if (!reply || !reply["Status"]->OptBool(true)) {
        Finish(serial, nullptr);
        return;
    }
    // An offline order has no entry at the service to query, so its payload is granted directly.
    // The grant does not depend on the serial, so a reply after the time-out still brings the
    // goods; only the callback is skipped.
    if (offline) {
        UpdateResults(payload);
        Finish(serial, payload);
        return;
    }
    // Nothing is granted on this route. The empty array tells the caller that the payment went
    // through, as opposed to the null of a failure.
    if (isOnline) {
        Finish(serial, JArray::New());
        return;
    }
    QueryResults([this, alive = std::weak_ptr<bool>(alive_), serial, orderId](const JArrayPtr&) {
        if (alive.expired()) return;
        // Looked up in delivered_ and not in the list just granted, because another query, such as
        // one started by OnResult, may have delivered this order first and left nothing new in
        // this answer.
        auto it = delivered_.find(orderId);
        if (it == delivered_.end()) {
            // Paid perhaps, but not booked yet: it comes with a later answer or the next start.
            Engine::Log::Info("[IAP] order {} is not among the paid orders yet", orderId);
            Finish(serial, nullptr);
            return;
        }
        JArrayPtr goods = it->second;
        // The catalogue is refreshed before the callback runs, so the caller sees the products as
        // they stand after the purchase.
        UpdateProducts([this, alive, serial, goods] {
            if (!alive.expired()) Finish(serial, goods);
        });
    });
}

void IAPModule::Finish(unsigned serial, const JArrayPtr& goods) {
    // A late answer (after the time-out) has been granted all the same; nobody waits for it.
    if (!purchase_ || purchase_->serial != serial) return;
    // The callback is moved out and purchase_ cleared before the call. That way the callback can
    // start another purchase, which would otherwise be refused as still running, and cannot
    // overwrite the function being executed.
    std::function<void(const JArrayPtr&)> callback = std::move(purchase_->callback);
    purchase_.reset();
    if (callback) callback(goods);
}

void IAPModule::CheckTimeout() {
    // The deadline was taken from the same real-time clock, so both sides can be compared
    // directly. Reaching it only frees the slot and answers null; the order itself is not
    // cancelled, and its goods may still be granted later.
    if (!purchase_ || Engine::Time::realtimeSinceStartup() < purchase_->deadline) return;
    Engine::Log::Warning("[IAP] the store did not answer the purchase of product {} in time",
                         purchase_->productId);
    Finish(purchase_->serial, nullptr);
}

void IAPModule::Watch::Update() {
    if (owner) owner->CheckTimeout();
}

// ---- paid orders -------------------------------------------------------------------------------

void IAPModule::QueryResults(std::function<void(const JArrayPtr& granted)> then) {
    // The callback still runs on this route, so a caller waiting for the query is not left
    // hanging.
    if (OrbitCenter::ServerURL.empty()) {
        // No service, no orders paid elsewhere.
        if (then) then(nullptr);
        return;
    }
    OrbitPayOrder::GetPayResult([this, alive = std::weak_ptr<bool>(alive_), then = std::move(then)](
                                    std::optional<std::vector<OrbitPayOrder::PaidOrder>> orders) {
        if (alive.expired()) return;
        // null means that the query failed, while an empty array means that it worked and brought
        // nothing new.
        JArrayPtr granted = orders ? Deliver(*orders) : nullptr;
        if (then) then(granted);
    });
}

// Grants each paid order that is not known yet and returns the goods entries of those orders in
// one list. The ids are recorded before SaveData, so the goods and the proof that they were handed
// out reach the save together; confirmation waits for that write.
JArrayPtr IAPModule::Deliver(const std::vector<OrbitPayOrder::PaidOrder>& orders) {
    if (!orders.empty()) Step("received");
    auto granted = JArray::New();
    std::vector<std::string> confirm;
    Client* c = Host();
    bool wrote = true;
    {
        Client::SaveBatch batch(c);
        bool any = false;
        for (const auto& order : orders) {
            const std::string& id = order.orderId;
            // The service lists an order until it is confirmed, so one that was granted before can
            // appear again. It is not paid twice, only confirmed again, unless a request for it is
            // already open.
            if (!id.empty() && known_.count(id)) {
                // Granted already (by an earlier answer, or before a restart).
                if (!confirming_.count(id)) confirm.push_back(id);
                continue;
            }
            JArrayPtr goods = OrbitPayOrder::Goods(order);
            Grant(goods);
            any = true;
            for (const JTokenPtr& entry : *goods) granted->Add(entry);
            if (id.empty()) continue;  // the service has marked it handed out already
            delivered_[id] = goods;
            known_.insert(id);
            granted_.push_back(id);
            // Past the limit the oldest id leaves the saved list: the 201st entry pushes out the
            // first. known_ still holds it for the rest of this run.
            if (granted_.size() > kMaxUnconfirmed) granted_.erase(granted_.begin());
            confirm.push_back(id);
            Engine::Log::Info("[IAP] order {} granted", id);
        }
        // If all orders were known already, nothing is saved and wrote stays true, so their
        // confirmation still goes out.
        if (any) {
            if (c) c->SaveData();
            wrote = batch.Close();
        }
    }
    if (granted->Count() > 0) Step("granted");
    // Confirmed only once the grant is in the save file: until then the service keeps it.
    if (wrote && !confirm.empty()) Confirm(std::move(confirm));
    return granted;
}

// The ids are passed by value because the request outlives the call: granted_, which Ready passes,
// may change before the answer. They stay in confirming_ until then, and leave it on failure too,
// so a later Deliver can ask again.
void IAPModule::Confirm(std::vector<std::string> ids) {
    for (const std::string& id : ids) confirming_.insert(id);
    OrbitPayOrder::ConfirmPayResult(ids, [this, alive = std::weak_ptr<bool>(alive_), ids](bool ok) {
        if (alive.expired()) return;
        for (const std::string& id : ids) confirming_.erase(id);
        if (!ok) return;  // asked again at the next start
        const size_t before = granted_.size();
        // Removes only the ids of this request. An order granted while the request was open stays
        // in granted_ and waits for its own confirmation.
        std::erase_if(granted_, [&ids](const std::string& id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        });
        // Saved only when the list became shorter; otherwise the file would be written again
        // without a change.
        if (granted_.size() != before && Client::IsInited()) Client::Ins()->SaveData();
    });
}

// ---- granting ----------------------------------------------------------------------------------

void IAPModule::UpdateResults(const JArrayPtr& goods) {
    if (!goods || goods->Count() == 0) return;
    Client* c = Host();
    // The batch spans the whole grant, so the several changes an order can make are saved as one.
    Client::SaveBatch batch(c);
    Grant(goods);
    if (Client::IsInited()) c->SaveData();
}

// Handles each entry on its own: a bad one is logged and skipped while the others are still paid.
// Limits are counted across the order, and a missing player or game module only skips what needs
// it. It does not save; Deliver and UpdateResults do that around the call.
void IAPModule::Grant(const JArrayPtr& goods) {
    if (!goods) return;
    Client* c = Host();
    PlayerModule* player = c ? c->Player : nullptr;
    GameModule* game = c ? c->Game : nullptr;
    int64_t coins = 0;
    std::map<int64_t, int64_t> props;
    int index = -1;
    for (const JTokenPtr& entry : *goods) {
        ++index;
        const bool pair = entry->IsArray() && entry->Count() >= 2;
        const std::optional<int64_t> kind = pair ? Whole(entry[0]) : std::nullopt;
        const std::optional<int64_t> amount = pair ? Whole(entry[1]) : std::nullopt;
        if (!kind || !amount) {
            Engine::Log::Warning("[IAP] goods entry {} ({}) is not [kind, amount]: refused", index,
                                 entry->ToJsonText());
            continue;
        }
        // Tested on the 64-bit value before the cast below, where a larger amount would change its
        // value.
        if (*amount <= 0 || *amount > INT32_MAX) {
            Engine::Log::Warning(
                "[IAP] goods entry {} ([{}, {}]): the amount is out of range: "
                "refused",
                index, *kind, *amount);
            continue;
        }
        const int n = static_cast<int>(*amount);
        switch (*kind) {
            case static_cast<int>(ItemTypeIAP::Coin):
                // The sum includes the entries accepted so far. With a limit of 1000 and 800
                // already counted, an entry of 300 is refused, but a later one of 200 still fits.
                // The continue moves on to the next goods entry, not just out of the switch.
                if (coins + n > kMaxCoinsPerOrder) {
                    Engine::Log::Warning(
                        "[IAP] goods entry {}: {} coins are over the {} an order "
                        "may bring: refused",
                        index, n, kMaxCoinsPerOrder);
                    continue;
                }
                coins += n;
                if (player) player->AddCoin(n, false);
                break;
            case static_cast<int>(ItemTypeIAP::RevokeItem):
            case static_cast<int>(ItemTypeIAP::MagicItem):
            case static_cast<int>(ItemTypeIAP::ShufflingItem):
                // Counted separately for each prop kind, so a full count of one does not use up
                // the limit of another. The first access creates the entry at 0.
                if (props[*kind] + n > kMaxPropsPerOrder) {
                    Engine::Log::Warning(
                        "[IAP] goods entry {}: {} props are over the {} an order "
                        "may bring: refused",
                        index, n, kMaxPropsPerOrder);
                    continue;
                }
                props[*kind] += n;
                // Turns the kind into the 1-based type that AddItemIAP expects: RevokeItem itself
                // gives 1, and a kind one higher gives 2.
                if (game)
                    game->AddItemIAP(
                        static_cast<int>(*kind - static_cast<int>(ItemTypeIAP::RevokeItem) + 1), n);
                break;
            case static_cast<int>(ItemTypeIAP::Bank_GetCoin_1):
            case static_cast<int>(ItemTypeIAP::Bank_GetCoin_3):
            case static_cast<int>(ItemTypeIAP::Bank_GetCoin_5): {
                // Leaves before the balance is touched, since without the game module it can be
                // neither read nor emptied.
                if (!game) break;
                const int times = *kind == static_cast<int>(ItemTypeIAP::Bank_GetCoin_1)   ? 1
                                  : *kind == static_cast<int>(ItemTypeIAP::Bank_GetCoin_3) ? 3
                                                                                           : 5;
                // The balance is read before it is set to 0 below. With 400 in the bank,
                // Bank_GetCoin_3 pays 1200 coins and empties it. The entry's own amount is not
                // used, and the payout is not counted towards the coin limit of the order.
                const int bank = std::max(0, game->AddBankMoneyNum());
                if (bank > 0 && player) player->AddCoin(bank * times, false);
                game->SetAddBankMoneyNum(0);
                break;
            }
            case static_cast<int>(ItemTypeIAP::FirstPackage):
                // This is the flag Purchase checks, so the pack cannot be bought again. The pack's
                // coins and props come as separate entries of the same goods list.
                if (game) game->SetIsBuyNewPlayReward(true);
                GiveNewPlayerWallpaper();
                break;
            case static_cast<int>(ItemTypeIAP::FirstLimitTimePackage):
                // Ends the offer: Purchase refuses the pack from now on, and GameModule's
                // FrameUpdate stops counting its time down.
                if (game) game->SetIsTimeLimitRewardShow(true);
                break;
            case static_cast<int>(ItemTypeIAP::Diamond):
                break;  // the game keeps no diamonds
            default:
                Engine::Log::Warning("[IAP] goods entry {}: unknown kind {}: refused", index,
                                     *kind);
                break;
        }
    }
}

void IAPModule::GiveNewPlayerWallpaper() {
    // Part of the pack, so it is granted with it (also when the pack was paid while the game was
    // closed): the wallpaper, or its price in coins when it is owned already.
    Client* c = Host();
    if (!c || !c->Item || !c->WallPaper) return;
    WallPaperInfo* info = c->WallPaper->GetWallPaperInfoByID(kNewPlayerWallpaper);
    ItemData* item = (*c->Item)[kNewPlayerWallpaper];
    // Both the wallpaper's data and its bag item must exist, so an unknown id gives neither the
    // wallpaper nor the coins.
    if (!info || !item) return;
    if (info->IsUnlock()) {
        if (c->Player && info->Data->CurrencyAmount > 0)
            c->Player->AddCoin(info->Data->CurrencyAmount, false);
    } else {
        item->ChangeAmount(1);
    }
}

// ---- native events -----------------------------------------------------------------------------

void IAPModule::OnPriceUpdate(const JObjectPtr& prices) {
    Client* c = Host();
    if (!c || !c->Config) return;
    JTokenPtr current = (*c->Config)["IAPPrice"];
    // Starts from the prices already known, so an answer that covers only some products keeps the
    // rest. With a and b stored and a new text for b, a stays as it was.
    JObjectPtr merged = current->IsObject() ? current->AsObject()->Copy() : JObject::New();
    if (prices)
        for (const auto& [storeId, text] : *prices) {
            if (text && text->IsString())
                merged->Set(storeId, text);
            else
                Engine::Log::Warning("[IAP] the store's price of {} is not a text: ignored",
                                     storeId);
        }
    c->Config->UpdateNativeConfig(JObject::New({{"IAPPrice", merged}}));
    // LocalPrice reads the config at each call, so the new texts must be stored first; this reload
    // then raises EventOnRefreshProducts, which lets screens show them.
    UpdateProducts();
}

// The event's content is not used: it only prompts a query, and what is granted depends on the
// paid orders the service returns.
void IAPModule::OnResult(const JObjectPtr&) {
    QueryResults();
}

}  // namespace GameClient
