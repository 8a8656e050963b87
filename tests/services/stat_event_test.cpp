/*
 * Fires statistics events and checks what arrives at the native reportEvent call: the event id as
 * argument 0 and the parameter map as argument 1. The fixture adds the native and analytics
 * modules to the client, and the tests then read the recorded native calls and the captured log.
 * The same path is also run with the native function unknown and with the client destroyed, where
 * triggering must stay harmless.
 */
#include <gtest/gtest.h>

#include "services/analytcs_module.h"
#include "services/stat_event.h"
#include "services_fixture.h"

using namespace GameClient;

namespace ServicesTest {

class StatEventTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        client->AddModule(client->Native);
        client->AddModule(client->Analytcs);
    }
    // Gives the map of the newest reportEvent call, or an empty map when there was none, so a
    // caller that must tell the two apart has to check the call count first.
    NativeMap LastParams() {
        auto calls = native.CallsOf("reportEvent");
        return calls.empty() ? NativeMap{} : NativeArgAt<NativeMap>(calls.back()->args, 1);
    }
};

TEST_F(StatEventTest, PairsBecomeTheReportedMap) {
    struct Case {
        std::function<void()> trigger;
        std::string id;
        NativeMap expected;
        bool oddLogged;
    };
    // The first case passes three arguments: "level" pairs with 5 and "have" has no partner, so
    // one pair is reported and the error is logged. Whole numbers are expected as doubles, 5 as
    // 5.0.
    std::vector<Case> cases = {
        {[] { StatEvent::UseBackRune.Trigger("level", 5, "have"); },
         "Use_Back_Rune",
         {{"level", 5.0}},
         true},
        {[] { StatEvent::LevelSuccess.Trigger("level", 3, "time", 42.5f); },
         "Level_Success",
         {{"level", 3.0}, {"time", 42.5}},
         false},
        {[] { StatEvent::AdRewardAnyClick.Trigger("scene", "GetPron", "local", "BuyPronDialog"); },
         "Ad_Reward_Any_Click",
         {{"scene", std::string("GetPron")}, {"local", std::string("BuyPronDialog")}},
         false},
        {[] { StatEvent::PiggyBank1BuyFinish.Trigger(); }, "Piggy_Bank_1_Buy_Finish", {}, false},
        // Non-numbers that are not text go over as their text.
        {[] { StatEvent::UserProperty.Trigger("flag", true); },
         "UserProperty",
         {{"flag", std::string("True")}},
         false},
        {[] { StatEvent::GiftPackBuyFinish.TriggerMap(nullptr); },
         "Gift_Pack_Buy_Finish",
         {},
         false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The log and the recorded calls are emptied before each trigger, so the count of one and
        // the error check belong to this case alone.
        log.clear();
        native.calls.clear();
        cases[i].trigger();
        auto calls = native.CallsOf("reportEvent");
        ASSERT_EQ(calls.size(), 1u) << "case " << i;
        EXPECT_EQ(NativeArgAt<std::string>(calls[0]->args, 0), cases[i].id) << "case " << i;
        EXPECT_EQ(LastParams(), cases[i].expected) << "case " << i;
        EXPECT_EQ(Logged("Param should be pair!", Engine::LogLevel::Error), cases[i].oddLogged)
            << "case " << i;
    }
}

TEST_F(StatEventTest, NothingHappensWithoutAClientOrANativeFailure) {
    // Marking the id as unknown makes the native side reject the call, while the module itself
    // stays in place.
    native.unknownIds.insert(NativeModule::funcIdMap.at("reportEvent"));
    StatEvent::LevelStart.Trigger("level", 1);  // logged, not thrown
    EXPECT_TRUE(Logged("NativeFunc reportEvent not found", Engine::LogLevel::Error));
    native.unknownIds.clear();
    client->Destroy();
    app->Step();
    // Cleared after the destroy and the step, so calls made during teardown don't count in the
    // last check.
    native.calls.clear();
    StatEvent::LevelStart.Trigger("level", 1);
    EXPECT_TRUE(native.CallsOf("reportEvent").empty());
}

}  // namespace ServicesTest
