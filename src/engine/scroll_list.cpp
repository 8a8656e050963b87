#include "engine/scroll_list.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/tween.h"

namespace Engine {
namespace {

void StopRoutinesUnder(GameObject* object) {
    for (auto& c : object->Components()) c->StopAllCoroutines();
    for (auto& child : object->Children()) StopRoutinesUnder(child.get());
}

}  // namespace

void ScrollList::Start() {
    Layout(true);
}

void ScrollList::SetCellFactory(CreateCell create, BindCell bind) {
    create_ = std::move(create);
    bind_ = std::move(bind);
}

// Distance from the start of one row to the start of the next along the scroll axis; in a
// horizontal list a "row" is a vertical strip.
float ScrollList::Step() const {
    return (vertical() ? cellSize_.y : cellSize_.x) + spacing_;
}

float ScrollList::ViewExtent() const {
    Vec2 s = RectTransform::Of(gameObject())->size();
    return vertical() ? s.y : s.x;
}

void ScrollList::EnsureContent() {
    if (content()) return;
    GameObject* go = gameObject()->AddChild("Content");
    SetContent(RectTransform::Of(go));
}

void ScrollList::SetCount(int count) {
    count_ = std::max(0, count);
    EnsureContent();
    RectTransform* c = content();
    // Rounds up so that a part-filled last row counts: 10 items in 3 columns give 12 / 3 = 4 rows.
    int rows = (count_ + columns_ - 1) / columns_;
    // The last row has no gap after it: 4 rows with a step of 50 and a spacing of 10 take 190.
    // With no rows the term would be -10, hence the floor at 0.
    float length = padBefore_ + padAfter_ + std::max(0.f, rows * Step() - spacing_);
    // The content hangs from the top (vertical) or the left (horizontal) of the view.
    if (vertical()) {
        c->SetAnchors({0, 1}, {1, 1});
        c->SetPivot({0.5f, 1});
        c->SetSizeDelta({0, length});
    } else {
        c->SetAnchors({0, 0}, {0, 1});
        c->SetPivot({0, 0.5f});
        c->SetSizeDelta({length, 0});
    }
    // Keep the scroll offset, within the new ends.
    Vec3 p = c->gameObject()->localPosition();
    Vec2 over = Overshoot(p.XY());
    c->gameObject()->SetLocalPosition({p.x - over.x, p.y - over.y, p.z});
    if (vertical())
        c->SetAnchoredPosition({0, c->anchoredPosition().y});
    else
        c->SetAnchoredPosition({c->anchoredPosition().x, 0});
    // Rebinds everything, since the same index may stand for other data after a count change.
    Layout(true);
}

void ScrollList::JumpTo(int index) {
    EnsureContent();
    RectTransform* c = content();
    index = std::clamp(index, 0, std::max(0, count_ - 1));
    // Integer division picks the row: index 7 in 3 columns is row 2, so the offset is padBefore_
    // plus two steps.
    float offset = padBefore_ + float(index / columns_) * Step();
    float length = vertical() ? c->size().y : c->size().x;
    // Near the end the target row can't reach the view's start, so the offset stops where the
    // content's end meets the view's end. Content shorter than the view leaves 0 as the only
    // offset.
    offset = std::clamp(offset, 0.f, std::max(0.f, length - ViewExtent()));
    StopMovement();
    // Offset 0 is the content's start against the view's start.
    Rect view = RectTransform::Of(gameObject())->rect();
    Rect cr = c->rect();
    // Moving forward through the list raises the content in y but shifts it left in x, hence the
    // opposite signs of offset below. Layout inverts the same formulas to get the scrolled
    // distance back.
    Vec3 p = c->gameObject()->localPosition();
    if (vertical())
        p.y = view.y + view.height - (cr.y + cr.height) + offset;
    else
        p.x = view.x - cr.x - offset;
    c->gameObject()->SetLocalPosition(p);
    Layout(false);
}

void ScrollList::RefreshCells() {
    Layout(true);
}

GameObject* ScrollList::CellFor(int index) const {
    for (auto& cell : cells_)
        if (cell.index == index && cell.object) return cell.object.Get();
    return nullptr;
}

void ScrollList::OnContentMoved() {
    Layout(false);
}

// Cells hang from the content's top-left corner, so positions grow to the right and go negative
// downwards. A cell size of 0 or less across the scroll axis means an equal share of the view: 320
// wide with 3 columns and gaps of 10 gives (320 - 20) / 3 = 100.
void ScrollList::Place(GameObject* cell, int index) {
    RectTransform* rt = RectTransform::Of(cell);
    Vec2 view = RectTransform::Of(gameObject())->size();
    int row = index / columns_, col = index % columns_;
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    if (vertical()) {
        float w =
            cellSize_.x > 0 ? cellSize_.x : (view.x - spacingAcross_ * (columns_ - 1)) / columns_;
        rt->SetSizeDelta({w, cellSize_.y});
        rt->SetAnchoredPosition({col * (w + spacingAcross_), -(padBefore_ + row * Step())});
    } else {
        float h =
            cellSize_.y > 0 ? cellSize_.y : (view.y - spacingAcross_ * (columns_ - 1)) / columns_;
        rt->SetSizeDelta({cellSize_.x, h});
        rt->SetAnchoredPosition({padBefore_ + row * Step(), -col * (h + spacingAcross_)});
    }
}

// What ran for the last index must not play on under the next one: a shake would move the cell
// about its old place, a routine would write the old entry's state into it.
void ScrollList::PutToRest(GameObject* cell) {
    DOKillUnder(cell, true);
    StopRoutinesUnder(cell);
}

void ScrollList::Layout(bool rebindAll) {
    // A bind, or a tween that a reuse finished, may ask for a layout of this list again: it runs
    // after this pass instead of inside it, where it would hand out cells this pass is placing.
    if (laying_) {
        again_ = true;
        againAll_ = againAll_ || rebindAll;
        return;
    }
    struct Pass {
        bool& on;
        ~Pass() { on = false; }
    } pass{laying_ = true};
    LayoutPass(rebindAll);
    for (int n = 0; again_; ++n) {
        if (n == 4) {  // each pass asks for another: a bind that refreshes its own list
            Log::Error("[ScrollList] {}: the cells' bind keeps laying the list out again",
                       gameObject()->name());
            again_ = againAll_ = false;
            break;
        }
        bool all = againAll_;
        again_ = againAll_ = false;
        LayoutPass(all);
    }
}

void ScrollList::LayoutPass(bool rebindAll) {
    RectTransform* c = content();
    if (!c || !create_) return;
    float step = Step();
    if (step <= 0) return;
    // How far the content has scrolled past its start.
    Rect view = RectTransform::Of(gameObject())->rect();
    Rect cr = c->rect();
    Vec2 pos = c->gameObject()->localPosition().XY();
    float scrolled =
        vertical() ? (pos.y + cr.y + cr.height) - (view.y + view.height) : view.x - (pos.x + cr.x);
    int rows = (count_ + columns_ - 1) / columns_;
    int firstRow =
        std::clamp(int(std::floor((scrolled - padBefore_) / step)), 0, std::max(0, rows - 1));
    int rowsInView = int(std::ceil(ViewExtent() / step)) + 1;  // in view, plus one
    int first = firstRow * columns_;
    int want = std::min(count_ - first, rowsInView * columns_);
    want = std::max(want, 0);
    first_ = first;

    // Cells already showing an index in range stay; the others are reused for the gaps.
    std::vector<char> shown(size_t(std::max(want, 0)), 0);
    std::erase_if(cells_, [](const Cell& cell) { return !cell.object; });
    for (auto& cell : cells_) {
        int k = cell.index - first;
        if (cell.index >= 0 && k >= 0 && k < want && !shown[size_t(k)])
            shown[size_t(k)] = 1;
        else
            cell.index = -1;
    }
    size_t spare = 0;
    for (int k = 0; k < want; ++k) {
        if (shown[size_t(k)]) continue;
        while (spare < cells_.size() && cells_[spare].index >= 0) ++spare;
        if (spare == cells_.size()) {
            GameObject* made = create_(c->gameObject());
            if (!made) return;
            cells_.push_back({made, -1});
        }
        cells_[spare].index = first + k;
        PutToRest(cells_[spare].object.Get());
        Place(cells_[spare].object.Get(), first + k);
        cells_[spare].object->SetActive(true);
        if (bind_) bind_(cells_[spare].object.Get(), first + k);
    }
    for (auto& cell : cells_) {
        GameObject* o = cell.object.Get();
        if (cell.index < 0) {
            o->SetActive(false);
        } else if (rebindAll && (cell.index - first) >= 0) {
            Place(o, cell.index);
            if (bind_ && shown[size_t(cell.index - first)]) bind_(o, cell.index);
        }
    }
}

}  // namespace Engine
