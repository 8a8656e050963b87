/*
 * Moves a progress value from 0 to 1 with a linear tween and passes its eased form to Sample. Each
 * step goes through SetFactor, so factor_ marks where the next PlayForward starts unless
 * ResetToBeginning zeroes it.
 */
#include "engine/tween_component.h"

#include <vector>

namespace Engine {

void TweenComponent::SetFactor(float f) {
    factor_ = f;
    if (gameObject()) Sample(Evaluate(ease, f));
}

void TweenComponent::ResetToBeginning() {
    // Killed first, or a running tween could overwrite the 0.
    tween_.Kill();
    SetFactor(0);
}

void TweenComponent::PlayForward() {
    tween_.Kill();
    // Keeps the speed on a resumed run: duration 2 at factor 0.25 leaves 1.5.
    float remaining = duration * (1 - factor_);
    // The factor runs linearly; SetFactor eases it, so a run resumed halfway stays on the curve.
    tween_ =
        DOTween::To([this] { return factor_; }, [this](float f) { SetFactor(f); }, 1.f, remaining)
            .SetEase(Ease::Linear)
            .SetDelay(delay)
            .SetLoops(loops, loopType)
            .SetUpdate(ignoreTimeScale)
            .SetTarget(this)
            .OnComplete([this] {
                if (onFinished) onFinished();
            });
    // Started while disabled, it waits for OnEnable.
    if (!isActiveAndEnabled()) tween_.Pause();
}

void TweenComponent::OnEnable() {
    if (tween_.IsActive() && !tween_.IsComplete()) tween_.Play();
}

void TweenComponent::OnDisable() {
    tween_.Pause();
}

void ReplayTweens(GameObject* object, bool includeChildren) {
    if (!object) return;
    std::vector<TweenComponent*> tweens;
    if (includeChildren)
        object->GetComponentsInChildren(tweens, true);
    else
        object->GetComponents(tweens);
    for (TweenComponent* t : tweens) {
        t->ResetToBeginning();
        t->PlayForward();
    }
}

}  // namespace Engine
