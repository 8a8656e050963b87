/*
 * Runs timed value changes and sequences of them. Creators take a TweenCore from the manager's
 * pool, fill in getter, setter, end value and duration, and return a handle holding slot and
 * generation. Update advances the clocks of playing top-level cores through RenderAt, which works
 * out loop and position, then writes a value or renders a sequence's children. Kill only marks a
 * core and outdates its handles; Sweep frees it outside updates. Callbacks can kill the very tween
 * being rendered, so rendering code checks Alive after them.
 */
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/log.h"
#include "engine/random.h"
#include "engine/time.h"

namespace Engine {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// Times closer than this count as equal, so float frame steps land on step boundaries.
constexpr double kEps = 1e-6;
// Bounds the catch-up loop in RenderAt. An endless 1 ms tween hit by a 0.1 s frame passes 100
// loops: 64 are stepped with their callbacks, the rest are skipped in one jump.
constexpr int kMaxLoopsPerFrame = 64;

enum class CoreKind : uint8_t { Tweener, Sequence };
enum class Apply : uint8_t { Value, Rotation, Shake };

// One entry on a sequence's timeline. `fired` keeps a callback from running again on later frames
// of the same pass.
struct SeqItem {
    double at = 0;
    uint32_t slot = kNone;  // a nested tween; kNone for a callback
    std::function<void()> callback;
    bool fired = false;
};

}  // namespace

// State of one tween or sequence. Cores are reused, so a new field must be reset in Free or
// ResetCore unless its creator sets it.
struct TweenCore {
    uint32_t slot = 0;
    // Goes up with each Kill and is not reset on reuse, so handles from an earlier life of the
    // slot stop resolving.
    uint32_t generation = 1;
    bool used = false;
    bool killed = false;
    CoreKind kind = CoreKind::Tweener;
    uint32_t parent = kNone;  // the sequence that owns it

    // settings
    Ease ease = kDefaultEase;
    LoopType loopType = LoopType::Restart;
    int loops = 1;  // -1: forever
    float delay = 0;
    double duration = 0;  // one loop
    bool realTime = false;
    bool autoKill = true;
    bool relative = false;
    bool fromApplied = false;
    bool snapping = false;
    bool playing = true;
    RotateMode rotateMode = RotateMode::Fast;

    // target
    const void* targetId = nullptr;
    // Watches the target's lifetime without extending it. Getters and setters may hold a raw
    // pointer to the target, so this is checked before they are called.
    std::weak_ptr<char> targetLife;
    bool hasTarget = false;

    // values
    Apply apply = Apply::Value;
    TweenGetter getter;
    TweenSetter setter;
    TweenValue start, end, change, endRaw;
    std::vector<Vec3> shake;  // offsets at evenly spaced times, zero at both ends
    Vec3 shakeStrength;
    int vibrato = 10;
    float randomness = 90;
    bool fadeOut = true;

    // state
    double time = 0;  // own clock, delay included
    // Set by the first render past the delay and kept through Rewind and Restart, so the start
    // value is read once and onStart fires once.
    bool started = false;
    bool completeFired = false;
    int loop = 0;           // the loop last rendered
    double lastSeqPos = 0;  // sequences: the timeline position last rendered

    std::function<void()> onStart, onUpdate, onComplete, onKill, onStepComplete, onPause;

    // sequences
    std::vector<SeqItem> items;  // sorted by start time, insertion order among equals
    double lastTweenAt = 0;
};

// Internal access for the creators below.
struct TweenAccess {
    static TweenCore* Core(const TweenHandle& h) { return h.Core(); }
    static TweenCore* Own(const TweenHandle& h) { return h.OwnCore(); }
    static TweenManager& Manager() { return TweenManager::Get(); }
    static TweenCore& Allocate(bool sequence) { return TweenManager::Get().Allocate(sequence); }
    template <class H>
    static H HandleOf(const TweenCore& c) {
        return TweenManager::Get().HandleOf<H>(c);
    }
    static TweenCore* At(uint32_t slot) { return TweenManager::Get().At(slot); }
    static double Full(const TweenCore& c) { return TweenManager::FullDuration(c); }
};

namespace {

TweenValue Add(const TweenValue& a, const TweenValue& b) {
    TweenValue r;
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + b.v[i];
    return r;
}
TweenValue Sub(const TweenValue& a, const TweenValue& b) {
    TweenValue r;
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] - b.v[i];
    return r;
}

// Restores the defaults for a slot from the pool. The generation is left alone: resetting it would
// let an old handle match the new tween. Callbacks need no reset here because Free has dropped
// them.
void ResetCore(TweenCore& c, bool sequence) {
    c.used = true;
    c.killed = false;
    c.kind = sequence ? CoreKind::Sequence : CoreKind::Tweener;
    c.parent = kNone;
    c.ease = sequence ? Ease::Linear : kDefaultEase;
    c.loopType = LoopType::Restart;
    c.loops = 1;
    c.delay = 0;
    c.duration = 0;
    c.realTime = false;
    c.autoKill = true;
    c.relative = false;
    c.fromApplied = false;
    c.snapping = false;
    c.playing = true;
    c.rotateMode = RotateMode::Fast;
    c.targetId = nullptr;
    c.targetLife.reset();
    c.hasTarget = false;
    c.apply = Apply::Value;
    c.start = c.end = c.change = c.endRaw = {};
    c.shake.clear();
    c.time = 0;
    c.started = false;
    c.completeFired = false;
    c.loop = 0;
    c.lastSeqPos = 0;
    c.items.clear();
    c.lastTweenAt = 0;
}

