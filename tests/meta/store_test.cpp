// Store purchases without a native store: what goods grant (and refuse), the price texts, and the
// catalogue - the packaged one asks nothing of the network.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/client_config.h"
#include "engine/app.h"
#include "engine/http.h"
#include "engine/prefs.h"
#include "meta/iap_module.h"
#include "services/orbit_center.h"
#include "support/game_fixture.h"
#include "test_server.h"
#include "ui/localization.h"

namespace {

using namespace GameTest;
using CorePlugin::Localization::LanguageEnum;
using CorePlugin::Localization::Localization;
using CorePlugin::OrbitCenter::OrbitCenter;
using CorePlugin::OrbitCenter::OrbitPayOrder;

class Store : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Engine::Prefs::ResetForTests();
        client->IAP = &iap;
        Start(Tables({{1, 1, Rect(1, 1, 1, 3)}}, {{1, 3, "1", 1}}));
        iap.Init(db, JObject::New(), [] {});
    }
    void TearDown() override {
        iap.Destroy();
        client->IAP = nullptr;
        OrbitCenter::ServerURL.clear();
        Localization::SetLanguage(LanguageEnum::en);
        GameFixture::TearDown();
        Engine::Prefs::ResetForTests();
    }
    int Amount(ItemType type) const { return items.FindItemByType(type)->NowAmount(); }
    IAPModule iap;
};

JArrayPtr Goods(const char* text) {
    return JToken::Parse(text)->AsArray();
}

TEST_F(Store, GoodsGrantByKindAndRefuseWhatCannotBeRight) {
    struct Case {
        const char* goods;
        int bank;     // before
        int coins;    // gained
        int revoke;   // gained
        int magic;    // gained
        bool warned;  // a refusal was logged
    };
    const Case cases[] = {
        {"[[1001, 500], [1001, 500]]", 0, 1000, 0, 0, false},
        {"[[4001, 1]]", 1200, 3600, 0, 0, false},
        {"[[4002, 1]]", 1200, 6000, 0, 0, false},
        {"[[4000, 1], [4000, 1]]", 1200, 1200, 0, 0, false},  // the bank is empty after the first
        {"[[1000, 50]]", 0, 0, 0, 0, false},                  // diamonds: the game keeps none
        {"[[2000, 3], [2001, 2]]", 0, 0, 3, 2, false},
        {"[[9999, 5], [1001, 10]]", 0, 10, 0, 0, true},  // unknown kind
        {"[[1001, -5]]", 0, 0, 0, 0, true},
        {"[[1001, 0]]", 0, 0, 0, 0, true},
        {"[[1001, 4294967796]]", 0, 0, 0, 0, true},  // past 32 bits: not read as 500
        {"[[1001, 1.5]]", 0, 0, 0, 0, true},
        {"[[1001], \"x\", [\"1001\", 5]]", 0, 0, 0, 0, true},
        {"[[1001, 999999], [1001, 2]]", 0, 999999, 0, 0, true},  // over the order's ceiling
        {"[[2000, 999], [2000, 1]]", 0, 0, 999, 0, true},
    };
    for (const Case& c : cases) {
        game.SetAddBankMoneyNum(c.bank);
        const int coins = player.Coin(), revoke = Amount(ItemType::PropRevoke),
                  magic = Amount(ItemType::PropMagic);
        logLines.clear();
        iap.UpdateResults(Goods(c.goods));
        EXPECT_EQ(player.Coin() - coins, c.coins) << c.goods;
        EXPECT_EQ(Amount(ItemType::PropRevoke) - revoke, c.revoke) << c.goods;
        EXPECT_EQ(Amount(ItemType::PropMagic) - magic, c.magic) << c.goods;
        EXPECT_EQ(Logged("[IAP] goods entry"), c.warned) << c.goods;
        if (c.bank > 0 && std::string(c.goods).find("400") != std::string::npos) {
            EXPECT_EQ(game.AddBankMoneyNum(), 0) << c.goods;
        }
    }
    // A paid order of count 2 brings its goods twice.
    const int before = player.Coin();
    iap.UpdateResults(OrbitPayOrder::Goods({"o1", Goods("[[1001, 500]]"), 2}));
    EXPECT_EQ(player.Coin() - before, 1000);
    // The packs' flags; nothing, and no save, for none or an empty list.
    iap.UpdateResults(Goods("[[7000, 1]]"));
    EXPECT_TRUE(game.IsTimeLimitRewardShow());
    iap.UpdateResults(Goods("[[6000, 1]]"));
    EXPECT_TRUE(game.IsBuyNewPlayReward());
    const int coins = player.Coin();
    iap.UpdateResults(nullptr);
    iap.UpdateResults(JArray::New());
    EXPECT_EQ(player.Coin(), coins);
}

