#pragma once
// The app: owns the clock, the scenes, the routines and the engine systems, and runs frames.
//
// A frame: systems' BeginFrame (input) -> clock -> fixed steps -> Start/Update -> routines ->
// systems' Update (tweens...) -> LateUpdate -> systems' Render -> end-of-frame routines ->
// deferred destruction and scene loads.
//
// Windowless tests run on virtual time: Step() advances exactly one fixed virtual step.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/time.h"

namespace Engine {

class App;

// An engine service driven by the frame loop (window and input, tweens, audio, drawing...).
class AppSystem {
public:
    virtual ~AppSystem() = default;
    virtual void BeginFrame() {}
    virtual void Update() {}
    virtual void Render() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
    // True while the system wants the next frame soon (something is moving); when no system
    // is busy, the loop rests until input or the next timer.
    [[nodiscard]] virtual bool Busy() const { return false; }
    // True while the app starts up unseen: frames then come as fast as they can.
    [[nodiscard]] virtual bool StartingUp() const { return false; }
};

struct AppOptions {
    bool headless = true;     // no window; drawing goes to an off-screen surface if any
    bool virtualTime = true;  // frames advance by virtualStep instead of the wall clock
    float virtualStep = 1.0f / 60;
    // On the wall clock, frames never come faster than this (0: as fast as they can); keeps a
    // window without vsync from spinning a core.
    float maxFramesPerSecond = 0;
    // Rest between frames while nothing moves (no system busy): Run() then waits for input,
    // the next routine timer or 1 / idleFramesPerSecond, whichever comes first. On virtual
    // time the rest is a longer virtual step. 0: every frame comes at the full rate.
    float idleFramesPerSecond = 0;
    // When the program started (main sets it first thing); start-up times count from here.
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

class App {
public:
    explicit App(AppOptions options = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The running app; tests create one per test.
    [[nodiscard]] static App& Ins();
    [[nodiscard]] static App* TryIns();

    [[nodiscard]] const AppOptions& Options() const { return options_; }
    // Milliseconds since options.started.
    [[nodiscard]] double MsSinceStart() const;
    [[nodiscard]] Clock& clock() { return clock_; }
    [[nodiscard]] SceneManager& Scenes() { return scenes_; }
    [[nodiscard]] RoutineRunner& Routines() { return routines_; }

    // Systems are driven in the order they were added; the app owns them.
    template <class T, class... Args>
    T* AddSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        systems_.push_back(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // One frame, with `realDelta` seconds of real time since the previous one.
    void RunFrame(float realDelta);
    // One virtual frame of options.virtualStep.
    void Step(int frames = 1);
    // Virtual frames until at least `seconds` of real time have passed.
    void Advance(float seconds);
    // Runs frames until Quit: on the wall clock, or on virtual time when options say so.
    // `maxFrames` > 0 stops after that many frames, `maxSeconds` > 0 once that much wall-clock
    // time has passed (a benchmark's measuring window).
    int Run(long maxFrames = 0, double maxSeconds = 0);
    // In a browser page: hands the frame loop to the browser (one frame per animation frame)
    // and never returns; what the caller made on its stack lives on with the page.
    [[noreturn]] void RunInBrowser();
    void Quit(int exitCode = 0);
    [[nodiscard]] bool QuitRequested() const { return quit_; }
    [[nodiscard]] int ExitCode() const { return exitCode_; }

    // The platform reports the app going to the background and back, and quitting.
    void SendApplicationPause(bool paused);
    void SendApplicationQuit();
    // Whether a system other than `self` is busy (a tween plays, say).
    [[nodiscard]] bool BusyBesides(const AppSystem* self) const;

    // Something that decides what is drawn, or in which order, changed (an object shown,
    // hidden or moved in the tree, a drawing component added, enabled or removed, a canvas
    // sorted anew): the renderer gathers its drawing order again before it next draws. Changes
    // to how a single graphic looks are marks on its object instead (GameObject::MarkRedraw).
    static void DrawOrderChanged();
    // The set or order of the running components may have changed (an object shown, hidden,
    // moved or destroyed, a component added, enabled or destroyed): the frame gathers them
    // again. Without such a change the frame reuses its list and skips the per-component
    // checks, so an idle frame costs little however many objects there are.
    static void ComponentsChanged();
    // Whether it did since the last call (the renderer takes it).
    [[nodiscard]] bool TakeDrawOrderChanged() {
        const bool changed = drawOrderChanged_;
        drawOrderChanged_ = false;
        return changed;
    }
    [[nodiscard]] bool drawOrderChanged() const { return drawOrderChanged_; }

private:
    friend class GameObject;
    void CollectComponents();
    // Seconds the loop may rest before the next frame: 0 while a system is busy.
    [[nodiscard]] double RestBeforeNextFrame() const;
    void FlushDestroyed();
    void FlushDestroyedIn(std::vector<std::unique_ptr<GameObject>>& list);

    AppOptions options_;
    Clock clock_;
    SceneManager scenes_;
    RoutineRunner routines_;
    std::vector<std::unique_ptr<AppSystem>> systems_;
    std::vector<Component*> frameComponents_;  // reused every frame
    bool pendingDestroy_ = false;
    bool drawOrderChanged_ = true;
    long componentsGeneration_ = 0;  // bumped by ComponentsChanged
    long collectedGeneration_ = -1;  // the generation frameComponents_ was gathered in
    bool quit_ = false;
    int exitCode_ = 0;
};

}  // namespace Engine
