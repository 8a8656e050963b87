// The game's own service clients against the real service: log upload and remote
// configuration, redeem codes and paid orders through the game-service client, the desktop
// test store's signed payment notification, and house adverts with their picture.
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/rect_transform.h"
#include "platform/desktop_native.h"
#include "service_fixture.h"
#include "services/ads_module.h"
#include "services/brio_ads.h"
#include "services/services_fixture.h"

namespace ServiceTest {

using CorePlugin::OrbitCenter::IOrbitConfig;
using CorePlugin::OrbitCenter::OrbitCenter;

namespace {

// Drives the game's client classes against a service running on a local port, so both ends of each
// exchange are real code. Device supplies the identity that the log client reports, and the
// fixture starts the service, points OrbitCenter at it and offers Request for single calls.
// Replies arrive through callbacks, so the tests pump the game until a flag or list changes before
// they check anything. Many checks then read the service's storage directly, which shows what was
// booked and not just what was answered.
struct Device final : IOrbitConfig {
    std::string AppID() override { return "tiletrio"; }
    std::string UDID() override { return "udid-e2e"; }
    std::string PkgType() override { return "desktop"; }
    std::string PkgVersion() override { return "1.0"; }
    JObjectPtr DeviceInfo() override { return JObject::New({{"OS", "Linux"}}); }
};

// A 2 x 2 PNG.
const std::string kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00"
    "\x00\x02\x08\x06\x00\x00\x00\x72\xb6\x0d\x24\x00\x00\x00\x12\x49\x44\x41\x54\x78\x9c\x63"
    "\xf8\xcf\xc0\xf0\x1f\x84\x19\xa0\xf4\x7f\x00\x43\xce\x07\xf9\xfa\x81\x4a\xfd\x00\x00\x00"
    "\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    75);

}  // namespace

// Puts a running service beside the game's own fixture. OrbitCenter keeps its address and timeout
// in static members, so they are set for each test.
class ClientEndToEndTest : public ServicesTest::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        service.Init();
        service.options.publicUrl.clear();  // picture links follow the address asked
        service.options.clock = nullptr;    // the store signs with the real time
        service.Start();
        // The port is read after Start, when the service is listening.
        base = "http://127.0.0.1:" + std::to_string(service.port);
        OrbitCenter::ServerURL = base;
        OrbitCenter::RequestTimeout = 5.0f;
    }
    void TearDown() override {
        // The timeout is static and would otherwise stay at 5 seconds for tests that follow in the
        // same process.
        OrbitCenter::RequestTimeout = 15.0f;
        ServicesFixture::TearDown();  // closes the game's connections first
        service.Stop();
    }
    // One game-service call through the game's client; gives (error, payload).
    std::pair<std::string, JTokenPtr> Request(const std::string& api, const JTokenPtr& params) {
        bool done = false;
        std::pair<std::string, JTokenPtr> out;
        // The callback writes to locals by reference, so the method has to pump until it has run
        // before returning.
        OrbitCenter::RequestAPI(api, params,
                                [&](const std::optional<std::string>& net,
                                    const std::optional<std::string>& err, const JTokenPtr& ret) {
                                    // A network error takes precedence over an error from the
                                    // service. Both end up as text in the first member, and an
                                    // empty text means success.
                                    out = {net ? *net : err ? *err : "", ret};
                                    done = true;
                                });
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot be used
        // in a method that returns one.
        EXPECT_TRUE(PumpUntil([&] { return done; })) << api;
        return out;
    }

    ServiceHarness service;
    std::string base;
    // Init receives a pointer to this object, so it is a member and outlives the body of the test.
    Device device;
};

TEST_F(ClientEndToEndTest, SessionLogIsUploadedAndTheConfigurationArrives) {
    // The two groups reach the client differently: a "remote" entry appears in the configuration
    // object, while the "service" entry hbTime sets the heartbeat interval.
    service.storage->SetConfig("tiletrio", "remote", "SupportIAP", "true");
    service.storage->SetConfig("tiletrio", "service", "hbTime", "45");
    JObjectPtr received;
    // Set before the upload, because the configuration arrives with its reply.
    OrbitCenter::OnConfigInited = [&](const JObjectPtr& c) { received = c; };
    OrbitCenter::Init(&device);
    OrbitCenter::SetAccount("udid-e2e", "none");
    std::string sid = OrbitCenter::sessionID;
    OrbitCenter::SendLogs();
    ASSERT_TRUE(PumpUntil([] { return !OrbitCenter::isSendingLog; }));
    EXPECT_EQ(service.storage->CountEvents(sid), 2);  // open and login
    EXPECT_EQ(service.storage->SessionApp(sid), "tiletrio");
    EXPECT_TRUE(OrbitCenter::EventFileIds().empty() ||
                OrbitCenter::logList->Count() == 0);  // delivered, so the file went
    ASSERT_TRUE(received);
    EXPECT_TRUE(received["SupportIAP"]->OptBool());
    EXPECT_EQ(OrbitCenter::hbInterval, 45);
}

