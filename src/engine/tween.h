#pragma once
// Tweens: a value moved from a start to an end over a duration.
//
//   clock -> time fraction t -> Evaluate(ease, t) -> apply to the target
//
//   DOLocalMove(obj, {0, 0, 0}, 0.3f).SetEase(Ease::Linear).OnComplete([] { ... });
//   DOScale(obj, 0.95f, 0.1f).SetEase(Ease::OutCirc);
//   DOFade(image, 0, 0.5f).SetLoops(15, LoopType::Yoyo);      // any type with color()/SetColor
//   DOShakePosition(obj, 1, 20, 20, 50, true, true);
//   DOTween::Sequence().Append(DOLocalMove(...)).Insert(0, DOScale(...))
//       .AppendInterval(1).AppendCallback(f).SetLoops(-1).SetUpdate(true);
//   DOTween::To([&] { return x; }, [&](float v) { x = v; }, 1.f, 0.5f);
//   DOVirtual::DelayedCall(0.2f, f);
//
// Sections: values and enums · handles (Tween, Sequence) · creating tweens · TweenManager.
//
// Rules worth knowing:
// - Tweens play at once, on game time (scaled by the time scale) unless SetUpdate(true).
// - The start value is read when the tween starts (after its delay), so a tween set up now and
//   started later begins wherever the target is then. From() reads it at once instead.
// - A tween dies with its target: once the target object is destroyed the tween is killed
//   (OnKill runs, OnComplete does not). Handles read inactive after a kill, never dangle.
// - Finished tweens are killed unless SetAutoKill(false); such a tween stays, stopped at its end,
//   and can Restart().
// - Starting a tween on a target leaves its other tweens running. To replace one (the button
//   feedback does this), keep its handle:
//       tween_.Kill();
//       tween_ = DOScale(target, goal, duration).SetEase(Ease::OutCirc);
//   and to put the target back at rest when the component is disabled:
//       tween_.Kill();
//       target->SetLocalScale(rest);
//   DOKill(target) kills every tween of a target.
// - A tween added to a sequence belongs to it: it plays on the sequence's clock and is killed
//   with it; its own Pause/Play/Kill are ignored. Set a tween up before adding it.
// - The steady state allocates nothing: tween storage is pooled and reused; callbacks are stored
//   when they are given.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/app.h"
#include "engine/ease.h"
#include "engine/math.h"
#include "engine/object.h"

namespace Engine {

// ---------------------------------------------------------------------------------------------
// Values and enums

enum class LoopType {
    Restart,      // every loop plays from the start
    Yoyo,         // odd loops play backwards
    Incremental,  // every loop continues from where the previous ended
};

enum class RotateMode {
    Fast,           // the shortest way round (never more than 180 degrees per axis)
    FastBeyond360,  // exactly from start to end, full turns included
};

// Up to four floats: a float, a Vec3 or a Color.
struct TweenValue {
    float v[4] = {0, 0, 0, 0};

    static constexpr TweenValue Of(float f) { return {{f, 0, 0, 0}}; }
    static constexpr TweenValue Of(Vec3 p) { return {{p.x, p.y, p.z, 0}}; }
    static constexpr TweenValue Of(Color c) { return {{c.r, c.g, c.b, c.a}}; }
    [[nodiscard]] constexpr float AsFloat() const { return v[0]; }
    [[nodiscard]] constexpr Vec3 AsVec3() const { return {v[0], v[1], v[2]}; }
    [[nodiscard]] constexpr Color AsColor() const { return {v[0], v[1], v[2], v[3]}; }
    template <class T>
    [[nodiscard]] constexpr T As() const {
        if constexpr (std::is_same_v<T, float>)
            return AsFloat();
        else if constexpr (std::is_same_v<T, Vec3>)
            return AsVec3();
        else
            return AsColor();
    }
};

using TweenGetter = std::function<TweenValue()>;
using TweenSetter = std::function<void(const TweenValue&)>;

class TweenManager;
struct TweenCore;

// ---------------------------------------------------------------------------------------------
// Handles

// What every tween and sequence can be asked; a handle of a killed tween reads inactive and
// ignores every call.
class TweenHandle {
public:
    TweenHandle() = default;

