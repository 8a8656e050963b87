/*
 * Drives NativeModule against a scripted native side that records each call and returns canned
 * answers. A test calls the module, checks the recorded method and arguments, then plays the
 * native side's part by sending a reply or an event. Replies are matched to their handler by an
 * integer id and run on the next app step, while scripted return values come back at once and
 * events reach their listeners inside onEvent. The scripted side learns where to reply from the
 * setCallback call that Init makes, so a test must run Init before it uses native.Answer or
 * native.receiver.
 */
#include <gtest/gtest.h>

#include "core/client_config.h"
#include "core/settings_store.h"
#include "services/login_module.h"
#include "services_fixture.h"

using namespace GameClient;
using CorePlugin::Security::PlayerPrefsAES;

namespace ServicesTest {

class NativeModuleTest : public ServicesFixture {
protected:
    // Adds the module on first use and returns the same one afterwards, so a loop can call this
    // every round without losing the module's state.
    NativeModule* Native() {
        if (!client->Native) client->AddModule(client->Native);
        return client->Native;
    }
};

TEST_F(NativeModuleTest, RepliesRunOneFrameLaterAndOnlyOnce) {
    NativeModule* n = Native();
    std::vector<std::string> ran;
    n->Login(nullptr, [&](const JObjectPtr& r) { ran.push_back("a" + r["k"]->OptString()); });
    n->Login(JObject::New({{"x", 1}}),
             [&](const JObjectPtr& r) { ran.push_back("b" + r["k"]->OptString()); });
    auto logins = native.CallsOf("login");
    ASSERT_EQ(logins.size(), 2u);
    // Null parameters travel as an empty object, so the native side gets JSON text either way.
    EXPECT_EQ(NativeArgAt<std::string>(logins[0]->args, 0), "{}");
    EXPECT_EQ(NativeArgAt<std::string>(logins[1]->args, 0), R"({"x":1})");
    int first = NativeArgAt<int32_t>(logins[0]->args, 1);
    int second = NativeArgAt<int32_t>(logins[1]->args, 1);
    // Ids are handed out one by one, which is why 999 below can stand for an id that was never
    // given.
    EXPECT_EQ(second, first + 1);

    // n + 1 first: only its handler, and only on the next frame.
    n->nativeDelegate->OnCallback(second, R"({"k":"2"})");
    EXPECT_TRUE(ran.empty());
    app->Step();
    EXPECT_EQ(ran, std::vector<std::string>{"b2"});
    // A second reply for the same id, and an id never handed out, are ignored.
    n->nativeDelegate->OnCallback(second, R"({"k":"again"})");
    n->nativeDelegate->OnCallback(999, R"({"k":"x"})");
    // A reply that does not parse still uses up its id and runs the handler. There k reads as
    // empty text, so the entry is a bare "a".
    n->nativeDelegate->OnCallback(first, "not json");
    app->Step();
    EXPECT_EQ(ran, (std::vector<std::string>{"b2", "a"}));
    app->Step();
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(NativeModuleTest, ResolvingKeysAndTheirErrors) {
    NativeModule* n = Native();
    // The scripted side names every id by its own key, so a resolved name equals the key that was
    // asked for.
    EXPECT_EQ(n->getFunc("getPkgType"), "getPkgType");
    try {
        (void)n->getFunc("noSuchThing");
        // FAIL returns from the test, so a call that does not throw cannot slip past the message
        // check in the handler.
        FAIL();
    } catch (const NativeError& e) {
        EXPECT_STREQ(e.what(), "NativeFunc noSuchThing not found in dict");
    }
    // The second way to fail: the key is in funcIdMap, but the native side cannot name its id. The
    // message then lacks "in dict", which tells the two cases apart.
    native.unknownIds.insert(NativeModule::funcIdMap.at("getPkgType"));
    try {
        (void)n->GetPkgType();
        FAIL();
    } catch (const NativeError& e) {
        EXPECT_STREQ(e.what(), "NativeFunc getPkgType not found");
    }
    // Resolved on every call: the side learns the name again, the call goes through.
    native.unknownIds.clear();
    native.answers["getPkgType"] = [](const NativeArgs&) {
        return NativeResult{std::string("gp")};
    };
    EXPECT_EQ(n->GetPkgType(), "gp");
}

TEST_F(NativeModuleTest, ReportEventParameterMap) {
    struct Case {
        JObjectPtr params;
        NativeMap expected;
    };
    // Null and empty parameters both become an empty map, and numbers become doubles whatever
    // their type. 1 << 40 is 1099511627776, too big for 32 bits but exact in a double. Widening
    // 0.1f directly would give about 0.1000000015, which does not equal 0.1.
    std::vector<Case> cases = {
        {nullptr, {}},
        {JObject::New(), {}},
        {JObject::New({{"level", 5},
                       {"time", 12.5f},
                       {"local", "GameWinDialog"},
                       {"big", int64_t{1} << 40}}),
         {{"level", 5.0},
          {"time", 12.5},
          {"local", std::string("GameWinDialog")},
          {"big", 1099511627776.0}}},
        // A float goes over as the double of its text, not of its bits.
        {JObject::New({{"f", 0.1f}}), {{"f", 0.1}}},
    };
    NativeModule* n = Native();
    for (size_t i = 0; i < cases.size(); ++i) {
        n->ReportEvent("Level_Start", cases[i].params);
        // This refers into native.calls, which may reallocate when the next call is recorded, so
        // it is bound anew each round.
        const auto& call = native.calls.back();
        ASSERT_EQ(call.method, "reportEvent");
        EXPECT_EQ(NativeArgAt<std::string>(call.args, 0), "Level_Start");
        EXPECT_EQ(NativeArgAt<NativeMap>(call.args, 1), cases[i].expected) << "case " << i;
    }
}

TEST_F(NativeModuleTest, DeviceIdFallbacks) {
    const std::string platform = NativeModule::PlatformDeviceIdentifier();
    // With an empty platform id, the fallback cases below would accept an empty result.
    ASSERT_FALSE(platform.empty());
    struct Case {
        std::string stored;
        std::string answer;
        std::string expected;
        bool asksNative;
    };
    // The order is stored id, native answer, platform id. Spaces are removed inside the answer as
    // well as around it, and before it is judged: the second case only equals the third once its
    // inner space is gone, and both must fall back.
    std::vector<Case> cases = {
        {"", " ab cd-12 ", "abcd-12", true},
        {"", "0000 0000-0000-0000-0000-000000000000", platform, true},
        {"", "00000000-0000-0000-0000-000000000000", platform, true},
        {"", "   ", platform, true},
        {"kept-id", "other", "kept-id", false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The module lives through all rounds, so both the cache and the stored value must go, or
        // a round would get the id of the one before.
        NativeModule::ResetDeviceIdCache();
        PlayerPrefsAES::DeleteKey("UDID");
        if (!c.stored.empty()) PlayerPrefsAES::SetString("UDID", c.stored);
        native.calls.clear();
        native.answers["getDeviceID"] = [&](const NativeArgs&) { return NativeResult{c.answer}; };
        NativeModule* n = Native();
        EXPECT_EQ(n->GetDeviceID(), c.expected) << "case " << i;
        EXPECT_EQ(native.CallsOf("getDeviceID").size(), c.asksNative ? 1u : 0u) << "case " << i;
        // Stored and cached: asked once only.
        std::string stored = PlayerPrefsAES::GetString("UDID", "");
        // The comparison ends at the first zero byte, so any such bytes after the id do not count.
        // Without one, find returns npos and substr keeps the whole text.
        EXPECT_EQ(stored.substr(0, stored.find('\0')), c.expected) << "case " << i;
        EXPECT_EQ(n->GetDeviceID(), c.expected);
        EXPECT_EQ(native.CallsOf("getDeviceID").size(), c.asksNative ? 1u : 0u);
    }
}

TEST_F(NativeModuleTest, StartUpWaitsForInitAndTakesItsConfig) {
    NativeModule* n = Native();
    client->AddModule(client->Login);  // the login record goes to the login module
    bool done = false;
    n->Init(db, JObject::New(), [&] { done = true; });
    // The answer to init can only come back through the receiver that setCallback hands over, so
    // setCallback has to be the first of the two calls.
    ASSERT_EQ(native.calls.size(), 2u);
    EXPECT_EQ(native.calls[0].method, "setCallback");
    EXPECT_NE(native.receiver, nullptr);
    EXPECT_EQ(native.calls[1].method, "init");
    // Frames alone do not finish Init; it waits for the native reply.
    app->Step(5);
    EXPECT_FALSE(done);
    native.Answer(
        native.LastId("init", 0),
        R"({"Config":{"TypeName":"base_x","back_rune_unlock":7},"LoginData":{"uid":"u1"}})");
    EXPECT_FALSE(done);
    app->Step();
    EXPECT_TRUE(done);
    EXPECT_EQ(client->Config->TypeName, "base_x");
    EXPECT_EQ(client->Config->back_rune_unlock, 7);
    ASSERT_TRUE(client->Login->LoginData);
    EXPECT_EQ(client->Login->LoginData["uid"]->OptString(), "u1");

    // Events: in registration order, "Config.Update" first (registered by Init).
    std::vector<std::string> order;
    auto a = NativeEventHandler::Of(
        &order, [&](const JObjectPtr& o) { order.push_back("a" + o["is_time"]->OptString()); });
    auto b = NativeEventHandler::Of(&done, [&](const JObjectPtr&) { order.push_back("b"); });
    n->RegisterEvent("Config.Update", a);
    n->RegisterEvent("Config.Update", b);
    native.receiver->onEvent("Config.Update", R"({"is_time":"120"})");
    EXPECT_EQ(order, (std::vector<std::string>{"a120", "b"}));
    // The event carried the text "120", and the numeric field takes it as 120.
    EXPECT_EQ(client->Config->is_time, 120);
    n->RemoveEvent("Config.Update", a);
    // Only b is left, so the list grows by a single "b".
    native.receiver->onEvent("Config.Update", "{}");
    EXPECT_EQ(order, (std::vector<std::string>{"a120", "b", "b"}));
}

TEST_F(NativeModuleTest, InitReplyWithoutMembersStillCompletes) {
    NativeModule* n = Native();
    client->AddModule(client->Login);
    // Set beforehand, so that the null check at the end proves the reply cleared it and not that
    // it was never filled.
    client->Login->LoginData = JObject::New();
    bool done = false;
    n->Init(db, JObject::New(), [&] { done = true; });
    // An array has no Config or LoginData member. Init must still call back, or start-up would
    // wait forever.
    native.Answer(native.LastId("init", 0), R"([1,2])");
    app->Step();
    EXPECT_TRUE(done);
    EXPECT_FALSE(client->Login->LoginData);
}

TEST_F(NativeModuleTest, NewHostKeepsTheNativeSideWhenTheOldOneGoes) {
    auto first = std::make_unique<NativeModule>();
    first->Init(db, JObject::New(), {});
    auto* firstReceiver = native.receiver;
    auto second = std::make_unique<NativeModule>();
    second->Init(db, JObject::New(), {});
    auto* secondReceiver = native.receiver;
    ASSERT_NE(firstReceiver, secondReceiver);
    // The older module goes after the newer one has registered. It must leave the receiver alone,
    // since clearing it here would cut the second module off from its replies.
    first.reset();
    EXPECT_EQ(native.receiver, secondReceiver);
    second.reset();
    EXPECT_EQ(native.receiver, nullptr);
}

TEST_F(NativeModuleTest, AnswersOfTheWrongKindGiveDefaults) {
    NativeModule* n = Native();
    struct Case {
        NativeResult answer;
        bool ready;
        std::string info;
    };
    // The text "true" counts as ready, just like the bool, and JSON that is not an object gives an
    // empty one. The last case is 1048576 opening braces: a parser that recursed for each of them
    // could run out of stack.
    std::vector<Case> cases = {
        {NativeResult{}, false, "{}"},
        {NativeResult{true}, true, "{}"},
        {NativeResult{std::string("true")}, true, "{}"},
        {NativeResult{std::string("[1,2]")}, false, "{}"},
        {NativeResult{std::string(R"({"OS":"X"})")}, false, R"({"OS":"X"})"},
        {NativeResult{std::string(1 << 20, '{')}, false, "{}"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        native.answers["isVideoAdsReady"] = [&](const NativeArgs&) { return cases[i].answer; };
        native.answers["getDeviceInfo"] = [&](const NativeArgs&) { return cases[i].answer; };
        EXPECT_EQ(n->IsVideoAdsReady(""), cases[i].ready) << "case " << i;
        EXPECT_EQ(n->GetDeviceInfo()->ToString(), cases[i].info) << "case " << i;
    }
    // A bool must not be turned into an id such as "true"; the platform id takes its place.
    native.answers["getDeviceID"] = [](const NativeArgs&) { return NativeResult{true}; };
    EXPECT_EQ(n->GetDeviceID(), NativeModule::PlatformDeviceIdentifier());
}

TEST_F(NativeModuleTest, VideoWithoutStartHandlerPassesMinusOne) {
    NativeModule* n = Native();
    n->ShowVideoAds("", nullptr, [](const JObjectPtr&) {});
    auto calls = native.CallsOf("showVideoAds");
    ASSERT_EQ(calls.size(), 1u);
    // Arguments 1 and 2 carry the ids of the two handlers. Since -1 means there is none, real ids
    // have to stay above zero.
    EXPECT_EQ(NativeArgAt<int32_t>(calls[0]->args, 1), -1);
    EXPECT_GT(NativeArgAt<int32_t>(calls[0]->args, 2), 0);
}

TEST_F(NativeModuleTest, TvModeShowsLinksAsCodesInsteadOfWebViews) {
    NativeModule* n = Native();
    std::vector<std::string> shown;
    NativeModule::QRCodeDialogShow = [&](const std::string& url) { shown.push_back(url); };
    for (bool tv : {false, true}) {
        client->Config->TVMode = tv;
        native.calls.clear();
        n->OpenNativeView("https://example.org/privacy");
        EXPECT_EQ(native.CallsOf("openWebView").size(), tv ? 0u : 1u);
    }
    // The hook is static and its lambda refers to the local list, so it must be cleared before the
    // test returns.
    NativeModule::QRCodeDialogShow = nullptr;
    EXPECT_EQ(shown, std::vector<std::string>{"https://example.org/privacy"});
}

}  // namespace ServicesTest
