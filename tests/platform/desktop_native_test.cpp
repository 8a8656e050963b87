/*
 * Drives the desktop native side through its name-keyed Call interface and checks what comes back:
 * values returned, replies recorded by a receiver, and files left in a sandbox directory. The app
 * is made before the side, and frames are stepped by hand, so timers, overlays and clicks move
 * only when a test says so. Overlay tests look up nodes under "DesktopNative" in the persistent
 * scene and click them at their drawn centre. One test goes further and starts the whole client
 * over the side.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/client_modules.h"
#include "core/client.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/text.h"
#include "engine/wall_clock.h"
#include "platform/desktop_native.h"
#include "services/native_module.h"
#include "support/sandbox.h"

using namespace GameClient;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JToken;

namespace {

// Keeps replies in order of arrival with their raw JSON text, so a test can check by index and by
// count that an answer came once, under the right id.
struct Receiver final : NativeReceiver {
    std::vector<std::pair<int, std::string>> callbacks;
    std::vector<std::pair<std::string, std::string>> events;
    void onCallback(int id, const std::string& content) override {
        callbacks.emplace_back(id, content);
    }
    void onEvent(const std::string& evt, const std::string& content) override {
        events.emplace_back(evt, content);
    }
};

class DesktopNativeTest : public ::testing::Test {
protected:
    void SetUp() override { app = std::make_unique<Engine::App>(); }
    // The side goes first, while there is still an app for it to leave, and one more frame runs
    // before the app itself is destroyed.
    void TearDown() override {
        side.reset();
        app->Step();
        app.reset();
    }
    // Builds the side a test talks to and registers the receiver, which it reaches by raw pointer.
    // A second call constructs the new side before the assignment destroys the old one, so a test
    // that must not have two alive resets `side` first. The receiver is not cleared, so callback
    // indexes run on across sides.
    Platform::DesktopNative& Side(Platform::DesktopOptions options = {}) {
        side = std::make_unique<Platform::DesktopNative>(options);
        side->Call("setCallback", {static_cast<NativeReceiver*>(&receiver)});
        return *side;
    }
    std::string File(const std::string& name) const { return sandbox.File(name); }
    bool Logged(std::string_view text) const { return sandbox.Logged(text); }

    // Declared first, so it is destroyed last: the directory outlives the app, the receiver and
    // the side, and `dir` below can refer into it.
    TestSupport::Sandbox sandbox{"tt_platform"};
    const std::string& dir = sandbox.dir();
    std::unique_ptr<Engine::App> app;
    Receiver receiver;
    std::unique_ptr<Platform::DesktopNative> side;
};

TEST_F(DesktopNativeTest, LinkOpenerTakesOnlyWebLinks) {
    Platform::DesktopOptions options;
    options.browser = "true";  // stands in for the browser: exits at once
    auto& s = Side(options);
    struct Case {
        const char* url;
        bool opened;
    };
    // The scheme counts in either case but must stand at the very start, so a leading dash is
    // refused. A space or a line break refuses the link even when its scheme is right.
    for (Case c : {Case{"https://example.org/privacy", true}, Case{"HTTP://example.org", true},
                   Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                   Case{"https://example.org/a b", false}, Case{"https://x\n--help", false},
                   Case{"-https://example.org", false}, Case{"", false}}) {
        // Without this, the refusal logged for an earlier case would still be found when a later
        // link is accepted.
        sandbox.log.clear();
        EXPECT_EQ(s.OpenLink(c.url), c.opened) << c.url;
        EXPECT_EQ(Logged("refused to open a link that is not http or https"), !c.opened) << c.url;
        // The refused link itself is never written out.
        if (!c.opened && *c.url) {
            EXPECT_FALSE(Logged(c.url)) << c.url;
        }
    }
}

TEST_F(DesktopNativeTest, InitAnswersWithTheNativeConfigFile) {
    std::ofstream(dir + "/native_config.json") << R"({"OrbitURL":"","TypeName":"desk"})";
    auto& s = Side();
    // The argument is the id the reply comes back under. No frame is stepped before the check, so
    // the reply has to arrive within the call.
    s.Call("init", {int32_t{7}});
    ASSERT_EQ(receiver.callbacks.size(), 1u);
    EXPECT_EQ(receiver.callbacks[0].first, 7);
    auto reply = JObject::OptParse(receiver.callbacks[0].second);
    EXPECT_EQ(reply["Config"]["TypeName"]->OptString(), "desk");
    EXPECT_TRUE(reply["LoginData"]->IsObject());

    // A broken file gives a configuration without its members, not a failed start; the test
    // store sells unless the file says otherwise.
    std::ofstream(dir + "/native_config.json") << "{nope";
    // The same side is asked again, so the file has to be read at each init and not just once at
    // construction.
    s.Call("init", {int32_t{8}});
    EXPECT_EQ(JObject::OptParse(receiver.callbacks[1].second)["Config"]->ToString(),
              R"({"SupportIAP":true})");
    std::ofstream(dir + "/native_config.json") << R"({"SupportIAP":false})";
    s.Call("init", {int32_t{9}});
    // The fallback is the opposite of the expected value, so a missing member fails the check
    // instead of passing as false.
    EXPECT_FALSE(
        JObject::OptParse(receiver.callbacks[2].second)["Config"]["SupportIAP"]->OptBool(true));
}

TEST_F(DesktopNativeTest, DeviceIdIsMadeOnceAndKept) {
    auto& s = Side();
    auto id = std::get<std::string>(s.Call("getDeviceID", {}));
    // The usual UUID text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_NE(id, "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(std::get<std::string>(s.Call("getDeviceID", {})), id);
    // The id is the key to the device's paid orders: the file is its owner's alone, and one
    // an older version left readable is closed at the next start.
    auto mode = [&] {
        return std::filesystem::status(dir + "/device_id").permissions() &
               std::filesystem::perms::all;
    };
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Widens the mode from 0600 to 0644, the state the next start has to correct.
    std::filesystem::permissions(
        dir + "/device_id",
        std::filesystem::perms::group_read | std::filesystem::perms::others_read,
        std::filesystem::perm_options::add);
    // A second side over the same directory plays the next start: it must read the kept id, not
    // make another, and tighten the file again.
    Platform::DesktopNative again;
    EXPECT_EQ(std::get<std::string>(again.Call("getDeviceID", {})), id);
    EXPECT_EQ(mode(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto info = JObject::OptParse(std::get<std::string>(s.Call("getDeviceInfo", {})));
    EXPECT_EQ(info["OS"]->OptString(), "Linux");
    EXPECT_GT(info["CPUCount"]->OptInt(), 0);
}

TEST_F(DesktopNativeTest, EventsGoToTheAnalyticsFileOneLineEach) {
    auto& s = Side();
    s.Call("reportEvent", {std::string("Level_Start"), NativeMap{{"level", 5.0}}});
    s.Call("reportEvent",
           {std::string("UserProperty"), NativeMap{{"Is_Time", std::string("180")}}});
    // The side is still alive here, so each event must have reached the file by the time its call
    // returned, not at shutdown.
    std::istringstream lines(File("analytics.jsonl"));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 2u);
    auto first = JObject::OptParse(got[0]);
    EXPECT_EQ(first["event"]->OptString(), "Level_Start");
    // Parameters keep their types: the level is read back as a number, while "180" below stays a
    // string.
    EXPECT_EQ(first["params"]["level"]->OptDouble(), 5.0);
    EXPECT_EQ(JObject::OptParse(got[1])["params"]["Is_Time"]->OptString(), "180");
}

TEST_F(DesktopNativeTest, VideoFinishesOrClosesEarly) {
    Platform::DesktopOptions options;
    options.videoSeconds = 2;
    auto& s = Side(options);
    EXPECT_EQ(std::get<bool>(s.Call("isVideoAdsReady", {std::string()})), true);
    // The first id is answered when the video starts, the second when it ends.
    s.Call("showVideoAds", {std::string(), int32_t{1}, int32_t{2}});
    ASSERT_EQ(receiver.callbacks.size(), 1u);  // started
    // At 1.5 of the 2 seconds only the start has been answered; the next advance reaches 2.5, past
    // the end.
    app->Advance(1.5f);
    EXPECT_EQ(receiver.callbacks.size(), 1u);
    app->Advance(1.0f);
    ASSERT_EQ(receiver.callbacks.size(), 2u);
    EXPECT_EQ(receiver.callbacks[1], (std::pair<int, std::string>{2, R"({"Status":true})"}));

    // With -1 for the start id no start reply is sent, so the next callback is the one for id 3.
    s.Call("showVideoAds", {std::string(), int32_t{-1}, int32_t{3}});
    app->Step();
    auto* overlay = app->Scenes().Persistent().Find("DesktopNative/VideoAd");
    ASSERT_NE(overlay, nullptr);
    overlay->GetComponent<Platform::VideoAdOverlay>()->Close();
    // Runs past the full length of the video: a closed one must not answer a second time when its
    // time would have been up.
    app->Advance(3);
    ASSERT_EQ(receiver.callbacks.size(), 3u);
    EXPECT_EQ(receiver.callbacks[2], (std::pair<int, std::string>{3, R"({"Status":false})"}));
}

TEST_F(DesktopNativeTest, OverlaysAnswerFromTheirButtons) {
    (void)Engine::Input::Get();
    auto& s = Side();
    // The video's close button, pressed where it is drawn.
    s.Call("showVideoAds", {std::string(), int32_t{-1}, int32_t{5}});
    app->Step();
    auto* close = app->Scenes().Persistent().Find("DesktopNative/VideoAd/Advert/Close");
    ASSERT_NE(close, nullptr);
    Engine::Vec2 at = Engine::RectTransform::Of(close)->WorldRect().Center();
    // The button must be what a pointer hits at that point; were something drawn over it, the
    // click below would go elsewhere.
    EXPECT_EQ(Engine::Input::Raycast(at), close);
    Engine::Input::InjectClick(at);
    app->Step(2);
    ASSERT_EQ(receiver.callbacks.size(), 1u);
    EXPECT_EQ(receiver.callbacks[0], (std::pair<int, std::string>{5, R"({"Status":false})"}));

    // The store shows the product and its price; Cancel answers none, Pay answers an object.
    for (bool pay : {false, true}) {
        // `pay` adds 0 or 1, so the cancelled order has id 6 and the paid one id 7.
        s.Call("order",
               {std::string(R"({"id":"346","name":"Pack","usPrice":0.99})"), int32_t{6 + pay}});
        app->Step();
        auto* store = app->Scenes().Persistent().Find("DesktopNative/TestStore");
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->Find("Store/Product")->GetComponent<Engine::Text>()->text(), "Pack");
        EXPECT_EQ(store->Find("Store/Price")->GetComponent<Engine::Text>()->text(), "$0.99");
        auto* button = store->Find(pay ? "Store/Pay" : "Store/Cancel");
        ASSERT_NE(button, nullptr);
        Engine::Input::InjectClick(Engine::RectTransform::Of(button)->WorldRect().Center());
        app->Step(2);
        EXPECT_EQ(app->Scenes().Persistent().Find("DesktopNative/TestStore"), nullptr);
    }
    ASSERT_EQ(receiver.callbacks.size(), 3u);
    EXPECT_EQ(receiver.callbacks[1], (std::pair<int, std::string>{6, "null"}));
    EXPECT_EQ(receiver.callbacks[2].first, 7);
    // The null fallback makes a reply that is not an object fail at the assertion below.
    auto reply = JObject::OptParse(receiver.callbacks[2].second, nullptr);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply["Order"]["id"]->OptString(), "346");
    // A second order while one is open cancels the first; so does the store going away.
    s.Call("order", {std::string(R"({"id":1})"), int32_t{8}});
    s.Call("order", {std::string(R"({"id":2})"), int32_t{9}});
    app->Step();
    ASSERT_EQ(receiver.callbacks.size(), 4u);
    EXPECT_EQ(receiver.callbacks[3], (std::pair<int, std::string>{8, "null"}));
    // Destroys the overlay directly, with no button pressed; the order still open, id 9, must be
    // answered all the same.
    Engine::GameObject::Destroy(app->Scenes().Persistent().Find("DesktopNative/TestStore"));
    app->Step();
    ASSERT_EQ(receiver.callbacks.size(), 5u);
    EXPECT_EQ(receiver.callbacks[4], (std::pair<int, std::string>{9, "null"}));

    // A slot covers the rectangle its layout names, and goes again.
    s.Call("showBoxAds", {std::string(), std::string("0|0|0.5|0.5")});
    auto* slot = app->Scenes().Persistent().Find("DesktopNative/BoxAd/Slot");
    ASSERT_NE(slot, nullptr);
    // The layout holds fractions of a 1080 by 1920 screen: half of each gives 540 by 960. Its y
    // counts from the top while world y grows upward, so a slot at layout y 0 begins at world y
    // 960.
    Engine::Rect r = Engine::RectTransform::Of(slot)->WorldRect();
    EXPECT_FLOAT_EQ(r.x, 0);
    EXPECT_FLOAT_EQ(r.y, 960);
    EXPECT_FLOAT_EQ(r.width, 540);
    EXPECT_FLOAT_EQ(r.height, 960);
    s.Call("hideBoxAds", {});
    app->Step();
    EXPECT_EQ(app->Scenes().Persistent().Find("DesktopNative/BoxAd"), nullptr);
}

TEST_F(DesktopNativeTest, RemindersAreKeptAndCleaned) {
    // Holds the clock at 1000 seconds, which is 1000000 in the milliseconds reminders use: the
    // first below is one second past, the second still ahead.
    Engine::WallClock::SetForTests(
        [] { return Engine::WallClock::time_point(std::chrono::seconds(1000)); });
    auto& s = Side();
    // The last argument makes the reminder repeat daily: once shown, its time moves on by 86400000
    // ms, from 999000 to 87399000.
    s.Call("localNotification", {std::string("T"), std::string("M"), int64_t{999000}, true});
    s.Call("localNotification", {std::string("U"), std::string("N"), int64_t{5000000}, false});
    EXPECT_EQ(s.Reminders()->Count(), 2);
    s.ShowDue(1000000);  // the first is due: shown, and kept for the next day
    auto left = s.Reminders();
    ASSERT_EQ(left->Count(), 2);
    for (const auto& r : *left)
        EXPECT_EQ(r["time"]->OptLong(),
                  r["title"]->OptString() == "T" ? 999000 + 86400000 : 5000000);
    s.Call("cleanNotification", {});
    EXPECT_EQ(s.Reminders()->Count(), 0);
}

TEST_F(DesktopNativeTest, CornerInfoParsing) {
    float r[4];
    EXPECT_TRUE(Platform::DesktopNative::ParseCornerInfo("0|0|0.5|0.5", r));
    EXPECT_FLOAT_EQ(r[2], 0.5f);
    // Too few or too many fields, text that is not a number, and a decimal comma are all refused.
    // The last one is well formed, but its size is out of range.
    for (const char* bad : {"", "0|0|0.5", "0|0|0.5|0.5|1", "a|0|1|1", "0,5|0|1|1", "0|0|1|1e9"})
        EXPECT_FALSE(Platform::DesktopNative::ParseCornerInfo(bad, r)) << bad;
}

TEST_F(DesktopNativeTest, TheGameStartsOverTheDesktopSide) {
    std::ofstream(dir + "/native_config.json") << R"({"TypeName":"desk_build"})";
    // A local, so the module's pointer to it must be taken back before the test returns.
    Platform::DesktopNative desktop;
    NativeModule::Install(&desktop);
    // An id cached by an earlier test would keep the client from asking this side, and no
    // device_id file would be made.
    NativeModule::ResetDeviceIdCache();
    App::InstallClientModules();
    Client* client = Client::Create();
    client->Init();
    // Start-up is spread over frames; the limit turns a start that never finishes into a failure
    // rather than a hang.
    for (int i = 0; i < 600 && !Client::IsInited(); ++i) app->Step();
    EXPECT_TRUE(Client::IsInited());
    EXPECT_EQ(client->Config->TypeName, "desk_build");
    // The analytics start asked for the device id, which the desktop side made and kept.
    EXPECT_EQ(File("device_id").size(), 36u);
    // The client goes, with a frame after it, while the native side is still installed; only then
    // are the module list and the pointer cleared.
    client->Destroy();
    app->Step();
    Client::SetModuleList(nullptr);
    NativeModule::Install(nullptr);
    NativeModule::ResetDeviceIdCache();
}

// In a web page there is no store of its own: nothing is sold unless the configuration says so,
// the rating prompt is offered only with a store page for Rate to open, and Rate opens exactly
// that page.
TEST_F(DesktopNativeTest, APageSellsNothingAndRatesOnlyWithAStorePage) {
    (void)Engine::Input::Get();
    const std::string opened = dir + "/opened.txt";
    const std::string browser = dir + "/browser.sh";
    // Stands in for the browser: it writes its first argument unchanged to a file, which shows
    // exactly what was passed. It needs the execute permission set below.
    std::ofstream(browser) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened << "'\n";
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    Platform::DesktopOptions options;
    options.page = true;
    options.browser = browser;
    auto& s = Side(options);
    // Takes the index of an init reply, not its callback id; `at` throws if that reply never came.
    auto config = [&](size_t reply) {
        return JObject::OptParse(receiver.callbacks.at(reply).second)["Config"];
    };
    auto supportReview = [&](size_t reply) { return config(reply)["SupportReview"]; };
    s.Call("init", {int32_t{1}});
    EXPECT_FALSE(supportReview(0)->OptBool(true));
    EXPECT_FALSE(config(0)["SupportIAP"]->OptBool(true));
    s.Call("review", {});
    app->Step();
    EXPECT_EQ(app->Scenes().Persistent().Find("DesktopNative/Review"), nullptr);

    // The same side picks this up at its next init, which also lets the review call below open its
    // prompt.
    std::ofstream(dir + "/native_config.json")
        << R"({"ReviewURL":"https://example.org/store","SupportIAP":true})";
    s.Call("init", {int32_t{2}});
    EXPECT_TRUE(supportReview(1)->OptBool(true));
    EXPECT_TRUE(config(1)["SupportIAP"]->OptBool(false)) << "a store the page is given";
    s.Call("review", {});
    app->Step();
    auto* rate = app->Scenes().Persistent().Find("DesktopNative/Review");
    ASSERT_NE(rate, nullptr);
    rate = rate->Find("Card/Rate");
    ASSERT_NE(rate, nullptr);
    Engine::Input::InjectClick(Engine::RectTransform::Of(rate)->WorldRect().Center());
    app->Step(2);
    EXPECT_EQ(app->Scenes().Persistent().Find("DesktopNative/Review"), nullptr);
    std::string url;
    // The script runs as a process of its own, so its file may appear after the click's frames are
    // done. This waits up to 200 times 10 ms, two seconds in all.
    for (int i = 0; i < 200 && url.empty(); ++i) {
        std::ifstream(opened) >> url;
        if (url.empty()) usleep(10000);
    }
    EXPECT_EQ(url, "https://example.org/store");

    // The desktop keeps its own prompt either way.
    side.reset();
    std::filesystem::remove(dir + "/native_config.json");
    // Default options and no configuration file: both members must now come out true. The receiver
    // is shared, so this side's reply is at index 2.
    auto& desk = Side();
    desk.Call("init", {int32_t{3}});
    EXPECT_TRUE(supportReview(2)->OptBool(true));
    EXPECT_TRUE(config(2)["SupportIAP"]->OptBool(false));
}

TEST_F(DesktopNativeTest, UnusedOperationsAnswerNothing) {
    auto& s = Side();
    // An empty variant means the operation returned no value; none of them may send a callback
    // either.
    for (const char* op : {"home", "vibrator", "share", "initLeaderboard", "updatePrice"})
        EXPECT_TRUE(std::holds_alternative<std::monostate>(s.Call(op, {}))) << op;
    EXPECT_TRUE(receiver.callbacks.empty());
    // Login, unlike those, does answer its id, so that a caller waiting on it hears that it
    // failed.
    s.Call("login", {std::string("{}"), int32_t{4}});
    ASSERT_EQ(receiver.callbacks.size(), 1u);
    EXPECT_EQ(JObject::OptParse(receiver.callbacks[0].second)["Status"]->OptBool(true), false);
}

}  // namespace