    [[nodiscard]] bool IsActive() const;
    // Active, not paused and not finished.
    [[nodiscard]] bool IsPlaying() const;
    [[nodiscard]] bool IsComplete() const;
    // One loop, without the delay; with includeLoops every loop (infinity for endless loops).
    [[nodiscard]] float Duration(bool includeLoops = false) const;
    // Time played since the delay ended, all loops included.
    [[nodiscard]] float Elapsed() const;
    [[nodiscard]] int CompletedLoops() const;

    void Pause();
    void Play();
    // Back to the start and playing again (the delay too, unless includeDelay is false).
    void Restart(bool includeDelay = true);
    // Back to the start values, paused.
    void Rewind();
    // To the end at once, with OnComplete; tweens that loop forever are left alone.
    void Complete();
    void Kill(bool complete = false);
    // To `seconds` after the delay, pausing the tween unless andPlay.
    void Goto(float seconds, bool andPlay = false);

    bool operator==(const TweenHandle& o) const {
        return manager_ == o.manager_ && slot_ == o.slot_ && generation_ == o.generation_;
    }

protected:
    friend class TweenManager;
    friend class Sequence;
    friend struct TweenAccess;
    [[nodiscard]] TweenCore* Core() const;
    // Settings change only tweens that are not inside a sequence.
    [[nodiscard]] TweenCore* OwnCore() const;

    void SetEaseImpl(Ease e);
    void SetDelayImpl(float s);
    void SetLoopsImpl(int count, LoopType type);
    void SetUpdateImpl(bool realTime);
    void SetAutoKillImpl(bool autoKill);
    void SetTargetImpl(Object* target);
    void SetCallback(int which, std::function<void()> fn);