TEST_F(Store, PriceTexts) {
    auto product = [](float us, float cn, const char* store) {
        IAPProduct p;
        p.USPrice = us;
        p.CNPrice = cn;
        p.StoreID = store;
        return p;
    };
    struct Case {
        LanguageEnum lang;
        const char* store;
        float us, cn;
        const char* shown;
    };
    const Case cases[] = {
        {LanguageEnum::en, "a", 0.99f, 6, "$0.99"},
        {LanguageEnum::zht, "a", 0.99f, 6, "$0.99"},
        {LanguageEnum::zh, "a", 0.99f, 6, "\uFFE56"},
        {LanguageEnum::zh, "a", 19.99f, 128.5f, "\uFFE5128.5"},
        {LanguageEnum::en, "a", 10, 68, "$10"},
        {LanguageEnum::en, "hk", 0.99f, 6, "HK$7.80"},
        {LanguageEnum::zh, "hk", 0.99f, 6, "HK$7.80"},
        {LanguageEnum::en, "", 0.99f, 6, "$0.99"},  // no store id: never the store's text
    };
    client->Config->UpdateNativeConfig(
        JObject::Parse(R"({"IAPPrice": {"hk": "HK$7.80", "": "nothing", "a": 5}})"));
    for (const Case& c : cases) {
        Localization::SetLanguage(c.lang);
        EXPECT_EQ(product(c.us, c.cn, c.store).LocalPrice(), c.shown) << c.shown;
    }
}

