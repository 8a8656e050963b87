#pragma once
// Pointer feedback of controls: scale, offset or turn the control while the pointer is over it
// or pressing it, and return to rest when it leaves or lifts. Each remembers the target's resting
// state the first time it runs and always returns there.
//
// The animations run on real time (a dialog that stops the game clock still answers presses);
// each is a circular ease-out over `duration`, and a new one replaces the running one. A control
// disabled in the middle of a press is put back at rest at once.
#include "engine/math.h"
#include "engine/object.h"
#include "engine/pointer_events.h"
#include "engine/tween.h"

namespace CoreUI {

class UIButtonTween : public Engine::Component,
                      public Engine::IPointerEnterHandler,
                      public Engine::IPointerExitHandler,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IPointerClickHandler {
public:
    Engine::Ref<Engine::GameObject> tweenTarget;  // own object when empty
    Engine::Vec3 hover;
    Engine::Vec3 pressed;
    float duration = 0.2f;
    bool mStarted = false;

    void Start() override { EnsureStarted(); }
    void OnDisable() override;

    void OnPointerEnter(const Engine::PointerEventData&) override;
    void OnPointerExit(const Engine::PointerEventData&) override;
    void OnPointerDown(const Engine::PointerEventData&) override;
    void OnPointerUp(const Engine::PointerEventData&) override;
    void OnPointerClick(const Engine::PointerEventData&) override {}

protected:
    UIButtonTween(Engine::Vec3 hoverValue, Engine::Vec3 pressedValue, float seconds)
        : hover(hoverValue), pressed(pressedValue), duration(seconds) {}

    void EnsureStarted();
    void AnimateTo(Engine::Vec3 goal);

    // What each kind reads, sets and aims at.
    [[nodiscard]] virtual Engine::Vec3 Current(Engine::GameObject& t) const = 0;
    virtual void Apply(Engine::GameObject& t, Engine::Vec3 v) const = 0;
    [[nodiscard]] virtual Engine::Vec3 Goal(Engine::Vec3 rest, Engine::Vec3 state) const = 0;

    Engine::Vec3 rest_;

private:
    Engine::Tween tween_;
    bool tweened_ = false;
};

}  // namespace CoreUI

class UIButtonScale : public CoreUI::UIButtonTween {
public:
    UIButtonScale() : UIButtonTween({1, 1, 1}, {0.95f, 0.95f, 0.95f}, 0.1f) {}
    [[nodiscard]] Engine::Vec3 mScale() const { return rest_; }

protected:
    Engine::Vec3 Current(Engine::GameObject& t) const override { return t.localScale(); }
    void Apply(Engine::GameObject& t, Engine::Vec3 v) const override { t.SetLocalScale(v); }
    // An absolute scale.
    Engine::Vec3 Goal(Engine::Vec3, Engine::Vec3 state) const override { return state; }
};

class UIButtonOffset : public CoreUI::UIButtonTween {
public:
    UIButtonOffset() : UIButtonTween({0, 0, 0}, {2, -2, 0}, 0.2f) {}
    [[nodiscard]] Engine::Vec3 mPos() const { return rest_; }

protected:
    Engine::Vec3 Current(Engine::GameObject& t) const override { return t.localPosition(); }
    void Apply(Engine::GameObject& t, Engine::Vec3 v) const override { t.SetLocalPosition(v); }
    Engine::Vec3 Goal(Engine::Vec3 rest, Engine::Vec3 state) const override { return rest + state; }
};

// Euler angles in degrees; screens turn about z, where composing rotations adds the angles.
class UIButtonRotation : public CoreUI::UIButtonTween {
public:
    UIButtonRotation() : UIButtonTween({0, 0, 0}, {0, 0, 0}, 0.2f) {}
    [[nodiscard]] Engine::Vec3 mRot() const { return rest_; }

protected:
    Engine::Vec3 Current(Engine::GameObject& t) const override { return t.localEulerAngles(); }
    void Apply(Engine::GameObject& t, Engine::Vec3 v) const override { t.SetLocalEulerAngles(v); }
    Engine::Vec3 Goal(Engine::Vec3 rest, Engine::Vec3 state) const override { return rest + state; }
};

// On click: makes `target` active (state true) or inactive (state false).
class UIButtonActivate : public Engine::Component, public Engine::IPointerClickHandler {
public:
    Engine::Ref<Engine::GameObject> target;
    bool state = true;
    void OnPointerClick(const Engine::PointerEventData&) override {
        if (target) target->SetActive(state);
    }
};
