/*
 * Keeps hover and press flags from pointer events and turns them into a tint on the target
 * graphic. The state is not stored: state() derives it from the flags and IsInteractable, and
 * ApplyTint runs after each change and once per frame.
 */
#include "engine/selectable.h"

#include "engine/canvas_group.h"

namespace Engine {

void Selectable::Awake() {
    // A graphic set before Awake takes precedence.
    if (!target_) target_ = gameObject()->GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    ApplyTint();
}

void Selectable::OnDisable() {
    // Cleared so that enabling again doesn't start from a stale hover or press.
    hovered_ = pressed_ = false;
    ApplyTint();
}

void Selectable::LateUpdate() {
    // CanvasGroups above may have changed interactability.
    ApplyTint();
}

void Selectable::SetInteractable(bool v) {
    interactable_ = v;
    if (!v) pressed_ = false;
    ApplyTint();
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(gameObject());
}

void Selectable::SetTargetGraphic(Graphic* g) {
    // The old graphic gets its neutral tint back before it is let go.
    if (Graphic* old = target_.Get()) old->SetTint(Color::White());
    target_ = g;
    ApplyTint();
}

Selectable::State Selectable::state() const {
    // The order is the priority: disabled hides a press, a press hides a hover.
    if (!IsInteractable()) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

void Selectable::ApplyTint() {
    Graphic* g = target_.Get();
    if (!g) return;
    switch (state()) {
        case State::Normal:
            g->SetTint(colors_.normalColor);
            break;
        case State::Highlighted:
            g->SetTint(colors_.highlightedColor);
            break;
        case State::Pressed:
            g->SetTint(colors_.pressedColor);
            break;
        case State::Disabled:
            g->SetTint(colors_.disabledColor);
            break;
    }
}

void Selectable::OnPointerEnter(const PointerEventData&) {
    hovered_ = true;
    ApplyTint();
}

void Selectable::OnPointerExit(const PointerEventData&) {
    hovered_ = false;
    ApplyTint();
}

void Selectable::OnPointerDown(const PointerEventData&) {
    // Hover is tracked even while not interactable, but a press is not.
    if (IsInteractable()) pressed_ = true;
    ApplyTint();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
    ApplyTint();
}

}  // namespace Engine
