/*
 * Moves a content rect inside its viewport by drag, wheel, inertia and spring-back. Drag and wheel
 * handlers compute a wanted local position, Overshoot tells how far that lies past the ends, and
 * SetContentPosition applies it and sends the notifications. With no drag active, LateUpdate
 * springs an overshooting axis back and lets the other glide. During a drag it only samples
 * velocity, which then drives the glide after release.
 */
#include "engine/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/time.h"

namespace Engine {
namespace {

// Grows ever more slowly and stays below viewSize: 100 past the end of a 400 view gives (1 - 1 /
// 1.1375) * 400, about 48.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::abs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.f : 1.f);
}

// One step of a critically damped spring. The caller keeps velocity between frames; exp
// approximates e^-x, and the floor on smoothTime avoids a division by zero.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2 / smoothTime, x = omega * dt;
    float exp = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * exp;
    float out = target + (change + temp) * exp;
    // True when the step reached or passed the target from either side; landing on it prevents
    // oscillation.
    if ((target - current > 0) == (out > target)) {
        out = target;
        velocity = 0;
    }
    return out;
}

// Overshoot of a content span [c0, c1] against a view span [v0, v1] along one axis; content
// shorter than the view sits at the `startHigh` end (the top for vertical lists).
float AxisOvershoot(float c0, float c1, float v0, float v1, bool startHigh) {
    // Short content has a single resting place, so any shift from it is overshoot. Subtracting the
    // result from the position brings content back: a top at 350 under a view top of 400 gives
    // -50, moving it up 50.
    if (c1 - c0 <= v1 - v0) return startHigh ? c1 - v1 : c0 - v0;
    if (c1 < v1) return c1 - v1;
    if (c0 > v0) return c0 - v0;
    return 0;
}

}  // namespace

Vec2 ScrollRect::ViewSize() const {
    return RectTransform::Of(gameObject())->size();
}

Vec2 ScrollRect::Overshoot(Vec2 pos) const {
    RectTransform* content = content_.Get();
    if (!content) return {};
    Rect view = RectTransform::Of(gameObject())->rect();
    Rect c = content->rect();
    c.x += pos.x, c.y += pos.y;
    Vec2 o;
    if (horizontal_) o.x = AxisOvershoot(c.x, c.x + c.width, view.x, view.x + view.width, false);
    if (vertical_) o.y = AxisOvershoot(c.y, c.y + c.height, view.y, view.y + view.height, true);
    return o;
}

void ScrollRect::SetContentPosition(Vec2 p) {
    RectTransform* content = content_.Get();
    if (!content) return;
    Vec3 old = content->gameObject()->localPosition();
    if (!horizontal_) p.x = old.x;
    if (!vertical_) p.y = old.y;
    // Without a real move neither the hook nor the event fires, so LateUpdate can call this every
    // frame.
    if (p.x == old.x && p.y == old.y) return;
    content->gameObject()->SetLocalPosition({p.x, p.y, old.z});
    // The hook runs before the event, so listeners find a derived class already laid out for the
    // new position.
    OnContentMoved();
    onValueChanged_.Invoke(normalizedPosition());
}

void ScrollRect::LateUpdate() {
    RectTransform* content = content_.Get();
    if (!content) return;
    float dt = Time::unscaledDeltaTime();
    // The velocity sample below divides by dt.
    if (dt <= 0) return;
    Vec2 pos = content->gameObject()->localPosition().XY();
    if (!dragging_) {
        Vec2 over = Overshoot(pos);
        float* p[2] = {&pos.x, &pos.y};
        float* v[2] = {&velocity_.x, &velocity_.y};
        float* o[2] = {&over.x, &over.y};
        for (int axis = 0; axis < 2; ++axis) {
            if (*o[axis] != 0) {
                *p[axis] = SmoothDamp(*p[axis], *p[axis] - *o[axis], *v[axis], elasticity_, dt);
                if (std::abs(*p[axis] - (*p[axis] - *o[axis])) < 0.5f) *v[axis] = 0;
            } else if (inertia_) {
                *v[axis] *= std::pow(decelerationRate_, dt);
                // Decay by rate^dt doesn't depend on the frame rate: at 0.135, a speed of 1000
                // drops to 135 after one second. Under 1 unit per second the glide ends.
                if (std::abs(*v[axis]) < 1) *v[axis] = 0;
                *p[axis] += *v[axis] * dt;
            } else {
                *v[axis] = 0;
            }
        }
        // A locked axis reports no overshoot, so its velocity has to be dropped here.
        if (!horizontal_) velocity_.x = 0;
        if (!vertical_) velocity_.y = 0;
        SetContentPosition(pos);
    } else if (inertia_) {
        Vec2 fresh = (pos - prevPosition_) * (1 / dt);
        // At 60 fps a sixth of the new sample is blended in, so one jerky frame doesn't decide the
        // release speed.
        float k = std::min(1.f, dt * 10);
        velocity_ = velocity_ + (fresh - velocity_) * k;
    }
    prevPosition_ = content->gameObject()->localPosition().XY();
}