    Ref<TweenManager> manager_;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// The settings, chained: each returns the handle again.
template <class Self>
class TweenSettings : public TweenHandle {
public:
    Self SetEase(Ease e) { return SetEaseImpl(e), self(); }
    Self SetDelay(float seconds) { return SetDelayImpl(seconds), self(); }
    // count -1 loops forever.
    Self SetLoops(int count, LoopType type = LoopType::Restart) {
        return SetLoopsImpl(count, type), self();
    }
    // true: real time, playing on while the time scale is 0.
    Self SetUpdate(bool realTime) { return SetUpdateImpl(realTime), self(); }
    Self SetAutoKill(bool autoKill) { return SetAutoKillImpl(autoKill), self(); }
    // Ties the tween's life to an object (creators do this for their target).
    Self SetTarget(Object* target) { return SetTargetImpl(target), self(); }
    Self OnStart(std::function<void()> fn) { return SetCallback(0, std::move(fn)), self(); }
    Self OnUpdate(std::function<void()> fn) { return SetCallback(1, std::move(fn)), self(); }
    Self OnComplete(std::function<void()> fn) { return SetCallback(2, std::move(fn)), self(); }
    Self OnKill(std::function<void()> fn) { return SetCallback(3, std::move(fn)), self(); }
    Self OnStepComplete(std::function<void()> fn) { return SetCallback(4, std::move(fn)), self(); }
    Self OnPause(std::function<void()> fn) { return SetCallback(5, std::move(fn)), self(); }

private:
    Self self() const { return static_cast<const Self&>(*this); }
};

class Tween : public TweenSettings<Tween> {
public:
    Tween() = default;
    // The end value is an offset from the start value.
    Tween SetRelative(bool relative = true);
    // Plays from the given end value to the current one; the target jumps there at once.
    Tween From();
};

// A timeline of tweens and callbacks. Append opens a new step after everything so far, Join adds
// a tween that runs beside the last one, Insert puts one at any time. The sequence's clock drives
// every part, so time left over when a step ends flows into the next one in the same frame.
class Sequence : public TweenSettings<Sequence> {
public:
    Sequence() = default;
    Sequence Append(const TweenHandle& tween);
    Sequence Join(const TweenHandle& tween);
    Sequence Insert(float atSeconds, const TweenHandle& tween);
    Sequence Prepend(const TweenHandle& tween);
    Sequence AppendInterval(float seconds);
    Sequence PrependInterval(float seconds);
    Sequence AppendCallback(std::function<void()> fn);
    Sequence InsertCallback(float atSeconds, std::function<void()> fn);

private:
    friend class TweenManager;
};

// ---------------------------------------------------------------------------------------------
// Creating tweens

// Local position (the object's own frame), world position, parts of it.
Tween DOLocalMove(GameObject* target, Vec3 end, float duration, bool snapping = false);
Tween DOLocalMoveX(GameObject* target, float end, float duration, bool snapping = false);
Tween DOLocalMoveY(GameObject* target, float end, float duration, bool snapping = false);
Tween DOMove(GameObject* target, Vec3 end, float duration, bool snapping = false);
Tween DOScale(GameObject* target, Vec3 end, float duration);
Tween DOScale(GameObject* target, float end, float duration);
// Euler angles in degrees (z turns in the screen plane).
Tween DOLocalRotate(GameObject* target, Vec3 end, float duration,
                    RotateMode mode = RotateMode::Fast);
// Shakes the local position around where it stands when the shake starts and ends exactly there.
// vibrato: shakes per second; randomness: how far each shake's direction may stray (degrees)
// from straight back; snapping: whole units; fadeOut: the strength shrinks to 0 by the end.
// A float strength shakes x and y.
Tween DOShakePosition(GameObject* target, float duration, Vec3 strength, int vibrato = 10,
                      float randomness = 90, bool snapping = false, bool fadeOut = true);
Tween DOShakePosition(GameObject* target, float duration, float strength = 1, int vibrato = 10,
                      float randomness = 90, bool snapping = false, bool fadeOut = true);

// Kills every tween of the target (finishing them first when complete); returns how many.
int DOKill(const Object* target, bool complete = false);
// The same for every tween aimed at `root`, anything below it or a component of those; a
// sequence holding such a tween goes whole. A recycled list cell is put to rest this way.
int DOKillUnder(const GameObject* root, bool complete = false);

// Any getter/setter pair of float, Vec3 or Color; target (optional) ties the tween's life.
Tween MakeTween(Object* target, TweenGetter getter, TweenSetter setter, TweenValue end,
                float duration);

template <class T>
concept HasColor = requires(T& t, Color c) {
    { t.color() } -> std::convertible_to<Color>;
    t.SetColor(c);
};
template <class T>
concept HasAlpha = requires(T& t, float a) {
    { t.alpha() } -> std::convertible_to<float>;
    t.SetAlpha(a);
};

namespace detail {
template <class T>
Object* AsObject(T* target) {
    if constexpr (std::is_base_of_v<Object, T>)
        return target;
    else
        return nullptr;
}
}  // namespace detail

// Colour of anything with color() / SetColor(Color).
template <HasColor T>
Tween DOColor(T* target, Color end, float duration) {
    return MakeTween(
        detail::AsObject(target), [target] { return TweenValue::Of(Color(target->color())); },
        [target](const TweenValue& v) { target->SetColor(v.AsColor()); }, TweenValue::Of(end),
        duration);
}

// Alpha of a colour (color()/SetColor) or of an alpha group (alpha()/SetAlpha).
template <class T>
requires HasColor<T> || HasAlpha<T> Tween DOFade(T* target, float end, float duration) {
    if constexpr (HasAlpha<T>) {
        return MakeTween(
            detail::AsObject(target), [target] { return TweenValue::Of(float(target->alpha())); },
            [target](const TweenValue& v) { target->SetAlpha(v.AsFloat()); }, TweenValue::Of(end),
            duration);
    } else {
        return MakeTween(
            detail::AsObject(target), [target] { return TweenValue::Of(Color(target->color()).a); },
            [target](const TweenValue& v) {
                Color c = target->color();
                c.a = v.AsFloat();
                target->SetColor(c);
            },
            TweenValue::Of(end), duration);
    }
}

struct DOTween {
    // A generic tween of a float, Vec3 or Color through a getter and a setter.
    template <class Getter, class Setter, class T>
    static Tween To(Getter getter, Setter setter, T end, float duration) {
        static_assert(
            std::is_same_v<T, float> || std::is_same_v<T, Vec3> || std::is_same_v<T, Color>,
            "tweens animate float, Vec3 or Color");
        return MakeTween(
            nullptr, [getter = std::move(getter)] { return TweenValue::Of(T(getter())); },
            [setter = std::move(setter)](const TweenValue& v) { setter(v.template As<T>()); },
            TweenValue::Of(end), duration);
    }
    static Engine::Sequence Sequence();
    static int Kill(const Object* target, bool complete = false) {
        return DOKill(target, complete);
    }
    static int KillAll(bool complete = false);
};

struct DOVirtual {
    // Calls onValue with a float eased from `from` to `to`.
    static Tween Float(float from, float to, float duration, std::function<void(float)> onValue);
    // Calls fn once after `delay` seconds (game time unless realTime).
    static Tween DelayedCall(float delay, std::function<void()> fn, bool realTime = false);
};

// ---------------------------------------------------------------------------------------------
// TweenManager

// The system that advances every tween once a frame (after the routines); the app adds it, or
// the first tween does.
class TweenManager final : public AppSystem, public Object {
public:
    TweenManager();
    ~TweenManager() override;

