/*
 * Owns the main loop and the order of work inside a frame. Run paces the frames by real or virtual
 * time, and RunFrame takes each through clock, fixed steps, Start, Update, coroutines, LateUpdate,
 * rendering and finally destruction and scene change. Components are visited through a cached flat
 * list of raw pointers, rebuilt when a generation counter shows that something changed. Objects
 * are only marked as destroying during a frame and freed at its end, which keeps those pointers
 * valid while callbacks run.
 */
#include "engine/app.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/log.h"

namespace Engine {
namespace {
App* g_app = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;

// Sleeps until `wake` or until an event is queued (it stays queued for the input system).
void WaitForEvents(std::chrono::steady_clock::time_point wake) {
    using Clk = std::chrono::steady_clock;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clk::now());
    // A remainder below one millisecond is cut to 0 and returns at once; Run's own sleep_until
    // covers what the frame cap still needs.
    if (left.count() <= 0) return;
    if (SDL_WasInit(SDL_INIT_EVENTS))
        SDL_WaitEventTimeout(nullptr, int(left.count()));
    else
        std::this_thread::sleep_until(wake);
}
}  // namespace

App::App(AppOptions options) : options_(options) {
    g_app = this;
    frameComponents_.reserve(1024);
}

App::~App() {
    // Scenes go before the systems they may still talk to while tearing down.
    scenes_.active_.reset();
    scenes_.persistent_.reset();
    systems_.clear();
    // Cleared last, so code that runs while scenes and systems are torn down can still reach the
    // app. The test leaves the pointer alone if a later App has taken it over.
    if (g_app == this) g_app = nullptr;
}

App& App::Ins() {
    // Needs a living App; TryIns is the form that may be called without one.
    return *g_app;
}
App* App::TryIns() {
    return g_app;
}

void App::CollectComponents() {
    if (collectedGeneration_ == componentsGeneration_) return;  // nothing was added or removed
    collectedGeneration_ = componentsGeneration_;
    frameComponents_.clear();
    // Parents come before their children, and the active scene before the persistent one, which
    // fixes the callback order. An inactive or dying object hides its whole subtree.
    auto visit = [&](auto& self, GameObject* o) -> void {
        if (!o->activeSelf_ || o->destroying_) return;
        for (auto& c : o->components_)
            if (c->enabled_ && !c->destroying_) frameComponents_.push_back(c.get());
        for (auto& child : o->children_) self(self, child.get());
    };
    for (auto& root : scenes_.active_->roots_) visit(visit, root.get());
    for (auto& root : scenes_.persistent_->roots_) visit(visit, root.get());
}