void GenerateShake(TweenCore& c) {
    int n = std::max(2, static_cast<int>(std::lround(c.duration * c.vibrato)));
    c.shake.clear();
    c.shake.push_back({});
    float angle = Random::Range(0.f, 360.f);
    Vec3 s = c.shakeStrength;
    for (int k = 1; k < n; ++k) {
        // Each point swings to roughly the opposite side of the last, off by at most `randomness`
        // degrees; with 0 the shake stays on one line in x and y.
        if (k > 1) angle += 180 + Random::Range(-c.randomness, c.randomness);
        float mag = c.fadeOut ? 1.f - static_cast<float>(k) / static_cast<float>(n) : 1.f;
        float rad = angle * 3.14159265358979f / 180.f;
        c.shake.push_back({std::cos(rad) * s.x * mag, std::sin(rad) * s.y * mag,
                           s.z * mag * Random::Range(-1.f, 1.f)});
    }
    c.shake.push_back({});
}

Vec3 ShakeAt(const TweenCore& c, float e) {
    Vec3 origin = c.start.AsVec3();
    int n = static_cast<int>(c.shake.size()) - 1;
    if (e >= 1 || n < 1) return origin;
    // With n = 5 and e = 0.5, f is 2.5, so the result lies halfway between offsets 2 and 3.
    float f = std::max(0.f, e) * static_cast<float>(n);
    int k = std::min(static_cast<int>(f), n - 1);
    Vec3 p = origin + Lerp(c.shake[k], c.shake[k + 1], f - static_cast<float>(k));
    if (c.snapping) p = {std::round(p.x), std::round(p.y), std::round(p.z)};
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TweenManager

TweenManager::TweenManager() {
    slots_.reserve(256);
    free_.reserve(256);
    active_.reserve(256);
    doomed_.reserve(256);
}

TweenManager::~TweenManager() = default;

// Adds the system on first use, so the first tween created brings the manager into being.
TweenManager& TweenManager::Get() {
    App& app = App::Ins();
    if (auto* m = app.GetSystem<TweenManager>()) return *m;
    return *app.AddSystem<TweenManager>();
}

// Reuses a freed slot if there is one, else grows the pool. Cores sit behind unique_ptr, so a
// TweenCore& held during rendering stays valid when a callback creates tweens and slots_
// reallocates.
TweenCore& TweenManager::Allocate(bool sequence) {
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(slots_.size());
        slots_.push_back(std::make_unique<TweenCore>());
        slots_.back()->slot = slot;
    }
    TweenCore& c = *slots_[slot];
    ResetCore(c, sequence);
    active_.push_back(slot);
    return c;
}

template <class H>
H TweenManager::HandleOf(const TweenCore& c) {
    H h;
    TweenHandle& base = h;
    base.manager_ = this;
    base.slot_ = c.slot;
    base.generation_ = c.generation;
    return h;
}

TweenCore* TweenManager::Resolve(uint32_t slot, uint32_t generation) const {
    if (slot >= slots_.size()) return nullptr;
    TweenCore* c = slots_[slot].get();
    return c->used && !c->killed && c->generation == generation ? c : nullptr;
}

// Callers note the generation before running user code and ask again afterwards, because the core
// may have been killed meanwhile.
bool TweenManager::Alive(const TweenCore& c, uint32_t generation) const {
    return c.used && !c.killed && c.generation == generation;
}

// Delay 0.5, duration 2 and 3 loops give 6.5.
double TweenManager::FullDuration(const TweenCore& c) {
    return c.delay + c.duration * std::max(1, c.loops);  // endless loops count once inside
}

// Runs once, on the first render past the delay, so the start value is what the target holds then
// and not at creation. That lets tweens played one after another on a target each begin where the
// last ended.
void TweenManager::Startup(TweenCore& c) {
    if (c.kind == CoreKind::Sequence || !c.getter) return;
    if (!c.fromApplied) {
        if (c.hasTarget && c.targetLife.expired()) return;
        c.start = c.getter();
        c.end = c.relative ? Add(c.start, c.endRaw) : c.endRaw;
    }
    if (c.apply == Apply::Rotation && c.rotateMode == RotateMode::Fast) {
        for (int i = 0; i < 3; ++i) {
            // std::remainder brings the turn into -180 to 180 degrees: from 350 to 10 the raw
            // difference is -340, d is 20 and the end becomes 370. After From the end is the
            // target's own value, so the start is moved instead.
            float d = std::remainder(c.end.v[i] - c.start.v[i], 360.f);
            if (c.fromApplied)
                c.start.v[i] = c.end.v[i] - d;
            else
                c.end.v[i] = c.start.v[i] + d;
        }
    }
    c.change = Sub(c.end, c.start);
    if (c.apply == Apply::Shake) GenerateShake(c);
}

