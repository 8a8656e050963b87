/*
 * Keeps a value inside a range and mirrors it in the fill and handle anchors. Setters and pointer
 * input all end in Set, which clamps, rounds if asked, redraws and then notifies.
 */
#include "engine/slider.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Slider::SetRange(float min, float max) {
    min_ = min, max_ = max;
    // Fits the current value to the new range, notifying if that changes it.
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool v) {
    wholeNumbers_ = v;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero. A reversed one works: from 10 to 0, value 7.5 gives
    // 0.25.
    return max_ == min_ ? 0 : std::clamp((value_ - min_) / (max_ - min_), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(min_ + (max_ - min_) * t);
}

void Slider::SetValue(float v) {
    Set(v, true);
}

void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::Set(float v, bool notify) {
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    bool changed = v != value_;
    value_ = v;
    UpdateVisuals();
    // Sent last, so a handler reads the new value and visuals.
    if (changed && notify) onValueChanged_.Invoke(v);
}

void Slider::SetFillRect(RectTransform* r) {
    fill_ = r;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* r) {
    handle_ = r;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    if (RectTransform* f = fill_.Get()) {
        // Read first and written back, so the offset from the anchors survives their change.
        Vec2 pos = f->anchoredPosition();
        f->SetAnchors({0, f->anchorMin().y}, {t, f->anchorMax().y});
        f->SetAnchoredPosition(pos);
    }
    if (RectTransform* h = handle_.Get()) {
        Vec2 pos = h->anchoredPosition();
        h->SetAnchors({t, h->anchorMin().y}, {t, h->anchorMax().y});
        h->SetAnchoredPosition(pos);
    }
}

void Slider::SetFromPointer(Vec2 world) {
    RectTransform* rt = RectTransform::Of(gameObject());
    Rect r = rt->rect();
    if (r.width <= 0) return;
    Vec2 local = rt->WorldToLocal(world);
    // With the left edge at -100 and width 200, local x 50 gives 0.75; beyond the ends it sticks
    // to 0 or 1.
    SetNormalizedValue(std::clamp((local.x - r.x) / r.width, 0.f, 1.f));
}

void Slider::OnPointerDown(const PointerEventData& e) {
    // The base records the press for the tint.
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnBeginDrag(const PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

}  // namespace Engine
