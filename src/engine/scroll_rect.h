#pragma once
// A scroll view: the content rect (a child of this viewport object) moves under drags and the
// mouse wheel, keeps moving with inertia after a release, and springs back elastically when
// pulled past its ends. Add a RectMask on the viewport to clip the content.
#include "engine/button.h"
#include "engine/pointer_events.h"
#include "engine/rect_transform.h"

namespace Engine {

class ScrollRect : public Component,
                   public IPointerDownHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    void LateUpdate() override;

    [[nodiscard]] RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* c) { content_ = c; }
    [[nodiscard]] bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool v) { horizontal_ = v; }
    [[nodiscard]] bool vertical() const { return vertical_; }
    void SetVertical(bool v) { vertical_ = v; }
    [[nodiscard]] bool inertia() const { return inertia_; }
    void SetInertia(bool v) { inertia_ = v; }
    // Velocity kept per second of inertia (0..1).
    [[nodiscard]] float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float v) { decelerationRate_ = v; }
    [[nodiscard]] float elasticity() const { return elasticity_; }
    void SetElasticity(float v) { elasticity_ = v; }
    // Reference pixels per wheel click.
    [[nodiscard]] float scrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float v) { scrollSensitivity_ = v; }
    [[nodiscard]] Vec2 velocity() const { return velocity_; }
    void StopMovement() { velocity_ = {}; }
    [[nodiscard]] bool dragging() const { return dragging_; }

    // 0 at the left/bottom end, 1 at the right/top end.
    [[nodiscard]] Vec2 normalizedPosition() const;
    void SetNormalizedPosition(Vec2 v);
    [[nodiscard]] float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    [[nodiscard]] float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);
    UIEvent<Vec2>& onValueChanged() { return onValueChanged_; }

    void OnPointerDown(const PointerEventData& e) override;
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;
    void OnScroll(const PointerEventData& e) override;

protected:
    // How far the content lies outside its allowed range (0 when inside), per axis.
    [[nodiscard]] Vec2 Overshoot(Vec2 contentPos) const;
    void SetContentPosition(Vec2 p);
    // Called after the content moved (recycling lists lay out their cells here).
    virtual void OnContentMoved() {}

private:
    [[nodiscard]] Vec2 ViewSize() const;
    Ref<RectTransform> content_;
    bool horizontal_ = false;
    bool vertical_ = true;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float elasticity_ = 0.1f;
    float scrollSensitivity_ = 60;
    Vec2 velocity_{};
    bool dragging_ = false;
    Vec2 dragStartPointer_{}, dragStartContent_{};
    Vec2 prevPosition_{};
    Vec2 lastPosition_{};
    UIEvent<Vec2> onValueChanged_;
};

}  // namespace Engine
