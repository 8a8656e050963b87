#pragma once
// A horizontal slider: value in [minValue, maxValue]; the fill rect's right anchor and the
// handle's anchors follow the normalised value; a press or drag on it sets the value.
#include "engine/button.h"
#include "engine/rect_transform.h"

namespace Engine {

class Slider final : public Selectable, public IDragHandler, public IBeginDragHandler {
public:
    [[nodiscard]] float value() const { return value_; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    [[nodiscard]] float minValue() const { return min_; }
    [[nodiscard]] float maxValue() const { return max_; }
    void SetRange(float min, float max);
    [[nodiscard]] bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool v);
    [[nodiscard]] float normalizedValue() const;
    void SetNormalizedValue(float t);
    void SetFillRect(RectTransform* r);
    void SetHandleRect(RectTransform* r);
    UIEvent<float>& onValueChanged() { return onValueChanged_; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void SetFromPointer(Vec2 world);
    float value_ = 0, min_ = 0, max_ = 1;
    bool wholeNumbers_ = false;
    Ref<RectTransform> fill_, handle_;
    UIEvent<float> onValueChanged_;
};

}  // namespace Engine
