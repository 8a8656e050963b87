/*
 * Computes a rectangle's size and place from its parent's rect, two anchors, a pivot and a size
 * delta. Nothing derived is cached: a call to rect() climbs the ancestors through size() and
 * ParentRect() each time. The object's localPosition is the stored position, and the anchored
 * position is the gap between it and AnchorReference(). A change to a rect would therefore shift
 * its descendants' anchored positions, so Modify() records them first and puts them back
 * afterwards.
 */
#include "engine/rect_transform.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/renderer.h"

namespace Engine {

// Null gives null. A RectTransform already being destroyed is not found by GetComponent, so the
// object then gets a new one.
RectTransform* RectTransform::Of(GameObject* object) {
    if (!object) return nullptr;
    if (auto* rt = object->GetComponent<RectTransform>()) return rt;
    return object->AddComponent<RectTransform>();
}

// `change` must not destroy objects or components below this one, since raw pointers to them are
// held across it. This object's own anchored position is not restored.
template <class F>
void RectTransform::Modify(F&& change) {
    GameObject* self = gameObject();
    if (self) self->MarkRedraw(GameObject::kRedrawTree);  // its rect and all laid out in it
    if (!self || self->ChildCount() == 0) {
        change();
        return;
    }
    // Parents come before their children, so each restore sees its parent's final rect.
    std::vector<std::pair<RectTransform*, Vec2>> below;
    auto collect = [&](auto& rec, GameObject* o) -> void {
        for (auto& child : o->Children()) {
            auto* rt = child->GetComponent<RectTransform>();
            // A child without a RectTransform ends the branch: rects under it are laid out in the
            // layout frame, not in this rect.
            if (!rt) continue;
            below.emplace_back(rt, rt->anchoredPosition());
            rec(rec, child.get());
        }
    };
    collect(collect, self);
    change();
    for (auto& [rt, anchored] : below) rt->SetAnchoredPosition(anchored);
}

void RectTransform::SetAnchorMin(Vec2 v) {
    if (v == anchorMin_) return;
    Modify([&] { anchorMin_ = v; });
}
void RectTransform::SetAnchorMax(Vec2 v) {
    if (v == anchorMax_) return;
    Modify([&] { anchorMax_ = v; });
}
// localPosition stays put, so the anchored position moves instead: in a parent rect spanning 0 to
// 1000, going from anchors at 0 to anchors at 0.5 turns an anchored x of 100 into -400.
void RectTransform::SetAnchors(Vec2 min, Vec2 max) {
    if (min == anchorMin_ && max == anchorMax_) return;
    Modify([&] { anchorMin_ = min, anchorMax_ = max; });
}
void RectTransform::SetPivot(Vec2 v) {
    if (v == pivot_) return;
    Modify([&] { pivot_ = v; });
}
void RectTransform::SetSizeDelta(Vec2 v) {
    if (v == sizeDelta_) return;
    Modify([&] { sizeDelta_ = v; });
}

Rect RectTransform::ParentRect() const {
    GameObject* parent = gameObject() ? gameObject()->Parent() : nullptr;
    if (parent)
        if (auto* prt = parent->GetComponent<RectTransform>()) return prt->rect();
    // Without a RectTransform above, the layout frame stands in, with its origin at a corner
    // rather than at a pivot.
    Vec2 frame = Renderer::LayoutFrame();
    return {0, 0, frame.x, frame.y};
}

// Unlike Modify, this walks on through objects that have no RectTransform, so rects that hang on
// the layout frame are kept too.
void RectTransform::KeepAnchored(const std::vector<GameObject*>& roots,
                                 const std::function<void()>& change) {
    // Parents come before their children, so each restore sees its parent's final rect.
    std::vector<std::pair<RectTransform*, Vec2>> saved;
    auto collect = [&](auto& rec, GameObject* o) -> void {
        if (auto* rt = o->GetComponent<RectTransform>())
            saved.emplace_back(rt, rt->anchoredPosition());
        for (auto& child : o->Children()) rec(rec, child.get());
    };
    for (GameObject* root : roots)
        if (root) collect(collect, root);
    change();
    for (auto& [rt, anchored] : saved) rt->SetAnchoredPosition(anchored);
}

// With a parent 1000 wide, anchors at 0.25 and 0.75 and a size delta of -20, the width is 1000 *
// 0.5 - 20 = 480.
Vec2 RectTransform::size() const {
    Rect p = ParentRect();
    return {p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

Rect RectTransform::rect() const {
    Vec2 s = size();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

// The point in the parent's space from which the anchored position is measured: the pivot's
// fraction of the way between the anchors.
Vec2 RectTransform::AnchorReference() const {
    Rect p = ParentRect();
    float ax = anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x;
    float ay = anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y;
    return {p.x + p.width * ax, p.y + p.height * ay};
}

Vec2 RectTransform::anchoredPosition() const {
    return gameObject()->localPosition().XY() - AnchorReference();
}

void RectTransform::SetAnchoredPosition(Vec2 v) {
    Vec2 p = AnchorReference() + v;
    gameObject()->SetLocalPosition({p.x, p.y, gameObject()->localPosition().z});
}

Vec2 RectTransform::offsetMin() const {
    Vec2 a = anchoredPosition();
    return {a.x - sizeDelta_.x * pivot_.x, a.y - sizeDelta_.y * pivot_.y};
}

Vec2 RectTransform::offsetMax() const {
    Vec2 a = anchoredPosition();
    return {a.x + sizeDelta_.x * (1 - pivot_.x), a.y + sizeDelta_.y * (1 - pivot_.y)};
}

// Moves the lower left corner and leaves offsetMax as it was. With pivot 0.5, size delta 100 and
// anchored 0, going from -50 to -30 gives size delta 80 and anchored 10, so offsetMax is still 50.
void RectTransform::SetOffsetMin(Vec2 v) {
    Vec2 offset = v - offsetMin();
    SetSizeDelta(sizeDelta_ - offset);
    Vec2 a = anchoredPosition();
    SetAnchoredPosition({a.x + offset.x * (1 - pivot_.x), a.y + offset.y * (1 - pivot_.y)});
}

void RectTransform::SetOffsetMax(Vec2 v) {
    Vec2 offset = v - offsetMax();
    SetSizeDelta(sizeDelta_ + offset);
    Vec2 a = anchoredPosition();
    SetAnchoredPosition({a.x + offset.x * pivot_.x, a.y + offset.y * pivot_.y});
}

// Solves size() for the size delta; an axis other than 0 means height.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float value) {
    Rect p = ParentRect();
    Vec2 d = sizeDelta_;
    if (axis == 0)
        d.x = value - p.width * (anchorMax_.x - anchorMin_.x);
    else
        d.y = value - p.height * (anchorMax_.y - anchorMin_.y);
    SetSizeDelta(d);
}

void RectTransform::SetSize(Vec2 s) {
    SetSizeWithCurrentAnchors(0, s.x);
    SetSizeWithCurrentAnchors(1, s.y);
}

void RectTransform::Stretch() {
    Modify([&] {
        anchorMin_ = {0, 0};
        anchorMax_ = {1, 1};
        sizeDelta_ = {0, 0};
        // Must follow the new anchors, because AnchorReference() reads them.
        SetAnchoredPosition({0, 0});
    });
}

void RectTransform::WorldCorners(Vec2 out[4]) const {
    Rect r = rect();
    Affine m = gameObject()->LocalToWorld();
    out[0] = m.Apply({r.x, r.y});
    out[1] = m.Apply({r.x + r.width, r.y});
    out[2] = m.Apply({r.x + r.width, r.y + r.height});
    out[3] = m.Apply({r.x, r.y + r.height});
}

// Bounds of all four corners, since rotation or a negative scale can make any of them the extreme.
Rect RectTransform::WorldRect() const {
    Vec2 c[4];
    WorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 RectTransform::WorldToLocal(Vec2 world) const {
    return gameObject()->LocalToWorld().Inverse().Apply(world);
}

// Tests in local space, so a rotated rect is hit by its true shape and not by its wider world
// bounds.
bool RectTransform::ContainsWorldPoint(Vec2 world) const {
    Affine m = gameObject()->LocalToWorld();
    if (m.a * m.d - m.b * m.c == 0) return false;  // scaled to nothing
    return rect().Contains(m.Inverse().Apply(world));
}

}  // namespace Engine