void App::RunFrame(float realDelta) {
    for (auto& s : systems_) s->BeginFrame();

    Clock& c = clock_;
    c.frameCount++;
    c.unscaledDeltaTime = realDelta;
    c.unscaledTime += realDelta;
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 2, a 0.5 s frame
    // advances game time by 0.2 s but unscaledTime by the full 0.5 s.
    c.deltaTime = std::min(realDelta, c.maximumDeltaTime) * c.timeScale;
    c.time += c.deltaTime;

    // A gathered component is still running while nothing was added, removed, enabled or
    // disabled since (which spares walking up to the root for each one).
    auto live = [this](const Component* comp) {
        return collectedGeneration_ == componentsGeneration_ || comp->isActiveAndEnabled();
    };

    // Fixed steps follow game time; objects created during a step wait for the next frame.
    c.fixedAccumulator += c.deltaTime;
    int steps = 0;
    // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over to the next
    // frame.
    while (c.fixedAccumulator >= c.fixedDeltaTime && steps < kMaxFixedStepsPerFrame) {
        c.fixedAccumulator -= c.fixedDeltaTime;
        c.fixedTime += c.fixedDeltaTime;
        c.inFixedStep = true;
        CollectComponents();
        for (size_t i = 0; i < frameComponents_.size(); ++i) {
            Component* comp = frameComponents_[i];
            // Components that have not had Start are passed over, so FixedUpdate never comes
            // before Start.
            if (comp->started_ && live(comp)) comp->FixedUpdate();
        }
        routines_.TickFixed();
        c.inFixedStep = false;
        ++steps;
    }
    // At the limit the backlog is dropped, so one slow frame does not burden the following ones.
    // With 0.3 pending and a step of 0.02, eight steps use 0.16 and the other 0.14 is lost to
    // fixedTime.
    if (steps == kMaxFixedStepsPerFrame) c.fixedAccumulator = 0;

    CollectComponents();
    // A loop of its own, so that every Start due in this frame runs before the first Update. The
    // list is not gathered again before LateUpdate, so components added from here on wait for the
    // next frame.
    for (size_t i = 0; i < frameComponents_.size(); ++i) {
        Component* comp = frameComponents_[i];
        if (!comp->started_ && live(comp)) {
            comp->started_ = true;
            comp->Start();
        }
    }
    for (size_t i = 0; i < frameComponents_.size(); ++i) {
        Component* comp = frameComponents_[i];
        if (comp->started_ && live(comp)) comp->Update();
    }
    routines_.TickFrame(c.frameCount, c.time, c.unscaledTime);
    for (auto& s : systems_) s->Update();
    for (size_t i = 0; i < frameComponents_.size(); ++i) {
        Component* comp = frameComponents_[i];
        if (comp->started_ && live(comp)) comp->LateUpdate();
    }
    for (auto& s : systems_) s->Render();
    routines_.TickEndOfFrame();

    // Has to follow the last loop over frameComponents_, as it frees objects that the list points
    // to.
    FlushDestroyed();
    if (scenes_.ApplyPendingLoad()) {
        drawOrderChanged_ = true;
        // The gathered pointers may belong to the replaced scene; a new generation forces
        // CollectComponents to rebuild the list.
        ++componentsGeneration_;
    }
}

void App::FlushDestroyedIn(std::vector<std::unique_ptr<GameObject>>& list) {
    for (size_t i = 0; i < list.size();) {
        GameObject* o = list[i].get();
        if (o->destroying_) {
            // Taken out of the list before the notices go out, so code they call no longer finds
            // the object there. The erase moves the next entry to index i, which is why i is not
            // advanced.
            std::unique_ptr<GameObject> doomed = std::move(list[i]);
            list.erase(list.begin() + static_cast<long>(i));
            doomed->SendDestroyNotices();
            continue;  // `doomed` frees the subtree here
        }
        auto& comps = o->components_;
        for (size_t k = 0; k < comps.size();) {
            if (comps[k]->destroying_) {
                std::unique_ptr<Component> doomedComp = std::move(comps[k]);
                comps.erase(comps.begin() + static_cast<long>(k));
                // The order matters: the component is told of its disabling and its coroutines are
                // stopped before OnDestroy, and all of it happens while the object still exists.
                // One that never awoke gets no OnDestroy.
                o->NotifyDisable(doomedComp.get());
                routines_.StopAll(doomedComp.get());
                if (doomedComp->awoken_) doomedComp->OnDestroy();
                continue;
            }
            ++k;
        }
        FlushDestroyedIn(o->children_);
        ++i;
    }
}

void App::FlushDestroyed() {
    // Notices may destroy more objects; repeat until quiet.
    for (int guard = 0; pendingDestroy_ && guard < 16; ++guard) {
        // Cleared before the walk so that a destroy request made during it sets the flag again and
        // causes another pass. What is left after 16 passes stays flagged for the next frame.
        pendingDestroy_ = false;
        FlushDestroyedIn(scenes_.active_->roots_);
        FlushDestroyedIn(scenes_.persistent_->roots_);
    }
}

void App::Step(int frames) {
    for (int i = 0; i < frames; ++i) RunFrame(options_.virtualStep);
}

void App::Advance(float seconds) {
    // The small tolerance keeps rounding in the summed steps from adding a frame: one second at a
    // step of 0.25 runs four. The step must be above 0 or the loop does not end.
    double target = clock_.unscaledTime + seconds - 1e-6;
    while (clock_.unscaledTime < target) RunFrame(options_.virtualStep);
}