// Writes the value for one position within one loop. `done` forces the fraction to exactly 1, and
// a zero duration counts as finished, which also avoids dividing by zero.
void TweenManager::RenderTweener(TweenCore& c, int loop, double pos, bool done) {
    if (!c.setter || (c.hasTarget && c.targetLife.expired())) return;
    double frac = done || c.duration <= 0 ? 1.0 : std::clamp(pos / c.duration, 0.0, 1.0);
    // Odd Yoyo loops run backward, so a tween with 2 Yoyo loops finishes at its start value.
    bool back = c.loopType == LoopType::Yoyo && (loop & 1);
    float f = static_cast<float>(back ? 1.0 - frac : frac);
    float e = Evaluate(c.ease, f);
    TweenValue v;
    if (c.apply == Apply::Shake) {
        v = TweenValue::Of(ShakeAt(c, e));
    } else if (c.loopType == LoopType::Incremental) {
        // Each loop carries on from the end of the one before: start 0, change 10, loop 2 and e
        // 0.5 give 25.
        for (int i = 0; i < 4; ++i)
            v.v[i] = c.start.v[i] + c.change.v[i] * (static_cast<float>(loop) + e);
    } else if (e == 1) {
        v = c.end;  // exactly, not start + (end - start)
    } else if (e == 0) {
        v = c.start;
    } else {
        for (int i = 0; i < 4; ++i) v.v[i] = c.start.v[i] + c.change.v[i] * e;
    }
    if (c.snapping && c.apply != Apply::Shake)
        for (float& x : v.v) x = std::round(x);
    c.setter(v);
}

// Puts a sequence back to time 0 for a new pass. Children that never started are skipped, since
// rendering them could start them and fire onStart.
void TweenManager::RewindSequence(TweenCore& c) {
    uint32_t generation = c.generation;
    for (auto& item : c.items) item.fired = false;
    // Latest first, so the earliest tween of a shared target leaves its start value.
    for (size_t i = c.items.size(); i-- > 0;) {
        uint32_t slot = c.items[i].slot;
        if (slot == kNone) continue;
        TweenCore& child = *slots_[slot];
        if (child.started && child.time != 0) {
            RenderAt(child, 0);
            if (!Alive(c, generation)) return;
        }
    }
    c.lastSeqPos = 0;
}

// Places the playhead and brings the children to it. In a sequence of two 1 s tweens, 1.5 s
// renders the first at its end and the second at 0.5.
void TweenManager::RenderSequence(TweenCore& c, int loop, double pos, bool /*done*/) {
    uint32_t generation = c.generation;
    bool back = c.loopType == LoopType::Yoyo && (loop & 1);
    double p = back ? c.duration - pos : pos;
    // The ease bends the playhead itself, on top of each child's own ease, so it changes when
    // children and callbacks take their turn.
    if (c.ease != Ease::Linear && c.duration > 0)
        p = Evaluate(c.ease, static_cast<float>(p / c.duration)) * c.duration;
    bool forward = p >= c.lastSeqPos;
    c.lastSeqPos = p;
    auto renderChild = [&](SeqItem& item) {
        TweenCore& child = *slots_[item.slot];
        double ct = std::clamp(p - item.at, 0.0, FullDuration(child));
        bool reached = p + kEps >= item.at;
        if (!child.started && !reached) return true;
        // A child already in place is left alone, so a finished one gets no more onUpdate calls
        // while its siblings play.
        if (child.started && child.time == ct) return true;
        RenderAt(child, ct);
        return Alive(c, generation);
    };
    if (forward) {
        for (size_t i = 0; i < c.items.size(); ++i) {
            SeqItem& item = c.items[i];
            if (item.slot != kNone) {
                if (!renderChild(item)) return;
            } else if (!item.fired && p + kEps >= item.at) {
                item.fired = true;
                if (item.callback) item.callback();
                if (!Alive(c, generation)) return;
            }
        }
    } else {
        // Backward play goes latest first, so where tweens share a target the earliest one writes
        // last and its value stands.
        for (size_t i = c.items.size(); i-- > 0;) {
            SeqItem& item = c.items[i];
            if (item.slot != kNone) {
                if (!renderChild(item)) return;
            } else if (item.at + kEps >= p) {
                item.fired = false;  // fires again when played forward past it
            }
        }
    }
}

