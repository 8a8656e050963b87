/*
 * Checks how reminder times are worked out, when reminders are handed to the native side, and how
 * set marks travel from child to parent and to the red dot. The reminder tests fix the clock,
 * drive the module and read the calls that the scripted native side recorded. The mark tests flip
 * marks and compare the values the handlers received or whether the dot is shown.
 */
#include <gtest/gtest.h>

#include "services/notification_module.h"
#include "services/notify_mark.h"
#include "services_fixture.h"

using namespace GameClient;

namespace ServicesTest {

class NotificationTest : public ServicesFixture {
protected:
    // The base SetUp creates the client, so it must run before the modules are added.
    void SetUp() override {
        ServicesFixture::SetUp();
        client->AddModule(client->Native);
        client->AddModule(client->Notification);
    }
    static int64_t Millis(Engine::WallClock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    }
};

TEST_F(NotificationTest, ReminderTimes) {
    FixClock(Engine::WallClock::FromLocal(2026, 3, 14, 21, 30, 15));
    struct Case {
        NotificationTime time;
        Engine::WallClock::time_point expected;
    };
    // The fields are hour, minute, second and an offset in seconds, with -1 for unset. A non-zero
    // offset wins over the clock fields: {23, 59, 59, -60} gives 21:29:15, one minute before now.
    // Otherwise an unset hour takes the current one and unset smaller fields become 0, so {-1, 5,
    // -1, 0} gives 21:05:00.
    std::vector<Case> cases = {
        {{20, -1, -1, 0}, Engine::WallClock::FromLocal(2026, 3, 14, 20, 0, 0)},  // already passed
        {{-1, -1, -1, 3600}, clockNow + std::chrono::hours(1)},
        {{-1, 5, -1, 0}, Engine::WallClock::FromLocal(2026, 3, 14, 21, 5, 0)},
        {{8, 15, 30, 0}, Engine::WallClock::FromLocal(2026, 3, 14, 8, 15, 30)},
        {{23, 59, 59, -60}, clockNow - std::chrono::minutes(1)},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].time.ToTimeMillis(), Millis(cases[i].expected)) << "case " << i;
    NotificationTime t{20, -1, -1, 0};
    (void)t.ToTimeMillis();
    EXPECT_EQ(t.Minute, 0);  // unset fields are filled in
    EXPECT_EQ(t.Second, 0);
}

TEST_F(NotificationTest, BackgroundSchedulesRepeatsAndForegroundCleans) {
    FixClock(Engine::WallClock::FromLocal(2026, 3, 14, 9, 0, 0));
    NotificationModule* m = client->Notification;
    bool ready = false;
    m->Init(db, JObject::New(), [&] { ready = true; });
    EXPECT_TRUE(ready);
    // Init itself cleans once, before the test registers anything.
    EXPECT_EQ(native.CallsOf("cleanNotification").size(), 1u);
    m->Register();
    EXPECT_TRUE(native.CallsOf("localNotification").empty());

    auto info = std::make_shared<NotificationInfo>(NotificationInfo{"T", "M", {20, -1, -1, 0}});
    m->AddRepeat(info);
    // The same object added again must not double the reminder: one native call is expected below.
    m->AddRepeat(info);
    m->Register();
    auto calls = native.CallsOf("localNotification");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(NativeArgAt<std::string>(calls[0]->args, 0), "T");
    EXPECT_EQ(NativeArgAt<std::string>(calls[0]->args, 1), "M");
    EXPECT_EQ(NativeArgAt<int64_t>(calls[0]->args, 2),
              Millis(Engine::WallClock::FromLocal(2026, 3, 14, 20, 0, 0)));
    EXPECT_TRUE(NativeArgAt<bool>(calls[0]->args, 3));

    // A one-off reminder 60 seconds from now. Send hands it over without Register, and its last
    // argument is false where the repeating one passed true.
    NotificationInfo once{"O", "M", {-1, -1, -1, 60}};
    m->Send(once);
    EXPECT_FALSE(NativeArgAt<bool>(native.calls.back().args, 3));
}

