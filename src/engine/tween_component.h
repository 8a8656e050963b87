#pragma once
// Tween definitions kept on an object and replayed when its screen shows:
//
//   auto* t = panel->AddComponent<TweenScale>();
//   t->from = {0.8f, 0.8f, 1};  t->to = Vec3::One();  t->duration = 0.3f;  t->ease = Ease::OutBack;
//   ReplayTweens(panel);   // every tween component on the object: back to `from`, then forward
//
// The component plays through the tween manager; disabling it pauses the tween, enabling it again
// goes on where it stood.
#include <functional>

#include "engine/object.h"
#include "engine/tween.h"

namespace Engine {

class TweenComponent : public Component {
public:
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::Linear;
    int loops = 1;  // -1: forever
    LoopType loopType = LoopType::Restart;
    bool ignoreTimeScale = false;
    std::function<void()> onFinished;

    // Back to the start: the target shows `from` and nothing plays.
    void ResetToBeginning();
    // Plays from where it stands to `to` (the whole way after ResetToBeginning).
    void PlayForward();
    // 0 at `from`, 1 at `to` (before easing).
    [[nodiscard]] float factor() const { return factor_; }
    [[nodiscard]] bool isPlaying() const { return tween_.IsPlaying(); }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { tween_.Kill(); }

protected:
    // Shows the eased progress: 0 = from, 1 = to (Back and Elastic go beyond).
    virtual void Sample(float eased) = 0;

private:
    void SetFactor(float f);
    Tween tween_;
    float factor_ = 0;
};

class TweenPosition : public TweenComponent {
public:
    Vec3 from, to;

protected:
    void Sample(float e) override { gameObject()->SetLocalPosition(Lerp(from, to, e)); }
};

class TweenScale : public TweenComponent {
public:
    Vec3 from = Vec3::One(), to = Vec3::One();

protected:
    void Sample(float e) override { gameObject()->SetLocalScale(Lerp(from, to, e)); }
};

// Euler angles in degrees, as given (no shortest-way wrapping).
class TweenRotation : public TweenComponent {
public:
    Vec3 from, to;

protected:
    void Sample(float e) override { gameObject()->SetLocalEulerAngles(Lerp(from, to, e)); }
};

// The alpha of the object's T: an alpha group (alpha()/SetAlpha) or a colour (color()/SetColor).
template <class T>
requires HasColor<T> || HasAlpha<T>
class TweenAlphaOf : public TweenComponent {
public:
    float from = 0, to = 1;

protected:
    void Sample(float e) override {
        T* target = gameObject()->template GetComponent<T>();
        if (!target) return;
        float a = Engine::Lerp(from, to, e);
        if constexpr (HasAlpha<T>) {
            target->SetAlpha(a);
        } else {
            Color c = target->color();
            c.a = a;
            target->SetColor(c);
        }
    }
};

template <HasColor T>
class TweenColorOf : public TweenComponent {
public:
    Color from = Color::White(), to = Color::White();

protected:
    void Sample(float e) override {
        if (T* target = gameObject()->template GetComponent<T>())
            target->SetColor(Engine::Lerp(from, to, e));
    }
};

// Resets every tween component on the object (and below it, when asked) and plays it forward.
void ReplayTweens(GameObject* object, bool includeChildren = false);

}  // namespace Engine