// Moves a core to an absolute time on its own clock, delay included, and fires callbacks that fall
// due. Update, Goto, Restart, Rewind and Complete all come through here, as do a sequence's
// children.
void TweenManager::RenderAt(TweenCore& c, double time) {
    uint32_t generation = c.generation;
    bool seq = c.kind == CoreKind::Sequence;
    c.time = time;
    // Still in the delay. A tween that has played before is put back to its start value; one that
    // has not leaves its target untouched.
    if (time + kEps < c.delay) {
        if (c.started) {
            if (seq)
                RewindSequence(c);
            else
                RenderTweener(c, 0, 0, false);
        }
        c.loop = 0;
        c.completeFired = false;
        return;
    }
    if (!c.started) {
        c.started = true;
        Startup(c);
        if (c.onStart) {
            c.onStart();
            if (!Alive(c, generation)) return;
        }
    }
    double local = std::max(0.0, time - c.delay);
    bool endless = c.loops < 0;
    int count = std::max(1, c.loops);
    int loop = 0;
    double pos = 0;
    bool done = false;
    if (c.duration <= kEps) {
        done = true;  // nothing to play: every loop ends at once
        loop = count - 1;
    } else if (!endless && local + kEps >= c.duration * count) {
        done = true;
        loop = count - 1;
        pos = c.duration;
    } else {
        // Duration 2 and local 5 give loop 2 at position 1. With kEps, 3.9999999 already counts as
        // the start of loop 2, and the max keeps the position from going slightly negative.
        loop = static_cast<int>(std::floor((local + kEps) / c.duration));
        pos = std::max(0.0, local - loop * c.duration);
    }

    if (loop < c.loop) {
        if (seq) RewindSequence(c);
        c.loop = loop;
    }
    // Loops passed since the last frame: finish each (callbacks at their end fire) in turn.
    for (int guard = 0; c.loop < loop; ++guard) {
        if (guard >= kMaxLoopsPerFrame) {
            c.loop = loop;
            break;
        }
        // Tweeners need no render for loops passed, as their value depends only on the final loop
        // and position.
        if (seq) {
            RenderSequence(c, c.loop, c.duration, false);
            if (!Alive(c, generation)) return;
            // A Yoyo loop starts where the last one ended, so children stay in place and only
            // callbacks are readied again. Other loop types begin anew from time 0.
            if (c.loopType == LoopType::Yoyo)
                for (auto& item : c.items) item.fired = false;
            else
                RewindSequence(c);
            if (!Alive(c, generation)) return;
        }
        ++c.loop;
        if (c.onStepComplete) {
            c.onStepComplete();
            if (!Alive(c, generation)) return;
        }
    }

    if (seq)
        RenderSequence(c, loop, pos, done);
    else
        RenderTweener(c, loop, pos, done);
    if (!Alive(c, generation)) return;
    if (c.onUpdate) {
        c.onUpdate();
        if (!Alive(c, generation)) return;
    }
    // Clearing the flag away from the end lets a tween that was moved back complete again.
    if (!done) {
        c.completeFired = false;
    } else if (!c.completeFired) {
        c.completeFired = true;
        if (c.onStepComplete) {
            c.onStepComplete();
            if (!Alive(c, generation)) return;
        }
        if (c.onComplete) c.onComplete();
    }
}

// Settles a top-level tween after rendering. Children do not pass through here, so finished ones
// stay available for their sequence to rewind or loop.
void TweenManager::AfterRender(TweenCore& c, uint32_t generation) {
    if (!Alive(c, generation) || !c.completeFired) return;
    if (c.autoKill)
        Kill(c, false);
    else
        c.playing = false;
}

// Jumps to the end through RenderAt, callbacks included. An endless tween has no end and a child
// is driven by its sequence, so both are left alone.
void TweenManager::Complete(TweenCore& c) {
    if (c.loops < 0 || c.parent != kNone) return;
    uint32_t generation = c.generation;
    RenderAt(c, c.delay + c.duration * std::max(1, c.loops));
    AfterRender(c, generation);
}

// Marks the core dead, then its children, then tells onKill. The state changes come first, so a
// second Kill from inside a callback returns at once and the tween's own handle is already stale
// there.
void TweenManager::Kill(TweenCore& c, bool complete) {
    if (!c.used || c.killed) return;
    uint32_t generation = c.generation;
    if (complete) {
        Complete(c);
        // With autoKill on, Complete may already have killed it, onKill included; going on would
        // put the slot in doomed_ twice.
        if (!Alive(c, generation)) return;
    }
    c.killed = true;
    c.playing = false;
    ++c.generation;
    doomed_.push_back(c.slot);
    for (auto& item : c.items)
        if (item.slot != kNone) Kill(*slots_[item.slot], false);
    if (c.onKill) c.onKill();  // stays valid: storage is freed by the next sweep
}

void TweenManager::Free(TweenCore& c) {
    c.used = false;
    c.killed = false;
    c.getter = nullptr;
    c.setter = nullptr;
    c.onStart = c.onUpdate = c.onComplete = c.onKill = c.onStepComplete = c.onPause = nullptr;
    c.items.clear();
    c.targetLife.reset();
    free_.push_back(c.slot);
}

// Frees killed cores and drops dead or adopted slots from active_. Nothing is removed while an
// Update is on the stack, because its index loop and the cores being rendered rely on slots not
// being erased or reused.
void TweenManager::Sweep() {
    if (updating_ > 0) return;
    for (size_t i = 0; i < doomed_.size(); ++i) Free(*slots_[doomed_[i]]);
    doomed_.clear();
    std::erase_if(active_, [this](uint32_t slot) {
        const TweenCore& c = *slots_[slot];
        return !c.used || c.killed || c.parent != kNone;
    });
}