TEST_F(NotificationTest, TheHostGoingToTheBackgroundAndBackReachesTheReminders) {
    FixClock(Engine::WallClock::FromLocal(2026, 3, 14, 9, 0, 0));
    NotificationModule* m = client->Notification;
    m->Init(db, JObject::New(), [] {});
    m->AddRepeat(std::make_shared<NotificationInfo>(NotificationInfo{"T", "M", {20, -1, -1, 0}}));
    client->Inited = true;
    // Drops the clean call made by Init, so that the counts below come from the pause changes
    // alone.
    native.calls.clear();

    client->OnApplicationPause(true);
    EXPECT_EQ(native.CallsOf("localNotification").size(), 1u);
    EXPECT_TRUE(native.CallsOf("cleanNotification").empty());
    client->OnApplicationPause(false);
    EXPECT_EQ(native.CallsOf("cleanNotification").size(), 1u);
    EXPECT_TRUE(Exists("SaveData"));  // saved after the reminders are cleaned
}

TEST(NotifyMarkTest, ParentsCountTheirSetChildren) {
    NotifyMark parent, a, b;
    a.ParentMarks.push_back(&parent);
    b.ParentMarks.push_back(&parent);
    std::vector<bool> seen;
    parent.AddOnChange(NotifyHandler::Of(&seen, [&](bool v) { seen.push_back(v); }));
    EXPECT_EQ(seen, std::vector<bool>{false});  // called at once with the current state
    a.ChangeNotify(true);
    a.ChangeNotify(true);  // no change, nothing counted twice
    b.ChangeNotify(true);
    EXPECT_EQ(parent.SubNotifyCount, 2);
    a.ChangeNotify(false);
    EXPECT_TRUE(parent.IsNotify());
    b.ChangeNotify(false);
    EXPECT_FALSE(parent.IsNotify());
    EXPECT_EQ(parent.SubNotifyCount, 0);
    // The count ran 1, 2, 1, 0, but after its first call the handler heard just the steps from 0
    // to 1 and from 1 to 0.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(NotifyMark::Test(nullptr));

    std::vector<bool> child;
    a.AddOnChange(NotifyHandler::Of(&child, [&](bool v) { child.push_back(v); }));
    a.ChangeNotify(true);
    a.ChangeNotify(true);
    EXPECT_EQ(child, (std::vector<bool>{false, true}));
    a.Reset();
    a.ChangeNotify(false);
    a.ChangeNotify(true);
    EXPECT_EQ(child, (std::vector<bool>{false, true}));  // handlers forgotten
    EXPECT_EQ(parent.SubNotifyCount, 1);                 // and the parents too
}

TEST_F(NotificationTest, RedPointFollowsOnlyItsCurrentMark) {
    auto* button = app->Scenes().Active().CreateObject("Button");
    auto* dot = button->AddChild("Dot");
    auto* red = button->AddComponent<CommonRedPoint>();
    red->goRedPoint = dot;
    NotifyMark first, second;
    first.ChangeNotify(true);
    // The mark was set before it was attached, so SetData has to show the dot at once rather than
    // wait for a change.
    red->SetData(&first);
    EXPECT_TRUE(dot->activeSelf());
    red->SetData(&second);
    EXPECT_FALSE(dot->activeSelf());
    // These changes come after first was replaced, so they must not reach the dot.
    first.ChangeNotify(false);
    first.ChangeNotify(true);
    EXPECT_FALSE(dot->activeSelf());
    second.ChangeNotify(true);
    EXPECT_TRUE(dot->activeSelf());
    // Inactive: it lets go of the mark; active again without one, the dot is hidden.
    button->SetActive(false);
    EXPECT_EQ(red->mark, nullptr);
    second.ChangeNotify(false);
    button->SetActive(true);
    EXPECT_FALSE(dot->activeSelf());
    red->SetData(nullptr);
    EXPECT_FALSE(dot->activeSelf());
}

}  // namespace ServicesTest
