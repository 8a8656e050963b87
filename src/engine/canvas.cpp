/*
 * Gathers the graphics of the loaded scenes into one list in drawing order, and answers from that
 * list which graphic a pointer hits. Collect walks the scenes twice: the first pass finds the
 * canvases that sort on their own, with the alpha, raycast and clip state above them; once these
 * are sorted, Visit lists the graphics of each in tree order. Between collections, TakeMarks and
 * UpdateClips refresh the redraw flags and clip rectangles in place, so both are for times when
 * the drawing order has not changed.
 */
#include "engine/canvas.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/canvas_group.h"
#include "engine/graphic.h"
#include "engine/rect_mask.h"
#include "engine/rect_transform.h"

namespace Engine {

void Canvas::Awake() {
    RectTransform* rt = RectTransform::Of(gameObject());
    // A root canvas covers the reference screen.
    if (isRootCanvas()) rt->Stretch();
}

bool Canvas::isRootCanvas() const {
    for (GameObject* o = gameObject()->Parent(); o; o = o->Parent())
        if (o->GetComponent<Canvas>()) return false;
    return true;
}

// A nested canvas without an override defers to the nearest canvas above, which answers the same
// way, so the search climbs until it meets an override or the root.
Canvas* Canvas::SortingCanvas() {
    if (overrideSorting_ || isRootCanvas()) return this;
    for (GameObject* o = gameObject()->Parent(); o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>()) return c->SortingCanvas();
    return this;
}

namespace {
// What one object's components mean for drawing. canvasDisabled and raycasterOff are kept beside
// the pointers because a disabled canvas or raycaster has an effect of its own, while a disabled
// group or mask simply counts as absent.
struct Found {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    bool canvasDisabled = false;
    bool raycasterOff = false;
};

// The drawing components of an object, by the role they were made with (no casts: this runs
// for every object each time the drawing order is gathered).
Found Scan(GameObject* o) {
    Found f;
    for (auto& c : o->Components()) {
        Component* comp = c.get();
        // The role alone decides the static_cast, so a component must hand its base constructor
        // the role of its own type. If an object has several enabled components of one role, the
        // last one wins.
        switch (comp->drawRole()) {
            case DrawRole::Canvas:
                if (comp->enabled())
                    f.canvas = static_cast<Canvas*>(comp);
                else
                    f.canvasDisabled = true;
                break;
            case DrawRole::CanvasGroup:
                if (comp->enabled()) f.group = static_cast<CanvasGroup*>(comp);
                break;
            case DrawRole::RectMask:
                if (comp->enabled()) f.mask = static_cast<RectMask*>(comp);
                break;
            case DrawRole::Raycaster:
                if (!comp->enabled()) f.raycasterOff = true;
                break;
            default:
                break;
        }
    }
    return f;
}

// Rectangles that don't overlap give zero size instead of a negative one: x ranges 0 to 10 and 20
// to 30 give x0 = 20 and x1 = 10, so the width is max(0, -10) = 0.
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

}  // namespace

// What an object passes on to everything below it: its group's alpha and raycast blocking, and
// its mask's clip rectangle.
void DrawList::Inherit(GameObject* o, CanvasGroup* group, RectMask* mask, float& alpha,
                       bool& blocks, int& clip) {
    // Under an inherited alpha of 0.5, a group of 0.5 gives 0.25, or 0.5 when it ignores its
    // parents. Once a group turns blocking off, it stays off below until a group that ignores its
    // parents turns it on again.
    if (group) {
        alpha = group->ignoreParentGroups() ? group->alpha() : alpha * group->alpha();
        blocks = (group->ignoreParentGroups() || blocks) && group->blocksRaycasts();
    }
    if (mask) {
        Rect r = RectTransform::Of(o)->WorldRect();
        // Clips are handed down by index, which stays valid when the vector grows. A parent is
        // pushed before the clips inside it, and UpdateClips depends on that order.
        clips.push_back(clip < 0 ? r : Intersect(clips[size_t(clip)], r));
        clipMasks_.push_back({o, clip});
        clip = int(clips.size()) - 1;
    }
}

void DrawList::Collect() {
    items.clear();
    clips.clear();
    clipMasks_.clear();
    pending_.clear();
    cacheBegin = cacheEnd = -1;
    sequence_ = 0;
    App* app = App::TryIns();
    if (!app) return;

    // First the sorting canvases (roots and overrides) with the state above them. The
    // renderer's list takes the redraw marks of every object on the way (objects not shown
    // keep theirs: they are gathered, and their graphics drawn anew, once they are shown).
    auto find = [&](auto& self, GameObject* o, bool under, float alpha, bool blocks, int clip,
                    bool tree) -> void {
        if (!o->activeSelf() || o->IsDestroying()) return;
        // Marks are cleared as they are taken, so a list that isn't the renderer's must leave them
        // alone, or the renderer would miss the redraw.
        if (renderers) {
            const unsigned char marks = o->redraw_;
            o->redraw_ = 0;
            tree = tree || (marks & GameObject::kRedrawTree);
            if (tree || (marks & GameObject::kRedrawSelf)) MarkGraphics(o);
        }
        Found f = Scan(o);
        // A disabled canvas hides its whole subtree, canvases with their own sorting included,
        // unless the same object also has an enabled canvas.
        if (f.canvasDisabled && !f.canvas) return;
        if (f.canvas && (!under || f.canvas->overrideSorting())) {
            // The state recorded is the one above this object. Visit starts at the same object and
            // applies its group and mask itself, so recording after Inherit would count its alpha
            // twice.
            pending_.push_back({o, f.canvas, alpha, blocks, !f.raycasterOff, clip, sequence_++});
            under = true;
        }
        Inherit(o, f.group, f.mask, alpha, blocks, clip);
        for (auto& child : o->Children()) self(self, child.get(), under, alpha, blocks, clip, tree);
    };
    for (Scene* scene : {&app->Scenes().Active(), &app->Scenes().Persistent()})
        for (auto& root : scene->Roots()) find(find, root.get(), false, 1, true, -1, false);

    // Insertion sort: stable, few canvases, and no temporary buffer every frame.
    auto before = [](const Pending& a, const Pending& b) {
        if (a.canvas->sortingLayerID() != b.canvas->sortingLayerID())
            return a.canvas->sortingLayerID() < b.canvas->sortingLayerID();
        if (a.canvas->sortingOrder() != b.canvas->sortingOrder())
            return a.canvas->sortingOrder() < b.canvas->sortingOrder();
        return a.sequence < b.sequence;
    };
    // With sorting orders 0, 5, 0 in one layer, the last canvas moves past the 5 and stops at the
    // first 0, whose sequence is lower.
    for (size_t i = 1; i < pending_.size(); ++i)
        for (size_t j = i; j > 0 && before(pending_[j], pending_[j - 1]); --j)
            std::swap(pending_[j], pending_[j - 1]);
    // Moves on before the visits, because Visit reads stamp - 1 as the previous collection.
    ++stamp;
    for (const Pending& p : pending_)
        Visit(p.root, p.root, p.alpha, p.blocks, p.raycastable, p.clip);
}

void DrawList::Visit(GameObject* o, GameObject* canvasRoot, float alpha, bool blocks,
                     bool raycastable, int clip) {
    if (!o->activeSelf() || o->IsDestroying()) return;
    Found f = Scan(o);
    if (f.canvasDisabled && !f.canvas) return;
    if (o != canvasRoot && f.canvas && f.canvas->overrideSorting()) return;  // drawn on its own
    // Input switched off here stays off for what is below, nested canvases included. An overriding
    // canvas escapes this, since its own visit starts from its own raycaster.
    if (o != canvasRoot && f.canvas && f.raycasterOff) raycastable = false;
    Inherit(o, f.group, f.mask, alpha, blocks, clip);
    bool opensCache = false;
    for (auto& c : o->Components()) {
        const DrawRole role = c->drawRole();
        // Only the call that sets cacheBegin closes the range, after its children. A cache met at
        // item 4 with three graphics following in its subtree gives [4, 7).
        if (role == DrawRole::RenderCache && cacheBegin < 0) {
            opensCache = true;
            cacheBegin = int(items.size());
        }
        if (role != DrawRole::Graphic || !c->enabled() || c->IsDestroying()) continue;
        auto* g = static_cast<Graphic*>(c.get());
        // With stamp at 8, a graphic stamped 6 was missing from collection 7 and is redrawn; one
        // stamped 7 keeps its flag as it is.
        if (renderers) {
            // Not drawn last time: whatever it drew then may be out of date.
            if (g->drawStamp_ != stamp - 1) g->redraw_ = true;
            g->drawOrder_ = int(items.size());
            g->drawStamp_ = stamp;
        }
        items.push_back({g, alpha, blocks, raycastable, clip});
    }
    for (auto& child : o->Children())
        Visit(child.get(), canvasRoot, alpha, blocks, raycastable, clip);
    if (opensCache) cacheEnd = int(items.size());
}

void DrawList::MarkGraphics(GameObject* o) {
    for (auto& c : o->Components())
        if (c->drawRole() == DrawRole::Graphic) static_cast<Graphic*>(c.get())->redraw_ = true;
}

// Goes down only through marked children unless a tree mark above forces it, so a mark is found
// only if the objects between it and the root carry marks too.
void DrawList::TakeMarks(GameObject* o, bool tree) {
    const unsigned char marks = o->redraw_;
    o->redraw_ = 0;
    tree = tree || (marks & GameObject::kRedrawTree);
    if (tree || (marks & GameObject::kRedrawSelf)) MarkGraphics(o);
    for (auto& child : o->Children()) {
        GameObject* c = child.get();
        // What is not shown keeps its marks; showing it gathers the drawing order again.
        if (!c->activeSelf() || c->IsDestroying()) continue;
        if (tree || c->redraw_) TakeMarks(c, tree);
    }
}

bool DrawList::TakeMarks() {
    App* app = App::TryIns();
    if (!app) return false;
    bool any = false;
    for (Scene* scene : {&app->Scenes().Active(), &app->Scenes().Persistent()})
        for (auto& root : scene->Roots())
            if (root->redraw_ && root->activeSelf() && !root->IsDestroying()) {
                any = true;
                TakeMarks(root.get(), false);
            }
    return any;
}

// Runs front to back because a clip's parent has a lower index and must already hold its new
// rectangle. The indices stored in the items stay valid.
void DrawList::UpdateClips() {
    for (size_t i = 0; i < clipMasks_.size(); ++i) {
        const Clip& c = clipMasks_[i];
        Rect r = RectTransform::Of(const_cast<GameObject*>(c.mask))->WorldRect();
        clips[i] = c.parent < 0 ? r : Intersect(clips[size_t(c.parent)], r);
    }
}

Graphic* DrawList::Raycast(Vec2 world) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const DrawItem& item = *it;
        if (!item.raycastable || !item.blocksRaycasts) continue;
        Graphic* g = item.graphic;
        // An object may have been switched off since the list was gathered, so its state is asked
        // again here.
        if (!g->raycastTarget() || !g->isActiveAndEnabled()) continue;
        if (item.clip >= 0 && !clips[size_t(item.clip)].Contains(world)) continue;
        if (g->HitTest(world)) return g;
    }
    return nullptr;
}

}  // namespace Engine