    // The app's manager, added on first use.
    [[nodiscard]] static TweenManager& Get();

    void Update() override;

    int KillTarget(const Object* target, bool complete);
    int KillUnder(const GameObject* root, bool complete);
    int KillAll(bool complete);
    // Active top-level tweens and sequences.
    [[nodiscard]] int ActiveCount() const;
    // A playing tween (or one waiting out its delay) wants every frame; paused or finished
    // ones kept for replay do not.
    [[nodiscard]] bool Busy() const override;
    // Tween records allocated so far (used and free).
    [[nodiscard]] size_t PoolSize() const { return slots_.size(); }

private:
    friend class TweenHandle;
    friend class Tween;
    friend class Sequence;
    friend struct TweenAccess;

    TweenCore& Allocate(bool sequence);
    template <class H>
    H HandleOf(const TweenCore& core);
    [[nodiscard]] TweenCore* Resolve(uint32_t slot, uint32_t generation) const;
    TweenCore* At(uint32_t slot) const { return slots_[slot].get(); }

    // The engine of it all: renders a tween at `time` seconds of its own clock (delay included).
    void RenderAt(TweenCore& c, double time);
    void RenderTweener(TweenCore& c, int loop, double pos, bool done);
    void RenderSequence(TweenCore& c, int loop, double pos, bool done);
    void Startup(TweenCore& c);
    [[nodiscard]] static double FullDuration(const TweenCore& c);
    [[nodiscard]] bool Alive(const TweenCore& c, uint32_t generation) const;

    void RewindSequence(TweenCore& c);
    void AfterRender(TweenCore& c, uint32_t generation);
    void Kill(TweenCore& c, bool complete);
    void Complete(TweenCore& c);
    [[nodiscard]] bool AimsUnder(const TweenCore& c, const GameObject* root) const;
    void Sweep();
    void Free(TweenCore& c);

    std::vector<std::unique_ptr<TweenCore>> slots_;
    std::vector<uint32_t> free_;
    std::vector<uint32_t> active_;  // top-level tweens, oldest first
    std::vector<uint32_t> doomed_;  // killed, freed by the next sweep
    int updating_ = 0;
};

}  // namespace Engine
