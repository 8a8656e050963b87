// Store purchases end to end: the game (its store module on the desktop's test store) against the
// real service on 127.0.0.1 with the packaged catalogue imported. Goods come once per paid order
// however often and in whatever order the answers come, nothing is granted for a failed payment,
// and a game killed (kill -9, a child process) between any two steps gets its order at the next
// start, once.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "admin.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/rect_transform.h"
#include "meta/bag_module.h"
#include "meta/game_module.h"
#include "meta/iap_module.h"
#include "meta/item_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "platform/desktop_native.h"
#include "service_fixture.h"
#include "services/analytcs_module.h"
#include "services/services_fixture.h"

extern char** environ;

namespace ServiceTest {

using GameClient::Client;

namespace {

constexpr int kPack = 352;  // 1000 coins
constexpr int kStartCoins = 200;

// The modules a purchase touches, in the game's order.
void StoreModules(Client& c) {
    c.AddModule(c.Native);
    c.AddModule(c.Event);
    c.AddModule(c.Analytcs);
    c.AddModule(c.IAP);
    c.AddModule(c.Player);
    c.AddModule(c.Game);
    c.AddModule(c.Item);
    c.AddModule(c.Bag);
    c.AddModule(c.WallPaper);
}

// Runs frames until pred holds or `seconds` of wall time have passed.
bool Pump(Engine::App& app, const std::function<bool()>& pred, double seconds = 15) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        app.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Presses a button of the desktop's test store where it is drawn.
bool PressStore(Engine::App& app, const char* button) {
    Engine::GameObject* go = nullptr;
    if (!Pump(app, [&] {
            go = app.Scenes().Persistent().Find(std::string("DesktopNative/TestStore/Store/") +
                                                button);
            return go != nullptr;
        }))
        return false;
    Engine::Input::InjectClick(Engine::RectTransform::Of(go)->WorldRect().Center());
    return true;
}

const char* Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

}  // namespace

class StorePurchaseTest : public ServicesTest::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        service.Init();
        service.options.clock = nullptr;        // the store signs with the real time
        service.options.payResultLimit = 1000;  // every start asks; these are many starts
        // The catalogue the game packages, as the studio imports it.
        std::ostringstream out, err;
        ASSERT_EQ(Service::RunCommand(
                      {"catalogue", "import", Engine::Paths::AssetsDir() + "/OfflineIAP.json",
                       "--app", "tiletrio", "--db", service.dbPath},
                      out, err),
                  0)
            << err.str();
        service.Start();
        base = "http://127.0.0.1:" + std::to_string(service.port);
        setenv("TILETRIO_PAY_SECRET", "test-secret", 1);
        (void)Engine::Input::Get();
    }
    void TearDown() override {
        GameClient::IAPModule::OnDeliveryStep = nullptr;
        Client::SetModuleFactoryForTests(nullptr);
        ServicesFixture::TearDown();
        desktop.reset();
        unsetenv("TILETRIO_PAY_SECRET");
        service.Stop();
    }

    // A start of the game on this test's data folder, talking to the service; true once the
    // start has finished and its paid-order ask has been answered.
    bool StartGame() {
        if (Client::Ins()) {
            Client::Ins()->Destroy();
            app->Step();
        }
        CorePlugin::OrbitCenter::OrbitCenter::Reset();
        GameClient::NativeModule::ResetDeviceIdCache();
        Platform::DesktopOptions options;
        options.serviceUrl = base;
        desktop = std::make_unique<Platform::DesktopNative>(options);
        GameClient::NativeModule::Install(desktop.get());
        Client::SetModuleFactoryForTests(StoreModules);
        client = Client::Create();
        client->Init();
        return Pump(*app, [] { return Client::IsInited(); }) && PumpHttp();
    }
    int Coins() const { return Client::Ins()->Player->Coin(); }
    GameClient::IAPModule& Store() const { return *Client::Ins()->IAP; }
    // Buys the pack in the test store; the goods the purchase's callback got (none: nothing).
    std::optional<JArrayPtr> Buy(const char* button = "Pay") {
        std::optional<JArrayPtr> got;
        bool answered = false;
        EXPECT_TRUE(Pump(*app, [&] { return Store().Products.count(kPack) > 0; }));
        Store().Products.at(kPack).Consumable([&](const JArrayPtr& goods) {
            got = goods;
            answered = true;
        });
        EXPECT_TRUE(PressStore(*app, button));
        EXPECT_TRUE(Pump(*app, [&] { return answered; }));
        PumpHttp();
        return got;
    }
    std::vector<Service::Order> Orders(const std::string& state = "") {
        return service.storage->Orders("tiletrio", state);
    }

    ServiceHarness service;
    std::string base;
    std::unique_ptr<Platform::DesktopNative> desktop;
};

