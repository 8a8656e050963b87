/*
 * Checks how client events reach their listeners: identity, call order, duplicates, removal,
 * nested triggers, exceptions and the lifetime of a subscription. The fixture starts a host with
 * the event module as its module list, and two screens write their names to one shared list, which
 * the tests compare with the expected order of calls. Delivery needs StartHost first, because
 * registering or triggering without a host has no effect.
 */
#include <gtest/gtest.h>

#include "core/client.h"
#include "core/event_bus.h"
#include "core_fixture.h"
#include "engine/app.h"

namespace {

using namespace GameClient;

struct Screen {
    std::string name;
    std::vector<std::string>* calls;
    void OnEvent(const ClientEvent&, const EventArgs&) { calls->push_back(name); }
    void Other(const ClientEvent&, const EventArgs&) { calls->push_back(name + ".Other"); }
};

class EventBusTest : public CoreTest::CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // Must be in place before StartHost creates the client, which takes its module list from
        // this factory.
        Client::SetModuleFactoryForTests([](Client& c) { c.AddModule(c.Event); });
    }
    void TearDown() override {
        // The factory is static state and would otherwise carry over into the next test.
        Client::SetModuleFactoryForTests(nullptr);
        CoreFixture::TearDown();
    }
    void StartHost() {
        Client::Create()->Init();
        app.Step(2);
        ASSERT_TRUE(Client::IsInited());
    }
    // Builds a new listener on each call, so removing with L(a) relies on equality, not on keeping
    // the registered object.
    Listener L(Screen& s) { return Listener::Of(&s, &Screen::OnEvent); }

    Engine::App app;
    ClientEvent evt, other;
    std::vector<std::string> calls;
    Screen a{"A", &calls}, b{"B", &calls};
};

TEST_F(EventBusTest, ListenerIdentityIsObjectAndMethod) {
    EXPECT_TRUE(L(a) == L(a));
    EXPECT_FALSE(L(a) == L(b));
    EXPECT_FALSE(L(a) == Listener::Of(&a, &Screen::Other));
    int key1 = 0, key2 = 0;
    auto f = [](const ClientEvent&, const EventArgs&) {};
    // The two lambdas have different types; the shared key address alone makes the listeners
    // equal.
    EXPECT_TRUE(Listener::Of(&key1, f) == Listener::Of(&key1, [](auto&, auto&) {}));
    EXPECT_FALSE(Listener::Of(&key1, f) == Listener::Of(&key2, f));
    EXPECT_FALSE(Listener::Of(&a, f) == L(a)) << "a keyed lambda is not the method";
    EXPECT_GT(other.EvtID, evt.EvtID);
}

TEST_F(EventBusTest, RegisterRemoveAndTriggerInOrder) {
    StartHost();
    evt.Trigger();  // nobody listens
    struct Step {
        std::function<void()> act;
        std::vector<std::string> expected;  // calls of the trigger after the step
    };
    // The steps build on each other. Registering A again gives A, B, A; one Remove then takes out
    // the later A and leaves A, B. Removing a method that was not registered, or clearing the
    // other event, changes nothing here.
    const Step steps[] = {
        {[&] { evt.Register(L(a)), evt.Register(L(b)); }, {"A", "B"}},
        {[&] { evt.Register(L(a)); }, {"A", "B", "A"}},
        {[&] { evt.Remove(L(a)); }, {"A", "B"}},
        {[&] { evt.Remove(Listener::Of(&a, &Screen::Other)); }, {"A", "B"}},
        {[&] { other.Register(L(a)), other.RemoveAll(); }, {"A", "B"}},
        {[&] { evt.RemoveAll(); }, {}},
        {[&] { evt.Register(L(b)); }, {"B"}},
        {[&] { Client::Ins()->Event->RemoveAll(); }, {}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        calls.clear();
        evt.Trigger();
        EXPECT_EQ(calls, steps[i].expected) << "step " << i;
    }
    other.Trigger();
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventBusTest, TriggerRunsOnASnapshot) {
    StartHost();
    int keyed = 0;
    // The lambda captures `self` by reference, so when it runs it sees the finished listener and
    // can remove itself.
    Listener self = Listener::Of(&keyed, [&](const ClientEvent& e, const EventArgs&) {
        calls.push_back("self");
        e.Remove(self);
        e.Register(L(b));
    });
    evt.Register(self);
    evt.Register(L(a));
    evt.Register(self);
    evt.Trigger();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "A", "self"}));
    calls.clear();
    evt.Trigger();
    // Each of the two `self` calls removed one `self` and added one B, so the list went from self,
    // A, self to A, B, B. The first trigger showed none of this.
    EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "B"}));
}

