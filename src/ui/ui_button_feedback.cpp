/*
 * Animates a control's target between a rest value, captured once, and a goal picked by the
 * pointer event. The events go through EnsureStarted and AnimateTo, while the subclass hooks read,
 * write and aim the value, so one path serves scale, position and angles. rest_ is valid only
 * after EnsureStarted, so the handlers call it before they use rest_.
 */
#include "ui/ui_button_feedback.h"

namespace CoreUI {

void UIButtonTween::EnsureStarted() {
    if (mStarted) return;
    if (!tweenTarget) tweenTarget = gameObject();
    rest_ = Current(*tweenTarget);
    mStarted = true;
}

void UIButtonTween::AnimateTo(Engine::Vec3 goal) {
    EnsureStarted();
    Engine::GameObject* target = tweenTarget.Get();
    if (!target) return;
    tween_.Kill();
    tweened_ = true;
    tween_ = Engine::MakeTween(
                 target, [this, target] { return Engine::TweenValue::Of(Current(*target)); },
                 [this, target](const Engine::TweenValue& v) { Apply(*target, v.AsVec3()); },
                 Engine::TweenValue::Of(goal), duration)
                 .SetEase(Engine::Ease::OutCirc)
                 .SetUpdate(true);
}

void UIButtonTween::OnDisable() {
    // A control that has not animated is left alone, so a placement given by other code survives
    // the disable.
    if (!mStarted || !tweened_) return;
    tween_.Kill();
    if (tweenTarget) Apply(*tweenTarget, rest_);
}

void UIButtonTween::OnPointerEnter(const Engine::PointerEventData&) {
    EnsureStarted();
    AnimateTo(Goal(rest_, hover));
}

void UIButtonTween::OnPointerExit(const Engine::PointerEventData&) {
    EnsureStarted();
    AnimateTo(rest_);
}

void UIButtonTween::OnPointerDown(const Engine::PointerEventData&) {
    EnsureStarted();
    AnimateTo(Goal(rest_, pressed));
}

void UIButtonTween::OnPointerUp(const Engine::PointerEventData&) {
    EnsureStarted();
    AnimateTo(rest_);
}

}  // namespace CoreUI