// The first sweep clears what was killed between frames, the last what died during the loop.
// updating_ is a counter, so a nested Update leaves the sweeping to the outermost one.
void TweenManager::Update() {
    Sweep();
    ++updating_;
    const double dt = Time::deltaTime();
    const double realDt = Time::unscaledDeltaTime();
    const size_t count = active_.size();  // tweens made during this update wait for the next
    for (size_t i = 0; i < count; ++i) {
        TweenCore& c = *slots_[active_[i]];
        // Checked at each turn, since an earlier tween's callback may have killed, paused or
        // adopted this one.
        if (!c.used || c.killed || c.parent != kNone || !c.playing) continue;
        if (c.hasTarget && c.targetLife.expired()) {
            Kill(c, false);
            continue;
        }
        uint32_t generation = c.generation;
        RenderAt(c, c.time + (c.realTime ? realDt : dt));
        AfterRender(c, generation);
    }
    --updating_;
    Sweep();
}

// Matches the target of top-level tweens only; children inside a sequence are not looked at.
int TweenManager::KillTarget(const Object* target, bool complete) {
    if (!target) return 0;
    int killed = 0;
    // Indexed, with size() read each time, because callbacks run by Kill may add to active_ and
    // reallocate it. Entries are not removed here, as Kill only marks them.
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenCore& c = *slots_[active_[i]];
        if (!c.used || c.killed || c.parent != kNone || c.targetId != target) continue;
        Kill(c, complete);
        ++killed;
    }
    return killed;
}

// True if the tween or one nested in it aims at `root`, an object below it, or a component on one
// of them. A single match inside a sequence makes KillUnder kill the whole sequence.
bool TweenManager::AimsUnder(const TweenCore& c, const GameObject* root) const {
    if (c.hasTarget && !c.targetLife.expired()) {
        // Targets are stored from an Object*.
        const auto* target = static_cast<const Object*>(c.targetId);
        const auto* object = dynamic_cast<const GameObject*>(target);
        if (!object)
            if (const auto* component = dynamic_cast<const Component*>(target))
                object = component->gameObject();
        if (object && (object == root || object->IsChildOf(root))) return true;
    }
    for (const SeqItem& item : c.items)
        if (item.slot != kNone && AimsUnder(*slots_[item.slot], root)) return true;
    return false;
}

int TweenManager::KillUnder(const GameObject* root, bool complete) {
    if (!root) return 0;
    int killed = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenCore& c = *slots_[active_[i]];
        if (!c.used || c.killed || c.parent != kNone || !AimsUnder(c, root)) continue;
        Kill(c, complete);
        ++killed;
    }
    return killed;
}

int TweenManager::KillAll(bool complete) {
    int killed = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        TweenCore& c = *slots_[active_[i]];
        if (!c.used || c.killed || c.parent != kNone) continue;
        Kill(c, complete);
        ++killed;
    }
    return killed;
}