TEST_F(Store, PackagedCatalogueAsksNothingAndListsByOrder) {
    // A service address, so that a request, if one were made, would be on its way.
    OrbitCenter::ServerURL = "http://127.0.0.1:9";
    auto requests = [this] {
        auto* http = app.GetSystem<Engine::Http>();
        return http ? http->Pending() : 0;
    };
    const std::string packaged = R"([
        {"id": 3, "payload": [[1001, 30]], "usPrice": 2.99, "cnPrice": 18, "order": 9},
        {"id": 1, "payload": [[1001, 10]], "usPrice": 0.99, "cnPrice": 6, "order": 1},
        {"id": "two", "payload": [[1001, 20]], "order": 5},
        {"id": 4, "payload": "coins", "order": 2},
        {"id": 2, "payload": [[1001, 20]], "usPrice": 1.99, "order": 5}])";
    std::vector<OrbitPayOrder> list;
    OrbitPayOrder::GetOrderList([&](std::vector<OrbitPayOrder> l) { list = std::move(l); },
                                packaged);
    ASSERT_EQ(list.size(), 3u) << "the entries without an integer id or a goods list are skipped";
    EXPECT_TRUE(Logged("packaged catalogue, entry 2: \"id\" is not an integer; skipped"));
    EXPECT_TRUE(Logged("packaged catalogue, entry 3: \"payload\" is not an array; skipped"));
    iap.Products.clear();
    for (const auto& o : list) iap.Products.emplace(o.ID, IAPProduct(o));
    std::vector<int> ids;
    for (const IAPProduct& p : iap.GetProductList()) ids.push_back(p.ID);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));

    // Buying a packaged entry: the native store gets the entry's own prices at once, no order is
    // made at the service.
    JObjectPtr handed;
    list[0].StartPay(
        1, JObject::New({{"desc", "d"}, {"productType", 0}}),
        [&](const JObjectPtr& order, std::function<void(const JObjectPtr&)> reply) {
            handed = order;
            reply(JObject::New({{"Status", true}}));
        },
        [](const JObjectPtr&, const std::string& orderId) { EXPECT_EQ(orderId, ""); });
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->ToString(),
              R"({"id":3,"name":"","storeID":"","uid":"","usPrice":2.99,"cnPrice":18.0,)"
              R"("count":1,"desc":"d","type":0})");
    EXPECT_EQ(requests(), 0u);
    // (the same call for a service's entry does ask it)
    OrbitPayOrder online = list[0];
    online.isOffine = false;
    online.StartPay(
        1, nullptr, [](const JObjectPtr&, std::function<void(const JObjectPtr&)>) {},
        [](const JObjectPtr&, const std::string&) {});
    EXPECT_EQ(requests(), 1u);

    // The game's own packaged catalogue, when it runs without a service.
    OrbitCenter::ServerURL.clear();
    iap.UpdateProducts();
    const std::vector<IAPProduct> shipped = iap.GetProductList();
    ASSERT_GE(shipped.size(), 10u);
    EXPECT_TRUE(std::is_sorted(
        shipped.begin(), shipped.end(),
        [](const IAPProduct& a, const IAPProduct& b) { return a.OrderIndex < b.OrderIndex; }));
    for (ProductType kind : {ProductType::Coin, ProductType::SingleItem, ProductType::GiftPackage,
                             ProductType::FirstPackage, ProductType::FirstTimeLimitPackage})
        EXPECT_TRUE(iap.FindProduct(kind)) << static_cast<int>(kind);
    for (ItemTypeIAP bank :
         {ItemTypeIAP::Bank_GetCoin_1, ItemTypeIAP::Bank_GetCoin_3, ItemTypeIAP::Bank_GetCoin_5})
        EXPECT_TRUE(iap.FindProduct(ProductType::Bank, bank)) << static_cast<int>(bank);
}

// The service before the fixture, so it goes after the app and its kept-alive connections.
struct ServiceFirst {
    TestServer::Server server;
};
class StoreRestart : public ServiceFirst, public Store {};

TEST_F(StoreRestart, AnOrderGrantedBeforeARestartIsNotGrantedAgainWhateverAnswersFirst) {
    // The service still lists an order this device granted (and saved) before a restart, and
    // the confirmation sent at start is answered before the list is.
    server.On("/api/order/getpayresult", [](const TestServer::Received&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return TestServer::Reply{
            200, R"({"E":0,"P":[{"payload":[[1001,1000]],"count":1,"orderId":"o1"}]})"};
    });
    server.On("/api/order/confirmpayresult", [](const TestServer::Received&) {
        return TestServer::Reply{200, R"({"E":0,"P":{"confirmed":1}})"};
    });
    OrbitCenter::ServerURL = server.base();
    IAPModule restarted;
    client->IAP = &restarted;
    restarted.Init(db, JObject::Parse(R"({"ModIAP": {"Granted": ["o1"], "Later": 1}})"), [] {});
    const int coins = player.Coin();
    restarted.Ready();
    // Until the list has been answered and handled (the module confirms what it lists).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Count("/api/order/confirmpayresult") < 2 &&
           std::chrono::steady_clock::now() < end) {
        app.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.Count("/api/order/getpayresult"), 1u);
    EXPECT_EQ(player.Coin(), coins) << "granted before the restart";
    EXPECT_TRUE(restarted.Unconfirmed().empty());
    // What this version does not read is kept in its member.
    EXPECT_EQ(restarted.ToJsonValue()->ToString(), R"({"Granted":[],"Later":1})");
    restarted.Destroy();
    client->IAP = &iap;
}

}  // namespace