TEST_F(EventBusTest, ArgumentsNestedTriggersAndExceptions) {
    StartHost();
    int key = 0;
    evt.Register(Listener::Of(&key, [&](const ClientEvent& e, const EventArgs& args) {
        ASSERT_EQ(args.size(), 3u);
        // Each argument gets its own decimal place, so a swapped order would show: 1 + 20 + 300 =
        // 321.
        calls.push_back(std::to_string(std::any_cast<int>(args[0]) +
                                       std::any_cast<int>(args[1]) * 10 +
                                       std::any_cast<int>(args[2]) * 100));
        EXPECT_EQ(&e, &evt);
        // The nested trigger finishes before the outer one goes on, which puts A ahead of B.
        other.Trigger();
    }));
    evt.Register(L(b));
    other.Register(L(a));
    evt.Trigger({1, 2, 3});
    EXPECT_EQ(calls, (std::vector<std::string>{"321", "A", "B"}));

    calls.clear();
    other.RemoveAll();
    other.Register(Listener::Of(&key, [](const ClientEvent&, const EventArgs&) {
        throw std::logic_error("listener failed");
    }));
    // The exception leaves the nested trigger, then the outer one, before B's turn.
    EXPECT_THROW(evt.Trigger({1, 2, 3}), std::logic_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"321"})) << "B is not called";
}

TEST_F(EventBusTest, NothingHappensWithoutAHost) {
    evt.Register(L(a));
    evt.Trigger();
    EXPECT_TRUE(calls.empty());
    StartHost();
    evt.Trigger();
    EXPECT_TRUE(calls.empty()) << "nothing was remembered";
    EXPECT_TRUE(Client::Ins()->Event->evtMap.empty());
}

}  // namespace

namespace {

// A subscription ends with its holder: destroyed, disconnected, or moved over by another one.
TEST_F(EventBusTest, ASubscriptionEndsWithItsHolder) {
    StartHost();
    int first = 0, second = 0;
    {
        ClientEvent::Subscription s = evt.Subscribe([&] { ++first; });
        // The same callable subscribed twice is two listeners.
        ClientEvent::Subscription t = evt.Subscribe([&] { ++first; });
        evt.Trigger();
        EXPECT_EQ(first, 2);
        // From here only `s` counts up `first`, so the next trigger takes it from 2 to 3.
        t = evt.Subscribe([&] { ++second; });  // the old registration of t ends here
        evt.Trigger();
        EXPECT_EQ(first, 3);
        EXPECT_EQ(second, 1);
        ClientEvent::Subscription moved = std::move(s);
        EXPECT_FALSE(s.Connected());
        evt.Trigger();
        EXPECT_EQ(first, 4);
    }
    // Both holders left the scope, so the counts stay at 4 and 2.
    evt.Trigger();
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 2);
    ClientEvent::Subscription u = other.Subscribe([&](const ClientEvent& e, const EventArgs& args) {
        EXPECT_EQ(&e, &other);
        second += std::any_cast<int>(args.at(0));
    });
    other.Trigger({10});
    EXPECT_EQ(second, 12);
    u.Disconnect();
    other.Trigger({10});
    EXPECT_EQ(second, 12);
}

}  // namespace