void ScrollRect::OnPointerDown(const PointerEventData&) {
    // Stops a glide under the finger; an overshoot still springs back until a drag begins.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(const PointerEventData& e) {
    RectTransform* content = content_.Get();
    if (!content || !isActiveAndEnabled()) return;
    dragging_ = true;
    velocity_ = {};
    // From the press: the content keeps to the finger, threshold included.
    dragStartPointer_ = RectTransform::Of(gameObject())->WorldToLocal(e.pressPosition);
    dragStartContent_ = content->gameObject()->localPosition().XY();
    prevPosition_ = dragStartContent_;
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* content = content_.Get();
    if (!dragging_ || !content) return;
    Vec2 local = RectTransform::Of(gameObject())->WorldToLocal(e.position);
    // Measured from the drag's start, not the last event, so the damping below doesn't accumulate.
    Vec2 pos = dragStartContent_ + (local - dragStartPointer_);
    // Past the ends the content follows the finger less and less.
    Vec2 over = Overshoot(pos);
    Vec2 view = ViewSize();
    // pos - over is the end itself; only the damped part is added beyond it.
    if (over.x != 0) pos.x = pos.x - over.x + RubberDelta(over.x, view.x);
    if (over.y != 0) pos.y = pos.y - over.y + RubberDelta(over.y, view.y);
    SetContentPosition(pos);
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    // velocity_ is kept for LateUpdate to glide on.
    dragging_ = false;
}

void ScrollRect::OnScroll(const PointerEventData& e) {
    RectTransform* content = content_.Get();
    if (!content) return;
    Vec2 d = e.scrollDelta;
    if (!vertical_ && horizontal_ && d.x == 0) d.x = -d.y;  // a plain wheel scrolls sideways lists
    Vec2 pos = content->gameObject()->localPosition().XY();
    pos.x += d.x * scrollSensitivity_;
    pos.y -= d.y * scrollSensitivity_;
    velocity_ = {};
    // Taking off the whole overshoot stops the wheel exactly at the ends, without elastic travel.
    SetContentPosition(pos - Overshoot(pos));
}

Vec2 ScrollRect::normalizedPosition() const {
    RectTransform* content = content_.Get();
    if (!content) return {};
    Rect view = RectTransform::Of(gameObject())->rect();
    Rect c = content->rect();
    Vec2 pos = content->gameObject()->localPosition().XY();
    Vec2 out;
    float spanX = c.width - view.width, spanY = c.height - view.height;
    out.x = spanX > 0 ? (view.x - (c.x + pos.x)) / spanX : 0;
    // With 1000 high content in a 400 view, a bottom edge 150 below the view's gives 150 / 600 =
    // 0.25. Not clamped, so an overshoot reads outside 0..1.
    out.y = spanY > 0 ? (view.y - (c.y + pos.y)) / spanY : 1;  // 1 at the top
    return out;
}

void ScrollRect::SetNormalizedPosition(Vec2 t) {
    RectTransform* content = content_.Get();
    if (!content) return;
    Rect view = RectTransform::Of(gameObject())->rect();
    Rect c = content->rect();
    Vec2 pos = content->gameObject()->localPosition().XY();
    float spanX = c.width - view.width, spanY = c.height - view.height;
    // Solves normalizedPosition for pos. An axis that is locked or has no room to scroll stays
    // put.
    if (horizontal_ && spanX > 0) pos.x = view.x - t.x * spanX - c.x;
    if (vertical_ && spanY > 0) pos.y = view.y - t.y * spanY - c.y;
    velocity_ = {};
    SetContentPosition(pos);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
    SetNormalizedPosition({horizontalNormalizedPosition(), v});
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
    SetNormalizedPosition({v, verticalNormalizedPosition()});
}

}  // namespace Engine