TEST_F(StorePurchaseTest, AnswersTwiceAndRacingGrantOnce) {
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(Store().GetProductList().size(), 14u) << "the service's catalogue";
    EXPECT_EQ(Coins(), kStartCoins);
    // The store's answer and its "IAP.Result" both ask for paid orders, at once.
    std::optional<JArrayPtr> goods = Buy();
    ASSERT_TRUE(goods && *goods);
    EXPECT_EQ((*goods)->ToString(), "[[1001,1000]]");
    EXPECT_EQ(Coins(), kStartCoins + 1000);
    // More results, two at a time, and the order's own answer again.
    desktop->SendEvent("IAP.Result", "{}");
    desktop->SendEvent("IAP.Result", "{}");
    Store().QueryResults();
    ASSERT_TRUE(PumpHttp());
    EXPECT_EQ(Coins(), kStartCoins + 1000);
    ASSERT_EQ(Orders("delivered").size(), 1u);
    EXPECT_TRUE(Store().Unconfirmed().empty()) << "confirmed to the service";
    // The next start asks again and gets nothing more.
    ASSERT_TRUE(StartGame());
    EXPECT_EQ(Coins(), kStartCoins + 1000);
}

TEST_F(StorePurchaseTest, FailedCancelledOrNotSuccessfulPaymentsGrantNothing) {
    ASSERT_TRUE(StartGame());
    // Cancelled in the store.
    std::optional<JArrayPtr> goods = Buy("Cancel");
    EXPECT_TRUE(goods && !*goods);
    // The provider refuses the payment (the store signs with another secret).
    setenv("TILETRIO_PAY_SECRET", "not-the-secret", 1);
    goods = Buy();
    EXPECT_TRUE(goods && !*goods);
    setenv("TILETRIO_PAY_SECRET", "test-secret", 1);
    // The store answers, but not with a success.
    bool answered = false;
    JArrayPtr got;
    Store().Products.at(kPack).Consumable([&](const JArrayPtr& g) {
        got = g;
        answered = true;
    });
    Engine::GameObject* store = nullptr;
    ASSERT_TRUE(Pump(*app, [&] {
        store = app->Scenes().Persistent().Find("DesktopNative/TestStore");
        return store != nullptr;
    }));
    desktop->Reply(store->GetComponent<Platform::StoreOverlay>()->callbackId,
                   R"({"Status":false})");
    ASSERT_TRUE(Pump(*app, [&] { return answered; }));
    EXPECT_FALSE(got);
    Engine::GameObject::Destroy(store);
    ASSERT_TRUE(PumpHttp());
    EXPECT_EQ(Coins(), kStartCoins);
    EXPECT_EQ(Orders("paid").size() + Orders("delivered").size(), 0u);
    EXPECT_EQ(Orders("created").size(), 3u);
}

// The two-step hand-out at the service: listed with their ids until confirmed, confirmed only
// for the device that owns them, and every malformed ask refused with its number.
class PayResultProtocolTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        Start();
    }
    // A paid order of `udid`.
    std::string Paid(const std::string& udid) {
        Service::Order o;
        o.orderId = "order-" + std::to_string(++orders);
        o.appId = "app1";
        o.udid = udid;
        o.productId = 352;
        o.count = 2;
        o.usPrice = 0.99;
        o.payload = "[[1001,500]]";
        o.created = now;
        storage->CreateOrder(o);
        EXPECT_EQ(storage->MarkPaid(o.orderId, "txn-" + o.orderId, 198, now),
                  Service::PayResult::Paid);
        return o.orderId;
    }
    JObjectPtr Ask(const std::string& api, const std::string& params) {
        return Game("/api/order/" + api, JToken::Parse(params));
    }
    int orders = 0;
};

