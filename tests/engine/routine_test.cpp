/*
 * Runs small scenes through App frame by frame and checks when things happen: lifecycle calls,
 * coroutine waits, cancellation, transforms and scene changes. Recorder and the coroutines append
 * to a log or counter owned by the test, and the order of its entries is what gets compared.
 * Step() runs whole frames and Advance() lets a span of time pass. Logs that Recorder writes to
 * are declared before the App, so that they are destroyed after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"

using namespace Engine;

namespace {

// Writes each lifecycle call to a log it does not own; the log has to outlive the component,
// including its OnDestroy().
struct Recorder : Component {
    explicit Recorder(std::vector<std::string>* out) : log(out) {}
    std::vector<std::string>* log;
    void Awake() override { log->push_back("Awake"); }
    void OnEnable() override { log->push_back("OnEnable"); }
    void Start() override { log->push_back("Start"); }
    void Update() override { log->push_back("Update"); }
    void OnDisable() override { log->push_back("OnDisable"); }
    void OnDestroy() override { log->push_back("OnDestroy"); }
};

// Has no behaviour of its own; it is there to own coroutines.
struct Host : Component {};

// The reference is kept in the suspended coroutine, so the vector must live until the routine ends
// or is cancelled.
Routine Child(std::vector<std::string>& out) {
    out.push_back("child begins");
    co_await WaitForSeconds(0.5f);
    out.push_back("child ends");
}

// Waits first on another routine, then on real time, so one run covers both clocks.
Routine Parent(std::vector<std::string>& out) {
    out.push_back("parent begins");
    co_await Child(out);
    out.push_back("parent resumes");
    co_await WaitForSecondsRealtime(1.0f);
    out.push_back("parent ends");
}

}  // namespace

TEST(ComponentLifecycle, LifecycleOrder) {
    std::vector<std::string> log;  // outlives the app, which still sends OnDestroy
    App app;
    GameObject* o = app.Scenes().Active().CreateObject("o");
    o->SetActive(false);
    auto* r = o->AddComponent<Recorder>(&log);
    EXPECT_TRUE(log.empty()) << "an inactive object's component is not awoken";
    // Awake and OnEnable were held back while the object was inactive and come with activation;
    // the frame after it adds Start and Update.
    o->SetActive(true);
    app.Step();
    o->SetActive(false);
    Ref<Recorder> ref = r;
    // The object is already inactive, so OnDisable is not sent a second time and the log gains
    // just OnDestroy.
    GameObject::Destroy(o);
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    app.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update", "OnDisable",
                                             "OnDestroy"}));
}

TEST(ComponentLifecycle, ObjectsSpawnedDuringUpdateWaitForTheNextFrame) {
    struct Spawner : Component {
        std::vector<std::string>* log = nullptr;
        bool spawned = false;
        void Update() override {
            if (spawned) return;
            spawned = true;
            // Awake and OnEnable run during this call, in the middle of the frame; Start and
            // Update follow in the next Step().
            gameObject()->AddChild("late")->AddComponent<Recorder>(log);
        }
    };
    std::vector<std::string> log;  // outlives the app, which still sends OnDestroy
    App app;
    auto* s = app.Scenes().Active().CreateObject("s")->AddComponent<Spawner>();
    s->log = &log;
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable"}));
    app.Step();
    EXPECT_EQ(log, (std::vector<std::string>{"Awake", "OnEnable", "Start", "Update"}));
}

TEST(Routines, NestedRoutinesRunTopToBottomOnGameAndRealTime) {
    std::vector<std::string> out;
    App app;
    auto* host = app.Scenes().Active().CreateObject("h")->AddComponent<Host>();
    host->StartCoroutine(Parent(out));
    // StartCoroutine() runs the body at once up to its first wait, through the nested child as
    // well, before any frame has passed.
    EXPECT_EQ(out, (std::vector<std::string>{"parent begins", "child begins"}));
    Time::SetTimeScale(0);
    app.Advance(2.0f);
    EXPECT_EQ(out.size(), 2u) << "game-time waits stand still at time scale 0";
    Time::SetTimeScale(1);
    // The child's full 0.5 s of game time pass only now; it ends and the parent goes on within the
    // same Advance().
    app.Advance(0.5f);
    EXPECT_EQ(out.back(), "parent resumes");
    Time::SetTimeScale(0);
    app.Advance(1.0f);
    EXPECT_EQ(out.back(), "parent ends") << "real-time waits run at time scale 0";
    EXPECT_EQ(app.Routines().Count(), 0u);
}

TEST(Routines, CancelledWhenOwnerIsDisabledOrDestroyed) {
    App app;
    GameObject* o = app.Scenes().Active().CreateObject("h");
    auto* host = o->AddComponent<Host>();
    int ticks = 0;
    // Takes the counter as a parameter, not as a capture: parameters are kept in the coroutine,
    // while captures would stay in the lambda object.
    auto loop = [](int& n) -> Routine {
        for (;;) {
            ++n;
            co_await WaitForNextFrame();
        }
    };
    host->StartCoroutine(loop(ticks));
    app.Step(3);
    // One tick comes from the start itself and three from the frames.
    EXPECT_EQ(ticks, 4);
    host->SetEnabled(false);
    app.Step(3);
    EXPECT_EQ(ticks, 4);
    host->SetEnabled(true);
    RoutineHandle h = host->StartCoroutine(loop(ticks));
    EXPECT_TRUE(app.Routines().IsRunning(h));
    host->StopCoroutine(h);
    EXPECT_FALSE(app.Routines().IsRunning(h));
    host->StartCoroutine(loop(ticks));
    GameObject::Destroy(o);
    app.Step(2);
    // The loop never ends by itself, so a count of 0 can come only from cancellation.
    EXPECT_EQ(app.Routines().Count(), 0u);
}

TEST(Routines, WaitUntilAndFixedStep) {
    App app;
    auto* host = app.Scenes().Active().CreateObject("h")->AddComponent<Host>();
    bool flag = false;
    int fixedSteps = 0;
    std::vector<std::string> out;
    // The lambda is gone after this statement while its coroutine lives on, which works because it
    // captures nothing and gets its references as parameters.
    host->StartCoroutine([](bool& f, std::vector<std::string>& o) -> Routine {
        co_await WaitUntil([&] { return f; });
        o.push_back("flag");
    }(flag, out));
    host->StartCoroutine([](int& n) -> Routine {
        for (int i = 0; i < 5; ++i) {
            co_await WaitForFixedUpdate();
            ++n;
        }
    }(fixedSteps));
    app.Advance(0.1f);  // 0.1 s of 50 Hz steps
    // A 50 Hz step lasts 0.02 s, so 0.1 s holds five.
    EXPECT_EQ(fixedSteps, 5);
    EXPECT_TRUE(out.empty());
    flag = true;
    app.Step();
    EXPECT_EQ(out, std::vector<std::string>{"flag"});
}

TEST(Hierarchy, FindReparentAndWorldPosition) {
    App app;
    Scene& scene = app.Scenes().Active();
    GameObject* a = scene.CreateObject("A");
    GameObject* b = a->AddChild("B");
    GameObject* c = b->AddChild("C");
    a->SetLocalPosition({100, 0});
    a->SetLocalScale({2, 2, 1});
    c->SetLocalPosition({10, 5});
    EXPECT_EQ(scene.Find("A/B/C"), c);
    // A's scale applies to C's offset before A's position is added: 100 + 2 * 10 = 120 and 2 * 5 =
    // 10.
    EXPECT_EQ(c->position(), (Vec3{120, 10, 0}));
    // With true, the world position is kept, so C's local values must absorb A's offset and scale.
    c->SetParent(nullptr, true);
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_EQ(c->position(), (Vec3{120, 10, 0}));
    EXPECT_EQ(scene.Find("C"), c);
}

TEST(Scenes, LoadReplacesRootsButKeepsPersistentOnes) {
    App app;
    int built = 0;
    app.Scenes().Register("Menu", [&](Scene& s) {
        ++built;
        s.CreateObject("MenuRoot");
    });
    GameObject* keep = app.Scenes().Active().CreateObject("Client");
    GameObject::DontDestroyOnLoad(keep);
    Ref<GameObject> old = app.Scenes().Active().CreateObject("Old");
    app.Scenes().LoadScene("Menu");
    // After this frame the builder has run once, the ordinary root is destroyed and the persistent
    // one remains beside the new root.
    app.Step();
    EXPECT_EQ(built, 1);
    EXPECT_FALSE(old);
    EXPECT_NE(app.Scenes().Find("Client"), nullptr);
    EXPECT_NE(app.Scenes().Find("MenuRoot"), nullptr);
}