// Paused and completed tweens do not count, so one kept with autoKill off does not hold this true;
// an endless one does for as long as it plays.
bool TweenManager::Busy() const {
    for (uint32_t slot : active_) {
        const TweenCore& c = *slots_[slot];
        if (c.used && !c.killed && c.parent == kNone && c.playing && !c.completeFired) return true;
    }
    return false;
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (uint32_t slot : active_) {
        const TweenCore& c = *slots_[slot];
        if (c.used && !c.killed && c.parent == kNone) ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Handles

TweenCore* TweenHandle::Core() const {
    // Null when the manager is gone or the tween was killed, which turns calls on an old handle
    // into no-ops.
    TweenManager* m = manager_.Get();
    return m ? m->Resolve(slot_, generation_) : nullptr;
}

// Also refuses children of a sequence: the parent drives their clock, so playback control and
// timing changes go through here, while ease, target and callbacks use Core.
TweenCore* TweenHandle::OwnCore() const {
    TweenCore* c = Core();
    return c && c->parent == kNone ? c : nullptr;
}

bool TweenHandle::IsActive() const {
    return Core() != nullptr;
}

bool TweenHandle::IsPlaying() const {
    TweenCore* c = OwnCore();
    return c && c->playing && !c->completeFired;
}

bool TweenHandle::IsComplete() const {
    TweenCore* c = Core();
    return c && c->completeFired;
}

float TweenHandle::Duration(bool includeLoops) const {
    TweenCore* c = Core();
    if (!c) return 0;
    if (!includeLoops) return static_cast<float>(c->duration);
    if (c->loops < 0) return std::numeric_limits<float>::infinity();
    return static_cast<float>(c->duration * std::max(1, c->loops));
}

float TweenHandle::Elapsed() const {
    TweenCore* c = Core();
    return c ? static_cast<float>(std::max(0.0, c->time - c->delay)) : 0;
}

int TweenHandle::CompletedLoops() const {
    TweenCore* c = Core();
    if (!c) return 0;
    // The index of the current loop equals the number of loops before it; on completion the last
    // one is added, hence the full count.
    return c->completeFired ? std::max(1, c->loops) : c->loop;
}

void TweenHandle::Pause() {
    TweenCore* c = OwnCore();
    if (!c || !c->playing) return;
    c->playing = false;
    if (c->onPause) c->onPause();
}

// A completed tween stays put; Restart, or a Rewind first, makes it playable again.
void TweenHandle::Play() {
    if (TweenCore* c = OwnCore(); c && !c->completeFired) c->playing = true;
}

void TweenHandle::Restart(bool includeDelay) {
    TweenCore* c = OwnCore();
    if (!c) return;
    TweenManager& m = *manager_.Get();
    uint32_t generation = c->generation;
    // Renders at once instead of waiting for the next Update. Callbacks run by it may kill the
    // tween, hence the check before its state is written.
    m.RenderAt(*c, includeDelay ? 0.0 : c->delay);
    if (!m.Alive(*c, generation)) return;
    c->completeFired = false;
    c->playing = true;
    m.AfterRender(*c, generation);
}

void TweenHandle::Rewind() {
    TweenCore* c = OwnCore();
    if (!c) return;
    TweenManager& m = *manager_.Get();
    uint32_t generation = c->generation;
    // A tween that never started is left alone, because rendering one without delay would start it
    // and fire onStart.
    if (c->started) m.RenderAt(*c, 0);
    if (!m.Alive(*c, generation)) return;
    c->completeFired = false;
    c->playing = false;
}

void TweenHandle::Complete() {
    if (TweenCore* c = OwnCore()) manager_.Get()->Complete(*c);
}

void TweenHandle::Kill(bool complete) {
    if (TweenCore* c = OwnCore()) manager_.Get()->Kill(*c, complete);
}

// `seconds` counts from the end of the delay and spans loops: with duration 2 and endless loops, 5
// lands in the third loop at 1.
void TweenHandle::Goto(float seconds, bool andPlay) {
    TweenCore* c = OwnCore();
    if (!c) return;
    TweenManager& m = *manager_.Get();
    uint32_t generation = c->generation;
    m.RenderAt(*c, c->delay + std::max(0.f, seconds));
    if (!m.Alive(*c, generation)) return;
    // Set before AfterRender, which turns it off again or kills the tween if the end was reached.
    c->playing = andPlay;
    m.AfterRender(*c, generation);
}

void TweenHandle::SetEaseImpl(Ease e) {
    if (TweenCore* c = Core()) c->ease = e;
}
// Delay and loops are fixed once the tween starts or joins a sequence, whose length was computed
// from them.
void TweenHandle::SetDelayImpl(float s) {
    if (TweenCore* c = OwnCore(); c && !c->started) c->delay = std::max(0.f, s);
}
void TweenHandle::SetLoopsImpl(int count, LoopType type) {
    if (TweenCore* c = OwnCore(); c && !c->started) {
        c->loops = count < 0 ? -1 : std::max(1, count);
        c->loopType = type;
    }
}
void TweenHandle::SetUpdateImpl(bool realTime) {
    if (TweenCore* c = OwnCore()) c->realTime = realTime;
}
void TweenHandle::SetAutoKillImpl(bool autoKill) {
    if (TweenCore* c = OwnCore()) c->autoKill = autoKill;
}
void TweenHandle::SetTargetImpl(Object* target) {
    TweenCore* c = Core();
    if (!c) return;
    c->targetId = target;
    c->hasTarget = target != nullptr;
    c->targetLife = target ? target->Life() : std::weak_ptr<char>();
}
// `which` is an index from 0 to 5 in the order listed here, so callers and this array must agree.
void TweenHandle::SetCallback(int which, std::function<void()> fn) {
    TweenCore* c = Core();
    if (!c) return;
    std::function<void()>* slots[] = {&c->onStart, &c->onUpdate,       &c->onComplete,
                                      &c->onKill,  &c->onStepComplete, &c->onPause};
    *slots[which] = std::move(fn);
}

// Has to come before From, which uses the flag to work out the start value.
Tween Tween::SetRelative(bool relative) {
    if (TweenCore* c = Core(); c && !c->started && !c->fromApplied) c->relative = relative;
    return *this;
}

// Swaps the ends: the current value becomes the end and the given one the start. With x at 5, an
// end of 0 plus From jumps to 0 now, even during a delay, and later moves to 5. If relative, an
// end of 2 starts at 7.
Tween Tween::From() {
    TweenCore* c = Core();
    if (!c || c->started || c->fromApplied || !c->getter || c->apply == Apply::Shake) return *this;
    if (c->hasTarget && c->targetLife.expired()) return *this;
    TweenValue current = c->getter();
    c->start = c->relative ? Add(current, c->endRaw) : c->endRaw;
    c->end = current;
    c->fromApplied = true;
    if (c->setter) c->setter(c->start);
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Sequences

namespace {

// A tween that may still join a sequence: top-level, not started, not a sequence holding `seq`.
TweenCore* Adoptable(TweenCore* seq, const TweenHandle& tween) {
    // Own yields only top-level tweens, and callers pass a `seq` without a parent, so comparing
    // the two is enough to rule out a cycle.
    TweenCore* child = TweenAccess::Own(tween);
    if (!seq || seq->started) {
        if (seq) Log::Warning("Tweens: a sequence that has started takes no more tweens");
        return nullptr;
    }
    if (!child || child == seq || child->started) {
        Log::Warning("Tweens: only a fresh tween of its own can join a sequence");
        return nullptr;
    }
    return child;
}

// upper_bound places an item after those with the same time, which keeps the insertion order that
// RenderSequence follows.
void InsertItem(TweenCore& seq, SeqItem item) {
    auto at = std::upper_bound(seq.items.begin(), seq.items.end(), item.at,
                               [](double t, const SeqItem& i) { return t < i.at; });
    seq.items.insert(at, std::move(item));
}

// From here on the sequence drives the child, and a later Sweep drops it from active_. Joining a 3
// s tween at 1 s to a 2 s sequence stretches it to 4 s; an endless child is counted as one loop.
void Adopt(TweenCore& seq, TweenCore& child, double at) {
    child.parent = seq.slot;
    child.playing = true;
    SeqItem item;
    item.at = at;
    item.slot = child.slot;
    InsertItem(seq, std::move(item));
    seq.lastTweenAt = at;
    seq.duration = std::max(seq.duration, at + TweenAccess::Full(child));
}

void Shift(TweenCore& seq, double by) {
    for (auto& item : seq.items) item.at += by;
    seq.duration += by;
}

}  // namespace

Sequence Sequence::Append(const TweenHandle& tween) {
    TweenCore* s = OwnCore();
    if (TweenCore* child = Adoptable(s, tween)) Adopt(*s, *child, s->duration);
    return *this;
}

Sequence Sequence::Join(const TweenHandle& tween) {
    TweenCore* s = OwnCore();
    if (TweenCore* child = Adoptable(s, tween)) Adopt(*s, *child, s->lastTweenAt);
    return *this;
}

Sequence Sequence::Insert(float atSeconds, const TweenHandle& tween) {
    TweenCore* s = OwnCore();
    if (TweenCore* child = Adoptable(s, tween)) Adopt(*s, *child, std::max(0.f, atSeconds));
    return *this;
}

// Prepending 1 s to a 2 s sequence moves the old items 1 s later and gives a length of 3 s.
Sequence Sequence::Prepend(const TweenHandle& tween) {
    TweenCore* s = OwnCore();
    if (TweenCore* child = Adoptable(s, tween)) {
        Shift(*s, TweenAccess::Full(*child));
        double duration = s->duration;
        Adopt(*s, *child, 0);
        s->duration = duration;
    }
    return *this;
}

// Adds empty time only: no item is stored, but the next Append starts after the gap.
Sequence Sequence::AppendInterval(float seconds) {
    if (TweenCore* s = OwnCore(); s && !s->started) s->duration += std::max(0.f, seconds);
    return *this;
}

Sequence Sequence::PrependInterval(float seconds) {
    if (TweenCore* s = OwnCore(); s && !s->started) Shift(*s, std::max(0.f, seconds));
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> fn) {
    if (TweenCore* s = OwnCore(); s && !s->started)
        InsertCallback(float(s->duration), std::move(fn));
    return *this;
}

Sequence Sequence::InsertCallback(float atSeconds, std::function<void()> fn) {
    TweenCore* s = OwnCore();
    if (!s || s->started) return *this;
    SeqItem item;
    item.at = std::max(0.f, atSeconds);
    item.callback = std::move(fn);
    // A callback beyond the end stretches the sequence, as the playhead would otherwise stop short
    // of it: at 3 s in one of 2 s the length becomes 3.
    s->duration = std::max(s->duration, item.at);
    InsertItem(*s, std::move(item));
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Creators

Tween MakeTween(Object* target, TweenGetter getter, TweenSetter setter, TweenValue end,
                float duration) {
    // The tween is in active_ from here on and plays without a further call, so settings that are
    // locked at the start must follow right away.
    TweenCore& c = TweenAccess::Allocate(false);
    c.getter = std::move(getter);
    c.setter = std::move(setter);
    c.endRaw = end;
    c.duration = std::max(0.f, duration);
    if (target) {
        c.hasTarget = true;
        c.targetId = target;
        c.targetLife = target->Life();
    }
    return TweenAccess::HandleOf<Tween>(c);
}

namespace {
Tween Snapped(Tween t, bool snapping) {
    if (TweenCore* c = TweenAccess::Core(t)) c->snapping = snapping;
    return t;
}
}  // namespace

Tween DOLocalMove(GameObject* target, Vec3 end, float duration, bool snapping) {
    if (!target) return {};
    return Snapped(MakeTween(
                       target, [target] { return TweenValue::Of(target->localPosition()); },
                       [target](const TweenValue& v) { target->SetLocalPosition(v.AsVec3()); },
                       TweenValue::Of(end), duration),
                   snapping);
}

Tween DOLocalMoveX(GameObject* target, float end, float duration, bool snapping) {
    if (!target) return {};
    return Snapped(MakeTween(
                       target, [target] { return TweenValue::Of(target->localPosition().x); },
                       [target](const TweenValue& v) {
                           // Reads the whole position anew at each step and replaces one axis, so
                           // tweens on other axes can run at the same time.
                           Vec3 p = target->localPosition();
                           p.x = v.AsFloat();
                           target->SetLocalPosition(p);
                       },
                       TweenValue::Of(end), duration),
                   snapping);
}

Tween DOLocalMoveY(GameObject* target, float end, float duration, bool snapping) {
    if (!target) return {};
    return Snapped(MakeTween(
                       target, [target] { return TweenValue::Of(target->localPosition().y); },
                       [target](const TweenValue& v) {
                           Vec3 p = target->localPosition();
                           p.y = v.AsFloat();
                           target->SetLocalPosition(p);
                       },
                       TweenValue::Of(end), duration),
                   snapping);
}

Tween DOMove(GameObject* target, Vec3 end, float duration, bool snapping) {
    if (!target) return {};
    return Snapped(MakeTween(
                       target, [target] { return TweenValue::Of(target->position()); },
                       [target](const TweenValue& v) { target->SetPosition(v.AsVec3()); },
                       TweenValue::Of(end), duration),
                   snapping);
}

Tween DOScale(GameObject* target, Vec3 end, float duration) {
    if (!target) return {};
    return MakeTween(
        target, [target] { return TweenValue::Of(target->localScale()); },
        [target](const TweenValue& v) { target->SetLocalScale(v.AsVec3()); }, TweenValue::Of(end),
        duration);
}

Tween DOScale(GameObject* target, float end, float duration) {
    return DOScale(target, Vec3{end, end, end}, duration);
}

Tween DOLocalRotate(GameObject* target, Vec3 end, float duration, RotateMode mode) {
    if (!target) return {};
    Tween t = MakeTween(
        target, [target] { return TweenValue::Of(target->localEulerAngles()); },
        [target](const TweenValue& v) { target->SetLocalEulerAngles(v.AsVec3()); },
        TweenValue::Of(end), duration);
    if (TweenCore* c = TweenAccess::Core(t)) {
        // Set after creation but before the first render, so Startup sees it and with Fast turns
        // each axis the short way.
        c->apply = Apply::Rotation;
        c->rotateMode = mode;
    }
    return t;
}

Tween DOShakePosition(GameObject* target, float duration, Vec3 strength, int vibrato,
                      float randomness, bool snapping, bool fadeOut) {
    if (!target) return {};
    // Borrows the getter and setter of a local move; the empty end value does not matter, as
    // ShakeAt works from the start position alone.
    Tween t = DOLocalMove(target, {}, duration, snapping);
    if (TweenCore* c = TweenAccess::Core(t)) {
        c->apply = Apply::Shake;
        c->ease = Ease::Linear;
        c->shakeStrength = strength;
        c->vibrato = std::max(1, vibrato);
        c->randomness = std::clamp(randomness, 0.f, 180.f);
        c->fadeOut = fadeOut;
    }
    return t;
}

Tween DOShakePosition(GameObject* target, float duration, float strength, int vibrato,
                      float randomness, bool snapping, bool fadeOut) {
    return DOShakePosition(target, duration, Vec3{strength, strength, 0}, vibrato, randomness,
                           snapping, fadeOut);
}

// Looks the manager up without TweenManager::Get, so a kill with none present returns 0 and does
// not add one.
int DOKill(const Object* target, bool complete) {
    App* app = App::TryIns();
    TweenManager* m = app ? app->GetSystem<TweenManager>() : nullptr;
    return m ? m->KillTarget(target, complete) : 0;
}

int DOKillUnder(const GameObject* root, bool complete) {
    App* app = App::TryIns();
    TweenManager* m = app ? app->GetSystem<TweenManager>() : nullptr;
    return m ? m->KillUnder(root, complete) : 0;
}

Engine::Sequence DOTween::Sequence() {
    return TweenAccess::HandleOf<Engine::Sequence>(TweenAccess::Allocate(true));
}

int DOTween::KillAll(bool complete) {
    App* app = App::TryIns();
    TweenManager* m = app ? app->GetSystem<TweenManager>() : nullptr;
    return m ? m->KillAll(complete) : 0;
}

// No target is attached, so unless one is set on the handle, DOKill cannot find this tween; it
// ends by itself, by its handle or by KillAll.
Tween DOVirtual::Float(float from, float to, float duration, std::function<void(float)> onValue) {
    return MakeTween(
        nullptr, [from] { return TweenValue::Of(from); },
        [onValue = std::move(onValue)](const TweenValue& v) {
            if (onValue) onValue(v.AsFloat());
        },
        TweenValue::Of(to), duration);
}

// An empty tween whose delay does the timing. While the clock is below `delay`, RenderAt returns
// early; the first update that reaches it finds a zero duration, completes at once and runs fn.
// Even a zero delay waits for an Update.
Tween DOVirtual::DelayedCall(float delay, std::function<void()> fn, bool realTime) {
    return MakeTween(nullptr, nullptr, nullptr, {}, 0)
        .SetEase(Ease::Linear)
        .SetDelay(delay)
        .SetUpdate(realTime)
        .OnComplete(std::move(fn));
}

}  // namespace Engine