TEST_F(PayResultProtocolTest, ListedUntilConfirmedByItsOwnDeviceOnly) {
    const std::string mine = Paid("dev1"), theirs = Paid("dev2");
    const std::string asked = R"({"appId":"app1","udid":"dev1","confirm":true})";
    for (int i = 0; i < 2; ++i) {
        JObjectPtr r = Ask("getpayresult", asked);
        EXPECT_EQ(r["P"]->ToString(),
                  R"([{"payload":[[1001,500]],"count":2,"orderId":")" + mine + R"("}])");
    }
    // Another device's order, an unknown one and none at all confirm nothing.
    EXPECT_EQ(Ask("confirmpayresult", R"({"appId":"app1","udid":"dev1","orderIds":[")" + theirs +
                                          R"(","order-x"]})")["P"]["confirmed"]
                  ->OptInt(-1),
              0);
    EXPECT_EQ(
        Ask("confirmpayresult", R"({"appId":"app1","udid":"dev1","orderIds":[]})")["P"]["confirmed"]
            ->OptInt(-1),
        0);
    EXPECT_EQ(storage->FindOrder(theirs)->state, "paid");
    // Its own, once.
    const std::string confirm = R"({"appId":"app1","udid":"dev1","orderIds":[")" + mine + R"("]})";
    EXPECT_EQ(Ask("confirmpayresult", confirm)["P"]["confirmed"]->OptInt(-1), 1);
    EXPECT_EQ(Ask("confirmpayresult", confirm)["P"]["confirmed"]->OptInt(-1), 0);
    EXPECT_EQ(storage->FindOrder(mine)->state, "delivered");
    EXPECT_EQ(Ask("getpayresult", asked)["P"]->ToString(), "[]");
    // An older game's one-step ask still gets each order once.
    EXPECT_EQ(Ask("getpayresult", R"({"appId":"app1","udid":"dev2"})")["P"]->ToString(),
              R"([{"payload":[[1001,500]],"count":2}])");
    EXPECT_EQ(Ask("getpayresult", R"({"appId":"app1","udid":"dev2"})")["P"]->ToString(), "[]");
}

TEST_F(PayResultProtocolTest, MalformedAsksAreRefusedWithTheirNumber) {
    const std::string many = [] {
        std::string ids;
        for (int i = 0; i < 101; ++i)
            ids += std::string(i ? "," : "") + "\"o" + std::to_string(i) + "\"";
        return R"({"appId":"app1","udid":"dev1","orderIds":[)" + ids + "]}";
    }();
    struct Case {
        const char* api;
        std::string params;
        int error;
    };
    const Case cases[] = {
        {"confirmpayresult", R"({"appId":"app1","udid":"dev1"})", Service::kBadParam},
        {"confirmpayresult", R"({"appId":"app1","udid":"dev1","orderIds":"o1"})",
         Service::kBadParam},
        {"confirmpayresult", R"({"appId":"app1","udid":"dev1","orderIds":[1]})",
         Service::kBadParam},
        {"confirmpayresult", R"({"appId":"app1","udid":"dev1","orderIds":[""]})",
         Service::kBadParam},
        {"confirmpayresult",
         R"({"appId":"app1","udid":"dev1","orderIds":[")" + std::string(65, 'a') + R"("]})",
         Service::kBadParam},
        {"confirmpayresult", many, Service::kBadParam},
        {"confirmpayresult", R"({"udid":"dev1","orderIds":[]})", Service::kBadParam},
        {"getpayresult", R"({"appId":"app1","udid":"dev1","confirm":"yes"})", Service::kBadParam},
    };
    for (const Case& c : cases) {
        JObjectPtr r = Ask(c.api, c.params);
        ASSERT_TRUE(r) << c.params;
        EXPECT_EQ(r["E"]->OptInt(-1), c.error) << c.params;
    }
    for (const std::string& body :
         {std::string(), std::string("  "), RawDeflate("{\"P\":{").substr(0, 4)}) {
        int status = 0;
        JObjectPtr r = GameRaw("/api/order/confirmpayresult", body, &status);
        ASSERT_TRUE(r) << "status " << status;
        EXPECT_EQ(r["E"]->OptInt(-1), Service::kBadRequest);
    }
}