TEST_F(ClientEndToEndTest, RedeemCodeOnceAndItsRefusalNumber) {
    // Ten uses are allowed and one is spent below, so the second refusal is about this player and
    // not about the code running out.
    service.storage->AddRedeemCode("tiletrio", "WELCOME", "[[\"coin\",100]]", 10, 0);
    auto params = JObject::New({{"appId", "tiletrio"},
                                {"pkgType", "desktop"},
                                {"uid", "udid-e2e"},
                                {"code", "WELCOME"},
                                {"lang", "en"}});
    auto [err, ret] = Request("Client.UseRedeemCode", params);
    EXPECT_EQ(err, "");
    EXPECT_EQ(ret->ToString(), "[[\"coin\",100]]");
    auto again = Request("Client.UseRedeemCode", params);
    // The refusal number travels as decimal text in the error, which is why it is compared as a
    // string.
    EXPECT_EQ(again.first, std::to_string(::Service::kRedeemAlreadyUsed));
}

TEST_F(ClientEndToEndTest, TheTestStoresPaymentReachesTheServiceAndTheGoodsComeOnce) {
    service.storage->ReplaceCatalogue(
        "tiletrio", {{352, "gold", "[[1001,1000]]", "{}", 0.99, 6, 1, "gold1000"}});
    auto ids = JObject::New(
        {{"appId", "tiletrio"}, {"pkgType", "desktop"}, {"udid", "udid-e2e"}, {"uid", "udid-e2e"}});
    // A copy is extended, so ids keeps just the identity fields and can be reused for the
    // GetPayResult calls.
    auto create = ids->Copy()->AsObject();
    create->Set("id", 352);
    create->Set("count", 1);
    create->Set("payType", "test");
    auto [err, order] = Request("Order.CreateOrder", create);
    ASSERT_EQ(err, "");
    // The native order object as the store gets it, then the store's signed notification.
    auto native = JObject::New({{"id", 352},
                                {"usPrice", order["usPrice"]->OptDouble()},
                                {"orderId", order["orderId"]->OptString()},
                                {"count", 1}});
    auto [body, signature] = Platform::DesktopNative::PayNotification(
        native, "txn-e2e",
        std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count(),
        "test-secret");
    // `--service URL` points every address of the desktop's native side at the service.
    Platform::DesktopOptions options;
    // The trailing slash is deliberate: the addresses below must come out without it, so that
    // joining "/pay/notify" does not give a double slash.
    options.serviceUrl = base + "/";
    Platform::DesktopNative desktop(options);
    JObjectPtr config = desktop.NativeConfig();
    EXPECT_EQ(config["OrbitURL"]->OptString(), base);
    EXPECT_EQ(config["BrioAdURL"]->OptString(), base);
    std::string payUrl = config["PayURL"]->OptString();
    ASSERT_EQ(payUrl, base + "/pay/notify");
    httplib::Headers h = {{"X-Pay-Signature", signature}};
    // service.http already knows the host, so the base is cut off and "/pay/notify" remains. The
    // body is posted exactly as PayNotification returned it, because the signature was made for
    // that text.
    auto notified =
        service.http->Post(payUrl.substr(base.size()).c_str(), h, body, "application/json");
    ASSERT_TRUE(notified);
    EXPECT_EQ(notified->status, 200) << notified->body;
    // Without a secret no notification is made at all, which shows as an empty body.
    EXPECT_TRUE(Platform::DesktopNative::PayNotification(native, "t", 1, "").first.empty());

    // The request names no order: the service finds paid ones by app and device. The first ask
    // hands the goods over and the next one gets an empty list.
    auto paid = Request("Order.GetPayResult", ids);
    EXPECT_EQ(paid.second->ToString(), R"([{"payload":[[1001,1000]],"count":1}])");
    EXPECT_EQ(Request("Order.GetPayResult", ids).second->ToString(), "[]");
}

