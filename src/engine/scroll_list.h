#pragma once
// A recycling list on a scroll view: only the cells in view (plus one row) exist; cells leaving
// the view are reused for the ones coming in. The game makes cells with `createCell` (a child
// object of the content, sized by the list) and fills them with `bindCell(cell, index)`.
#include <functional>
#include <vector>

#include "engine/scroll_rect.h"

namespace Engine {

class ScrollList final : public ScrollRect {
public:
    using CreateCell = std::function<GameObject*(GameObject* content)>;
    // Reuse: a cell's tweens finish, routines stop, before it shows another index; bind sets all.
    using BindCell = std::function<void(GameObject* cell, int index)>;

    void Start() override;

    void SetCellFactory(CreateCell create, BindCell bind);
    // Cell width and height; 0 across the scroll axis: as wide (tall) as the view.
    void SetCellSize(Vec2 size) { cellSize_ = size; }
    // Gap between cells along the scroll axis, and between the cells of one row.
    void SetSpacing(float s, float across = 0) { spacing_ = s, spacingAcross_ = across; }
    // Cells per row (per column for horizontal lists): a grid.
    void SetConstraintCount(int n) { columns_ = n < 1 ? 1 : n; }
    // Padding before the first and after the last cell.
    void SetPadding(float before, float after) { padBefore_ = before, padAfter_ = after; }
    // Number of cells; lays the list out again and rebinds every cell in view.
    void SetCount(int count);
    [[nodiscard]] int count() const { return count_; }
    // Scrolls so that cell `index` starts at the top (left) edge, as far as the ends allow.
    void JumpTo(int index);
    // Rebinds every cell in view.
    void RefreshCells();
    // The live cell objects (in view plus the spare), and the index each shows (-1: spare).
    [[nodiscard]] int liveCellCount() const { return static_cast<int>(cells_.size()); }
    [[nodiscard]] GameObject* CellFor(int index) const;
    [[nodiscard]] int firstVisible() const { return first_; }

protected:
    void OnContentMoved() override;

private:
    [[nodiscard]] float Step() const;
    [[nodiscard]] float ViewExtent() const;
    void EnsureContent();
    void Layout(bool rebindAll);
    void LayoutPass(bool rebindAll);
    void Place(GameObject* cell, int index);
    static void PutToRest(GameObject* cell);
    struct Cell {
        Ref<GameObject> object;
        int index = -1;
    };
    CreateCell create_;
    BindCell bind_;
    Vec2 cellSize_{100, 100};
    float spacing_ = 0, spacingAcross_ = 0, padBefore_ = 0, padAfter_ = 0;
    int columns_ = 1;
    int count_ = 0;
    int first_ = 0;
    bool laying_ = false, again_ = false, againAll_ = false;
    std::vector<Cell> cells_;
};

}  // namespace Engine