// The game in a child process, killed with SIGKILL at a step of the delivery.
class StoreKillTest : public StorePurchaseTest {
protected:
    // Starts the child on this data folder; true once it reports that it stands at `step`,
    // and then it is killed.
    bool RunChildUntil(const std::string& step) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("TT_STORE_CHILD_DATA=" + dir);
        env.push_back("TT_STORE_CHILD_SERVICE=" + base);
        env.push_back("TT_STORE_CHILD_KILL_AT=" + step);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=StoreChild.DISABLED_BuysUntilKilled";
        std::string disabled = "--gtest_also_run_disabled_tests";
        std::string self = "/proc/self/exe";
        char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
        pid_t pid = 0;
        int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (rc != 0) {
            close(fds[0]);
            return false;
        }
        std::string out;
        bool reached = false;
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!reached && std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
            reached = out.find("at step " + step + "\n") != std::string::npos;
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        if (!reached) ADD_FAILURE() << "the child never stood at " << step << ":\n" << out;
        return reached;
    }
};

TEST_F(StoreKillTest, KilledBetweenTheStepsTheOrderComesAtTheNextStartOnce) {
    struct Case {
        const char* step;
        const char* then;  // the order's state at the service after the kill
    };
    // Paid, not asked for; the answer in, nothing granted; granted and saved, not confirmed.
    for (Case c : {Case{"reply", "paid"}, Case{"received", "paid"}, Case{"granted", "paid"}}) {
        SCOPED_TRACE(c.step);
        const size_t delivered = Orders("delivered").size();
        ASSERT_TRUE(StartGame());
        const int before = Coins();
        client->Destroy();
        app->Step();
        ASSERT_TRUE(RunChildUntil(c.step));
        ASSERT_EQ(Orders(c.then).size(), 1u);
        // The next start: once, whatever the child had saved.
        ASSERT_TRUE(StartGame());
        ASSERT_TRUE(Pump(*app, [&] { return Orders("delivered").size() == delivered + 1; }));
        ASSERT_TRUE(PumpHttp());
        EXPECT_EQ(Coins(), before + 1000);
        EXPECT_TRUE(Store().Unconfirmed().empty());
        ASSERT_TRUE(StartGame());
        EXPECT_EQ(Coins(), before + 1000);
    }
}

// Not a test of its own: the kill test's child. It plays the game on the given data folder and
// buys the pack, standing still at the given step of the delivery until it is killed.
TEST(StoreChild, DISABLED_BuysUntilKilled) {
    if (!*Env("TT_STORE_CHILD_DATA")) GTEST_SKIP() << "run by StoreKillTest only";
    const std::string killAt = Env("TT_STORE_CHILD_KILL_AT");
    Engine::Paths::Configure("", Env("TT_STORE_CHILD_DATA"));
    Engine::App app;
    (void)Engine::Input::Get();
    Platform::DesktopOptions options;
    options.serviceUrl = Env("TT_STORE_CHILD_SERVICE");
    Platform::DesktopNative desktop(options);
    GameClient::NativeModule::Install(&desktop);
    Client::SetModuleFactoryForTests(StoreModules);
    Client::Create()->Init();
    ASSERT_TRUE(Pump(app, [] { return Client::IsInited(); }));
    GameClient::IAPModule::OnDeliveryStep = [killAt](std::string_view step) {
        if (step != killAt) return;
        std::printf("at step %s\n", killAt.c_str());
        std::fflush(stdout);
        for (;;) pause();
    };
    GameClient::IAPModule& store = *Client::Ins()->IAP;
    ASSERT_TRUE(Pump(app, [&] { return store.Products.count(kPack) > 0; }));
    bool answered = false;
    store.Products.at(kPack).Consumable([&](const JArrayPtr&) { answered = true; });
    ASSERT_TRUE(PressStore(app, "Pay"));
    ASSERT_TRUE(Pump(app, [&] { return answered; }));
    std::printf("done\n");
}

}  // namespace ServiceTest
