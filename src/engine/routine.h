#pragma once
// Routines: C++20 coroutines that span frames, owned by a component.
//
//   Routine Blink() {
//       co_await WaitForSeconds(0.3f);            // game time (stands still at time scale 0)
//       co_await WaitForSecondsRealtime(1);       // real time
//       co_await WaitUntil([&] { return done; });
//       co_await OtherRoutine();                  // runs a nested routine to its end
//   }
//   component->StartCoroutine(Blink());
//
// Every routine sees the same time snapshot within a frame.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

class Component;
struct RoutineEntry;

struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

// What a suspended routine is waiting for.
struct RoutineWait {
    enum class Kind { NextFrame, GameTime, RealTime, FixedUpdate, EndOfFrame, Until };
    Kind kind = Kind::NextFrame;
    long frame = 0;                   // NextFrame: the frame it was asked in
    double until = 0;                 // GameTime / RealTime: the clock value to reach
    std::function<bool()> predicate;  // Until
};

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::coroutine_handle<promise_type> parent;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }

    [[nodiscard]] bool Valid() const { return static_cast<bool>(handle_); }
    Handle Release() { return std::exchange(handle_, {}); }

    // Awaiting a routine from another routine runs it as a child.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume();

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The awaitable that parks a routine until its wait is over.
struct RoutineWaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept;
    void await_resume() const noexcept {}
};

RoutineWaitAwaiter WaitForNextFrame();
RoutineWaitAwaiter WaitForSeconds(float seconds);
RoutineWaitAwaiter WaitForSecondsRealtime(float seconds);
RoutineWaitAwaiter WaitForFixedUpdate();
RoutineWaitAwaiter WaitForEndOfFrame();
RoutineWaitAwaiter WaitUntil(std::function<bool()> predicate);
RoutineWaitAwaiter WaitWhile(std::function<bool()> predicate);

struct RoutineEntry {
    uint64_t id = 0;
    Component* owner = nullptr;
    Routine::Handle root;
    Routine::Handle leaf;  // the innermost routine, which the wait belongs to
    RoutineWait wait;
    bool running = false;
    bool finished = false;
    bool cancelled = false;
};

// Runs every routine of the app; the app calls the phase methods from its frame loop.
class RoutineRunner {
public:
    ~RoutineRunner();
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    [[nodiscard]] bool IsRunning(RoutineHandle handle) const;
    [[nodiscard]] size_t Count() const { return entries_.size(); }
    // Real seconds until the earliest routine waiting on a clock is due (game-time waits read
    // through `timeScale`); `limit` when none is sooner.
    [[nodiscard]] double NextWakeIn(double gameTime, double realTime, float timeScale,
                                    double limit) const;

    // Phases of a frame.
    void TickFixed();
    void TickFrame(long frame, double gameTime, double realTime);
    void TickEndOfFrame();

private:
    void Resume(RoutineEntry& entry);
    template <class Pred>
    void Tick(Pred ready);
    void Sweep();

    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    uint64_t nextId_ = 1;
    int depth_ = 0;  // ticks can nest when a routine starts another that ends at once
};

}  // namespace Engine