double App::MsSinceStart() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                     options_.started)
        .count();
}

void App::DrawOrderChanged() {
    if (g_app) g_app->drawOrderChanged_ = true;
}

void App::ComponentsChanged() {
    if (g_app) ++g_app->componentsGeneration_;
}

bool App::BusyBesides(const AppSystem* self) const {
    for (auto& s : systems_)
        if (s.get() != self && s->Busy()) return true;
    return false;
}

double App::RestBeforeNextFrame() const {
    // A result of 0 means the next frame may not be put off. With 4 idle frames per second the
    // limit passed to the coroutine query is 0.25 s.
    if (options_.idleFramesPerSecond <= 0) return 0;
    for (auto& s : systems_)
        if (s->Busy()) return 0;
    return routines_.NextWakeIn(clock_.time, clock_.unscaledTime, clock_.timeScale,
                                1.0 / options_.idleFramesPerSecond);
}

int App::Run(long maxFrames, double maxSeconds) {
    using Clk = std::chrono::steady_clock;
    auto last = Clk::now();
    const auto end =
        last + std::chrono::duration_cast<Clk::duration>(std::chrono::duration<double>(maxSeconds));
    long frames = 0;
    // A limit of 0 or less means no limit. The time limit follows the real clock even when the
    // frames run on virtual time.
    while (!quit_ && (maxFrames <= 0 || frames < maxFrames) &&
           (maxSeconds <= 0 || Clk::now() < end)) {
        if (options_.virtualTime) {
            // A rest is one longer virtual step, so timers still fire on time.
            double rest = RestBeforeNextFrame();
            RunFrame(std::max(options_.virtualStep, float(rest)));
        } else {
            auto now = Clk::now();
            // Measured from one frame start to the next, so it includes the time slept in between.
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            RunFrame(dt);
            auto earliest = now;
            bool unseen = std::any_of(systems_.begin(), systems_.end(),
                                      [](auto& s) { return s->StartingUp(); });
            // At 50 frames per second the next frame starts no sooner than 20 ms after this one
            // did. The cap is lifted while a system is still starting up.
            if (options_.maxFramesPerSecond > 0 && !unseen)
                earliest += std::chrono::duration_cast<Clk::duration>(
                    std::chrono::duration<double>(1.0 / options_.maxFramesPerSecond));
            if (double rest = RestBeforeNextFrame(); rest > 0) {
                // Nothing moves: sleep in the event wait until input or the next timer.
                auto wake = std::max(earliest, now + std::chrono::duration_cast<Clk::duration>(
                                                         std::chrono::duration<double>(rest)));
                WaitForEvents(wake);
            }
            // Input can end the event wait early; this still holds the frame back until the cap
            // allows it.
            std::this_thread::sleep_until(earliest);
        }
        ++frames;
    }
    return exitCode_;
}

void App::Quit(int exitCode) {
    // Only raises a flag: the current frame runs to its end and Run then returns the code. The
    // quit notices are sent separately by SendApplicationQuit.
    quit_ = true;
    exitCode_ = exitCode;
}

void App::SendApplicationPause(bool paused) {
    CollectComponents();
    // Works on a copy, so the loop is unaffected if a handler causes the shared list to be
    // gathered again. Each target is tested just before its call, as an earlier handler may have
    // disabled it.
    std::vector<Component*> targets = frameComponents_;
    for (Component* comp : targets)
        if (comp->isActiveAndEnabled()) comp->OnApplicationPause(paused);
    for (auto& s : systems_) s->OnApplicationPause(paused);
}

void App::SendApplicationQuit() {
    CollectComponents();
    std::vector<Component*> targets = frameComponents_;
    for (Component* comp : targets)
        if (comp->isActiveAndEnabled()) comp->OnApplicationQuit();
    for (auto& s : systems_) s->OnApplicationQuit();
}

}  // namespace Engine
