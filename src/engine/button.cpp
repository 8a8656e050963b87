/*
 * Passes left clicks on an active, interactable button to its onClick listeners.
 */
#include "engine/button.h"

namespace Engine {

void Button::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
    onClick_.Invoke();
}

}  // namespace Engine
