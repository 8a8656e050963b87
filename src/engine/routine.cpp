/*
 * Drives coroutines across frames by keeping one heap entry per started routine and resuming it
 * when its recorded wait is over. An awaiter stores the wait and the innermost coroutine in the
 * entry, and a phase tick tests that wait and resumes that coroutine. Nested routines share the
 * entry of their root and hand control to each other directly, without returning to the runner.
 * Ended or stopped entries are only marked at first; they are freed once no tick or resume is on
 * the stack.
 */
#include "engine/routine.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/object.h"

namespace Engine {

// A finished child hands control straight to its parent, within the same resume() call of the
// runner. Only a routine without a parent marks the entry finished. Its frame stays suspended
// here, so the error in its promise can still be read until Sweep destroys it.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    auto& promise = h.promise();
    if (promise.parent) {
        if (promise.entry) promise.entry->leaf = promise.parent;
        return promise.parent;
    }
    if (promise.entry) promise.entry->finished = true;
    return std::noop_coroutine();
}

// The child takes over the parent's entry and becomes its leaf, so a wait inside the child parks
// the whole chain. Returning the child's handle starts it at once rather than on the next tick.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
    auto& child = handle_.promise();
    child.parent = parent;
    child.entry = parent.promise().entry;
    if (child.entry) child.entry->leaf = handle_;
    return handle_;
}

// Runs in the parent once the child is done. A child's exception thus surfaces at the co_await,
// where the parent can catch it; uncaught, it climbs level by level to the root, where Resume logs
// it.
void Routine::await_resume() {
    if (handle_ && handle_.promise().error) std::rethrow_exception(handle_.promise().error);
}

void RoutineWaitAwaiter::await_suspend(Routine::Handle h) noexcept {
    RoutineEntry* entry = h.promise().entry;
    if (!entry) return;  // a routine resumed by hand outside the runner: it simply stays parked
    entry->leaf = h;
    entry->wait = std::move(wait);
}

RoutineWaitAwaiter WaitForNextFrame() {
    RoutineWait w;
    w.kind = RoutineWait::Kind::NextFrame;
    // TickFrame needs a later frame number than this one: a wait asked for in frame 10 is not over
    // in any tick of frame 10, but is in frame 11.
    w.frame = Time::frameCount();
    return {std::move(w)};
}

RoutineWaitAwaiter WaitForSeconds(float seconds) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::GameTime;
    w.until = Time::timeAsDouble() + seconds;
    return {std::move(w)};
}

RoutineWaitAwaiter WaitForSecondsRealtime(float seconds) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::RealTime;
    w.until = Time::realtimeAsDouble() + seconds;
    return {std::move(w)};
}

RoutineWaitAwaiter WaitForFixedUpdate() {
    RoutineWait w;
    w.kind = RoutineWait::Kind::FixedUpdate;
    return {std::move(w)};
}

RoutineWaitAwaiter WaitForEndOfFrame() {
    RoutineWait w;
    w.kind = RoutineWait::Kind::EndOfFrame;
    return {std::move(w)};
}

RoutineWaitAwaiter WaitUntil(std::function<bool()> predicate) {
    RoutineWait w;
    w.kind = RoutineWait::Kind::Until;
    w.predicate = std::move(predicate);
    return {std::move(w)};
}

RoutineWaitAwaiter WaitWhile(std::function<bool()> predicate) {
    return WaitUntil([p = std::move(predicate)] { return !p(); });
}

// Destroying a root frame is enough, since a nested routine is held by a Routine object inside its
// parent's frame and goes with it.
RoutineRunner::~RoutineRunner() {
    for (auto& e : entries_)
        if (e->root) e->root.destroy();
}

RoutineHandle RoutineRunner::Start(Component* owner, Routine routine) {
    if (!routine.Valid()) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = nextId_++;
    entry->owner = owner;
    // The entry owns the coroutine frame from here on; without the release, the parameter's
    // destructor would destroy it too.
    entry->root = routine.Release();
    entry->leaf = entry->root;
    entry->root.promise().entry = entry.get();
    // The entry lives on the heap, so this reference holds even when the resumed routine starts
    // others and entries_ reallocates.
    RoutineEntry& e = *entry;
    entries_.push_back(std::move(entry));
    RoutineHandle handle{e.id};
    // Like a plain call, the routine runs at once up to its first wait.
    Resume(e);
    if (depth_ == 0) Sweep();
    return handle;
}