// The store's own Buy button: the service books the payment before the order is answered.
TEST_F(ClientEndToEndTest, TheTestStoresBuyButtonBooksThePayment) {
    struct Receiver final : GameClient::NativeReceiver {
        std::vector<std::string> replies;
        void onCallback(int, const std::string& content) override { replies.push_back(content); }
        void onEvent(const std::string&, const std::string&) override {}
    } receiver;
    service.storage->ReplaceCatalogue(
        "tiletrio", {{352, "gold", "[[1001,1000]]", "{}", 0.99, 6, 1, "gold1000"}});
    (void)Engine::Input::Get();
    Platform::DesktopOptions options;
    options.serviceUrl = base;
    Platform::DesktopNative desktop(options);
    desktop.Call("setCallback", {static_cast<GameClient::NativeReceiver*>(&receiver)});
    struct Case {
        const char* secret;
        const char* state;  // of the order afterwards
        bool answered;      // with an object (a paid purchase)
    };
    for (Case c : {Case{"wrong", "created", false}, Case{"test-secret", "paid", true}}) {
        setenv("TILETRIO_PAY_SECRET", c.secret, 1);
        auto create =
            JObject::New({{"appId", "tiletrio"}, {"udid", "udid-e2e"}, {"id", 352}, {"count", 1}});
        std::string orderId = Request("Order.CreateOrder", create).second["orderId"]->OptString();
        auto order = JObject::New(
            {{"id", 352}, {"name", "gold"}, {"usPrice", 0.99}, {"orderId", orderId}, {"count", 1}});
        receiver.replies.clear();
        desktop.Call("order", {order->ToString(), int32_t{3}});
        app->Step();
        auto* pay = app->Scenes().Persistent().Find("DesktopNative/TestStore/Store/Pay");
        ASSERT_NE(pay, nullptr);
        Engine::Input::InjectClick(Engine::RectTransform::Of(pay)->WorldRect().Center());
        ASSERT_TRUE(PumpUntil([&] { return !receiver.replies.empty(); })) << c.secret;
        EXPECT_EQ(JObject::OptParse(receiver.replies[0], nullptr) != nullptr, c.answered)
            << c.secret;
        EXPECT_EQ(service.storage->FindOrder(orderId)->state, c.state) << c.secret;
    }
    unsetenv("TILETRIO_PAY_SECRET");
}

TEST_F(ClientEndToEndTest, HouseAdvertWithItsPictureAndOneReward) {
    int64_t id = service.storage->AddAdvert(
        {0, "tiletrio", 2, "https://example.org/more-games", "image/png"}, kPng);
    StartNative();
    client->AddModule(client->Ads);
    // The address, mode and app id are in place before Ready, and the app id matches the one the
    // advert was stored under.
    client->Config->NativeConfig->Add("BrioAdURL", base);
    client->Config->TVMode = true;
    client->Config->BrioAppID = "tiletrio";
    client->Ads->Ready();
    ASSERT_TRUE(PumpUntil([&] { return client->Ads->BrioAdInfo() != nullptr; }));
    auto info = client->Ads->BrioAdInfo();
    EXPECT_EQ(info->ID, id);
    bool loaded = false;
    info->LoadADTextureAysnc([&] { loaded = true; });
    ASSERT_TRUE(PumpUntil([&] { return loaded; }));
    ASSERT_TRUE(info->ADTexture);
    ASSERT_TRUE(info->QRCodeTexture);
    EXPECT_TRUE(info->QRCodeTexture->Valid());

    std::vector<bool> rewards;
    info->GetReward([&](bool r) { rewards.push_back(r); });
    ASSERT_TRUE(PumpUntil([&] { return rewards.size() == 1; }));
    // The client's own flag is cleared so that the second ask depends on the service, which
    // remembers the reward and answers false.
    info->IsRewarded = false;  // as if another copy of the game asked again
    info->GetReward([&](bool r) { rewards.push_back(r); });
    ASSERT_TRUE(PumpUntil([&] { return rewards.size() == 2; }));
    EXPECT_EQ(rewards, (std::vector<bool>{true, false}));
    // Exactly one tip is expected, from the refused second ask; the granted reward shows none.
    EXPECT_EQ(tips, std::vector<std::string>{"奖励已经领取过啦"});
}

}  // namespace ServiceTest
