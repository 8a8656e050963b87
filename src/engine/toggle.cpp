/*
 * Keeps a group's toggles in step with one another. State changes run through Toggle::Set, which
 * updates the flag and the graphic, has the group switch the other toggles off, then calls the
 * listeners. The group holds Ref entries that can become empty, so each is tested before its
 * toggle is touched.
 */
#include "engine/toggle.h"

#include <algorithm>

namespace Engine {

Toggle* ToggleGroup::ActiveToggle() const {
    for (auto& t : toggles_)
        if (t && t->isOn()) return t.Get();
    return nullptr;
}

bool ToggleGroup::AnyOtherOn(const Toggle* t) const {
    return std::any_of(toggles_.begin(), toggles_.end(),
                       [t](auto& r) { return r && r.Get() != t && r->isOn(); });
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff_;
    // A group that must keep one on would refuse the last switch-off in Toggle::Set, so the rule
    // is lifted for the loop.
    allowSwitchOff_ = true;
    // Listeners run inside SetIsOn and may register or unregister toggles, so the loop walks a
    // copy.
    auto copy = toggles_;
    for (auto& t : copy)
        if (t) t->SetIsOn(false);
    allowSwitchOff_ = keep;
}

void ToggleGroup::Register(Toggle* t) {
    if (std::none_of(toggles_.begin(), toggles_.end(), [&](auto& r) { return r.Get() == t; }))
        toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(toggles_, [&](auto& r) { return !r || r.Get() == t; });
}

void ToggleGroup::NotifyOn(Toggle* on) {
    auto copy = toggles_;
    for (auto& t : copy)
        if (t && t.Get() != on) t->SetIsOn(false);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group_.Get()) g->Unregister(this);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.Get()) old->Unregister(this);
    group_ = g;
    if (g) {
        g->Register(this);
        if (isOn_) g->NotifyOn(this);
    }
}

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g;
    if (g) g->SetEnabled(isOn_);
}

void Toggle::SetIsOn(bool v) {
    Set(v, true);
}

void Toggle::SetIsOnWithoutNotify(bool v) {
    Set(v, false);
}

void Toggle::Set(bool v, bool notify) {
    if (v == isOn_) return;
    ToggleGroup* g = group_.Get();
    // The last toggle of a group that may not be empty stays on (one turned on a moment ago,
    // switching this one off, counts).
    if (!v && g && !g->allowSwitchOff() && !g->AnyOtherOn(this)) return;
    // Set before NotifyOn: the others may switch off only because AnyOtherOn already sees this one
    // on.
    isOn_ = v;
    if (Graphic* gr = graphic_.Get()) gr->SetEnabled(v);
    if (v && g) g->NotifyOn(this);
    if (notify) onValueChanged_.Invoke(v);
}

void Toggle::OnPointerClick(const PointerEventData& e) {
    if (e.button != PointerButton::Left || !isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

}  // namespace Engine
