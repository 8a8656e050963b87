#pragma once
// Rectangle layout of a UI object, relative to its parent's rectangle.
//
// The object's localPosition stays authoritative: it is where the pivot sits in the parent's
// space. Anchors name a point (or a stretch) of the parent's rect; anchoredPosition is the
// pivot's offset from that anchor point, and the size is the anchored span plus sizeDelta.
// When a rect changes (size, anchors, pivot), the RectTransforms below keep their anchored
// positions: their localPositions are moved to follow, as a layout pass would.
// An object whose parent has no RectTransform lays out against the layout frame (0, 0, w, h):
// the 1080 x 1920 reference stretched to the screen's shape (see renderer.h).
#include <functional>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace Engine {

class RectTransform final : public Component {
public:
    RectTransform() : Component(DrawRole::RectTransform) {}

    // The object's RectTransform, added when missing.
    static RectTransform* Of(GameObject* object);

    [[nodiscard]] Vec2 anchorMin() const { return anchorMin_; }
    [[nodiscard]] Vec2 anchorMax() const { return anchorMax_; }
    [[nodiscard]] Vec2 pivot() const { return pivot_; }
    [[nodiscard]] Vec2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    void SetAnchors(Vec2 min, Vec2 max);
    void SetPivot(Vec2 v);
    void SetSizeDelta(Vec2 v);

    [[nodiscard]] Vec2 anchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);
    // Edges relative to the anchors: offsetMin = lower-left, offsetMax = upper-right.
    [[nodiscard]] Vec2 offsetMin() const;
    [[nodiscard]] Vec2 offsetMax() const;
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);

    // The rectangle in this object's own space (the pivot at 0, 0).
    [[nodiscard]] Rect rect() const;
    [[nodiscard]] Vec2 size() const;
    // Sets sizeDelta so that the size along x (axis 0) or y (1) becomes `size`.
    void SetSizeWithCurrentAnchors(int axis, float size);
    void SetSize(Vec2 size);
    // Anchors at the parent's corners, no offsets: covers the parent.
    void Stretch();
    // The parent's rectangle in the parent's space.
    [[nodiscard]] Rect ParentRect() const;
    // Runs `change` (which resizes what the roots lay out against) and puts every
    // RectTransform at and below `roots` back at its anchored position, as a layout pass would.
    static void KeepAnchored(const std::vector<GameObject*>& roots,
                             const std::function<void()>& change);

    // --- world (reference pixels) --------------------------------------------------------
    // Corners lower-left, lower-right, upper-right, upper-left.
    void WorldCorners(Vec2 out[4]) const;
    // Axis-aligned bounds of the world corners.
    [[nodiscard]] Rect WorldRect() const;
    [[nodiscard]] Vec2 WorldToLocal(Vec2 world) const;
    [[nodiscard]] bool ContainsWorldPoint(Vec2 world) const;

private:
    [[nodiscard]] Vec2 AnchorReference() const;
    // Applies a change to this rect, keeping the anchored positions of the rects below.
    template <class F>
    void Modify(F&& change);

    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 pivot_{0.5f, 0.5f};
    Vec2 sizeDelta_{100, 100};
};

}  // namespace Engine
