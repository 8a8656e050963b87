#pragma once
// Lays out the active children of its object in a row, a column or a grid: padding inside the
// rect, spacing between children, the children's block aligned within the rect, and optionally
// the rect itself sized to its content. Children keep their own sizes (a grid gives every child
// the cell size). The layout runs when the group is enabled, when Layout() is called, and again
// in LateUpdate whenever the set of active children or a child's size has changed. A child with
// a LayoutElement that ignores the layout keeps its own place (a panel's background, a badge
// pinned to a corner).
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/text.h"

namespace Engine {

class LayoutElement final : public Component {
public:
    bool ignoreLayout = true;
};

class LayoutGroup final : public Component {
public:
    enum class Kind { Horizontal, Vertical, Grid };
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };

    Kind kind = Kind::Horizontal;
    Padding padding;
    Vec2 spacing{0, 0};  // x between columns, y between rows (a row or column uses its own axis)
    TextAnchor childAlignment = TextAnchor::MiddleCenter;
    Vec2 cellSize{100, 100};  // grid only
    int columns = 0;          // grid: children per row; 0 fits as many as the width allows
    bool fitWidth = false;    // size the rect to the content's width
    bool fitHeight = false;   // and height

    void OnEnable() override { Layout(); }
    void LateUpdate() override;
    // Places the children now.
    void Layout();

private:
    // Active and not ignoring the layout.
    [[nodiscard]] static bool Laid(const GameObject& child);
    std::vector<const void*> seen_;  // children and their sizes at the last layout
    std::vector<float> sizes_;
};

}  // namespace Engine
