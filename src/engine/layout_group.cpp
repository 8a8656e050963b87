/*
 * Measures a container's children, optionally resizes the container to fit them, and then sets
 * each child's local position from the corner of the aligned block. The per-frame check compares
 * the children with a snapshot, and a difference runs a full layout, which rewrites that snapshot
 * at its end. Local y grows upward, so rows and columns advance down by subtracting from the top
 * edge.
 */
#include "engine/layout_group.h"

#include <algorithm>
#include <cmath>

#include "engine/rect_transform.h"

namespace Engine {

namespace {

// Horizontal share of an alignment: 0 left, 0.5 centre, 1 right; vertical: 0 top ... 1 bottom.
float AlignX(TextAnchor a) {
    // Relies on the enum counting row by row from the top left: value 5 gives column 2, so 1 here,
    // and row 1, so 0.5 in AlignY.
    return static_cast<float>(static_cast<int>(a) % 3) * 0.5f;
}
float AlignY(TextAnchor a) {
    return static_cast<float>(static_cast<int>(a) / 3) * 0.5f;
}

}  // namespace

bool LayoutGroup::Laid(const GameObject& child) {
    if (!child.activeSelf()) return false;
    const auto* e = child.GetComponent<LayoutElement>();
    // A disabled LayoutElement counts as none, so its child is laid out.
    return !e || !e->enabled() || !e->ignoreLayout;
}

// Changes to padding, spacing, alignment or the group's own rect are not noticed here; they need a
// call to Layout().
void LayoutGroup::LateUpdate() {
    // Compared in place with the last layout's children and sizes: nothing is built per frame.
    size_t n = 0;
    bool same = true;
    for (auto& child : gameObject()->Children()) {
        if (!Laid(*child)) continue;
        Vec2 s = RectTransform::Of(child.get())->sizeDelta();
        // The bounds test comes first because it guards both arrays, sizes_ holding two floats per
        // child. Stored pointers are only compared, never dereferenced.
        if (n >= seen_.size() || seen_[n] != child.get() || sizes_[2 * n] != s.x ||
            sizes_[2 * n + 1] != s.y) {
            same = false;
            break;
        }
        ++n;
    }
    // The count catches children lost from the end, where all the remaining ones still match.
    if (!same || n != seen_.size()) Layout();
}

void LayoutGroup::Layout() {
    RectTransform* self = RectTransform::Of(gameObject());
    std::vector<RectTransform*> kids;
    for (auto& child : gameObject()->Children())
        if (Laid(*child)) kids.push_back(RectTransform::Of(child.get()));

    // Child sizes and the content block.
    std::vector<Vec2> size(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) {
        if (kind == Kind::Grid) kids[i]->SetSizeDelta(cellSize);
        size[i] = kids[i]->sizeDelta();
    }
    Vec2 content{0, 0};
    int cols = 1;
    if (kind == Kind::Horizontal) {
        for (size_t i = 0; i < kids.size(); ++i) {
            content.x += size[i].x + (i ? spacing.x : 0);
            content.y = std::max(content.y, size[i].y);
        }
    } else if (kind == Kind::Vertical) {
        for (size_t i = 0; i < kids.size(); ++i) {
            content.y += size[i].y + (i ? spacing.y : 0);
            content.x = std::max(content.x, size[i].x);
        }
    } else {
        float inner = self->rect().width - padding.left - padding.right;
        // One spacing is added because the last column has none after it: width 320, cells of 100
        // and spacing 10 give 330 / 110 = 3. At least one column keeps the divisions below valid.
        cols = columns > 0 ? columns
                           : std::max(1, static_cast<int>(std::floor((inner + spacing.x) /
                                                                     (cellSize.x + spacing.x))));
        int n = static_cast<int>(kids.size());
        int usedCols = std::min(cols, std::max(n, 1));
        // Rounds up: 7 children in 3 columns take (7 + 2) / 3 = 3 rows.
        int rows = n ? (n + cols - 1) / cols : 0;
        content.x = usedCols * cellSize.x + (usedCols - 1) * spacing.x;
        content.y = rows ? rows * cellSize.y + (rows - 1) * spacing.y : 0;
    }

    // Must come before the rect is read below, so that alignment works with the new size.
    if (fitWidth || fitHeight) {
        Vec2 s = self->size();
        if (fitWidth) s.x = content.x + padding.left + padding.right;
        if (fitHeight) s.y = content.y + padding.top + padding.bottom;
        self->SetSize(s);
    }

    // The block's top-left corner in the object's own space (the pivot at 0, 0).
    Rect r = self->rect();
    float innerW = r.width - padding.left - padding.right;
    float innerH = r.height - padding.top - padding.bottom;
    // The spare width is shared out by alignment: 400 inside with 320 of content, centred, shifts
    // the block by 40. Oversized content makes the share negative, so a centred block overhangs
    // both sides equally.
    float left = r.x + padding.left + (innerW - content.x) * AlignX(childAlignment);
    float top = r.y + r.height - padding.top - (innerH - content.y) * AlignY(childAlignment);

    float cursor = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        RectTransform* k = kids[i];
        Vec2 s = size[i];
        Vec2 centre;
        if (kind == Kind::Horizontal) {
            // Across the row, each child takes the block's alignment inside the row's height.
            float y = top - (content.y - s.y) * AlignY(childAlignment) - s.y / 2;
            centre = {left + cursor + s.x / 2, y};
            cursor += s.x + spacing.x;
        } else if (kind == Kind::Vertical) {
            float x = left + (content.x - s.x) * AlignX(childAlignment) + s.x / 2;
            centre = {x, top - cursor - s.y / 2};
            cursor += s.y + spacing.y;
        } else {
            int c = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
            centre = {left + c * (cellSize.x + spacing.x) + s.x / 2,
                      top - row * (cellSize.y + spacing.y) - s.y / 2};
        }
        // Children are laid out by their centres, whatever their own anchors.
        Vec2 pivot = k->pivot();
        // Converts the centre to the pivot's position: with pivot x 0 and width 100 it lies 50
        // left of the centre.
        Vec3 lp{centre.x + (pivot.x - 0.5f) * s.x, centre.y + (pivot.y - 0.5f) * s.y, 0};
        k->gameObject()->SetLocalPosition(lp);
    }

    seen_.clear();
    sizes_.clear();
    for (RectTransform* k : kids) {
        seen_.push_back(k->gameObject());
        sizes_.push_back(k->sizeDelta().x);
        sizes_.push_back(k->sizeDelta().y);
    }
}

}  // namespace Engine