// While depth_ is above zero nothing is swept, so a routine may stop itself or others from inside
// its own body without its frame being destroyed under it.
void RoutineRunner::Resume(RoutineEntry& entry) {
    entry.running = true;
    ++depth_;
    entry.leaf.resume();
    --depth_;
    entry.running = false;
    if (entry.finished && entry.root.promise().error) {
        try {
            std::rethrow_exception(entry.root.promise().error);
        } catch (const std::exception& ex) {
            Log::Error("Routine stopped by an exception: {}", ex.what());
        } catch (...) {
            Log::Error("Routine stopped by an unknown exception");
        }
    }
}

// Marks the entry, and frees it at once only when called from outside a tick or resume. An unknown
// or zero handle matches nothing, as ids start at 1.
void RoutineRunner::Stop(RoutineHandle handle) {
    for (auto& e : entries_)
        if (e->id == handle.id) e->cancelled = true;
    if (depth_ == 0) Sweep();
}

void RoutineRunner::StopAll(const Component* owner) {
    for (auto& e : entries_)
        if (e->owner == owner) e->cancelled = true;
    if (depth_ == 0) Sweep();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    for (auto& e : entries_)
        if (e->id == handle.id) return !e->finished && !e->cancelled;
    return false;
}

// Walks by index because a resumed routine may append to entries_, which would invalidate
// iterators. The raised depth_ holds back removal, so the indices below count stay valid during
// the pass.
template <class Pred>
void RoutineRunner::Tick(Pred ready) {
    ++depth_;
    // Routines started during this pass wait for the next one.
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        RoutineEntry& e = *entries_[i];
        // A running entry can turn up here when a tick is nested inside a resume; resuming a
        // coroutine that isn't suspended is undefined behaviour.
        if (e.finished || e.cancelled || e.running) continue;
        if (ready(e.wait)) Resume(e);
    }
    --depth_;
    if (depth_ == 0) Sweep();
}

void RoutineRunner::TickFixed() {
    Tick([](const RoutineWait& w) { return w.kind == RoutineWait::Kind::FixedUpdate; });
}

void RoutineRunner::TickFrame(long frame, double gameTime, double realTime) {
    Tick([&](const RoutineWait& w) {
        switch (w.kind) {
            case RoutineWait::Kind::NextFrame:
                return frame > w.frame;
            case RoutineWait::Kind::GameTime:
                return gameTime >= w.until;
            case RoutineWait::Kind::RealTime:
                return realTime >= w.until;
            case RoutineWait::Kind::Until:
                return w.predicate && w.predicate();
            default:
                return false;
        }
    });
}

// Game-time waits are converted to real seconds: 2 game seconds left at a time scale of 0.5 gives
// 4. At scale 0 they are left out, since game time stands still. Frame, fixed-update and predicate
// waits don't shorten the result, and an overdue clock gives 0 rather than a negative time.
double RoutineRunner::NextWakeIn(double gameTime, double realTime, float timeScale,
                                 double limit) const {
    double soonest = limit;
    for (const auto& e : entries_) {
        if (e->finished || e->cancelled) continue;
        const RoutineWait& w = e->wait;
        if (w.kind == RoutineWait::Kind::RealTime)
            soonest = std::min(soonest, w.until - realTime);
        else if (w.kind == RoutineWait::Kind::GameTime && timeScale > 0)
            soonest = std::min(soonest, (w.until - gameTime) / timeScale);
    }
    return std::max(0.0, soonest);
}

void RoutineRunner::TickEndOfFrame() {
    Tick([](const RoutineWait& w) { return w.kind == RoutineWait::Kind::EndOfFrame; });
}

// Callers check that depth_ is 0 first, because erasing shifts the entries that a Tick further up
// the stack is indexing.
void RoutineRunner::Sweep() {
    std::erase_if(entries_, [](const std::unique_ptr<RoutineEntry>& e) {
        if (!(e->finished || e->cancelled) || e->running) return false;
        if (e->root) e->root.destroy();
        return true;
    });
}

}  // namespace Engine
