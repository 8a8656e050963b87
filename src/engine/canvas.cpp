/*
 * Flattens the scene trees into one drawing list and answers pointer hits from it. Collect first
 * finds the canvases that sort on their own and notes the state inherited from above them; once
 * these are sorted, Visit walks each one's subtree and appends its graphics. Alpha, raycast
 * blocking and the clip index go down the recursion by value, so a change reaches the subtree but
 * not the siblings. Raycast reads the finished list from the back.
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

Canvas* Canvas::SortingCanvas() {
    if (overrideSorting_ || isRootCanvas()) return this;
    for (GameObject* o = gameObject()->Parent(); o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>()) return c->SortingCanvas();
    return this;
}

namespace {
// What one pass over an object's components finds. An enabled canvas wins over a disabled one on
// the same object: callers drop the subtree only if canvasDisabled is set and canvas is null.
struct Found {
    Canvas* canvas = nullptr;
    CanvasGroup* group = nullptr;
    RectMask* mask = nullptr;
    bool canvasDisabled = false;
    bool raycasterOff = false;
};

Found Scan(GameObject* o) {
    Found f;
    for (auto& c : o->Components()) {
        Component* comp = c.get();
        if (auto* cv = dynamic_cast<Canvas*>(comp)) {
            if (cv->enabled())
                f.canvas = cv;
            else
                f.canvasDisabled = true;
        } else if (auto* g = dynamic_cast<CanvasGroup*>(comp)) {
            if (g->enabled()) f.group = g;
        } else if (auto* m = dynamic_cast<RectMask*>(comp)) {
            if (m->enabled()) f.mask = m;
        } else if (auto* gr = dynamic_cast<GraphicRaycaster*>(comp)) {
            if (!gr->enabled()) f.raycasterOff = true;
        }
    }
    return f;
}

Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that do not meet get size 0, not a negative one: spans 0..10 and 20..30 make x0
    // 20, x1 10, width 0.
    return {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}
// What an object passes on to everything below it: its group's alpha and raycast blocking, and
// its mask's clip rectangle.
void Inherit(GameObject* o, const Found& f, std::vector<Rect>& clips, float& alpha, bool& blocks,
             int& clip) {
    if (f.group) {
        // Under an inherited alpha of 0.5, a group at 0.5 passes on 0.25, or 0.5 if it ignores its
        // parents.
        alpha = f.group->ignoreParentGroups() ? f.group->alpha() : alpha * f.group->alpha();
        blocks = (f.group->ignoreParentGroups() || blocks) && f.group->blocksRaycasts();
    }
    if (f.mask) {
        Rect r = RectTransform::Of(o)->WorldRect();
        // Clips are only appended during a collection, so indices already handed out stay valid.
        clips.push_back(clip < 0 ? r : Intersect(clips[size_t(clip)], r));
        clip = int(clips.size()) - 1;
    }
}

}  // namespace

void DrawList::Collect() {
    items.clear();
    clips.clear();
    pending_.clear();
    cacheBegin = cacheEnd = -1;
    sequence_ = 0;
    App* app = App::TryIns();
    if (!app) return;

    // First the sorting canvases (roots and overrides) with the state above them.
    auto find = [&](auto& self, GameObject* o, bool under, float alpha, bool blocks,
                    int clip) -> void {
        if (!o->activeSelf() || o->IsDestroying()) return;
        Found f = Scan(o);
        if (f.canvasDisabled && !f.canvas) return;
        // Graphics with no canvas at or above them are left out, since Visit starts only at the
        // canvases gathered here.
        if (f.canvas && (!under || f.canvas->overrideSorting())) {
            // The state is stored before this object's own group and mask are applied, because
            // Visit applies them at the root; stored afterwards, a group at 0.5 would count twice,
            // as 0.25.
            pending_.push_back({o, f.canvas, alpha, blocks, !f.raycasterOff, clip, sequence_++});
            under = true;
        }
        Inherit(o, f, clips, alpha, blocks, clip);
        for (auto& child : o->Children()) self(self, child.get(), under, alpha, blocks, clip);
    };
    for (Scene* scene : {&app->Scenes().Active(), &app->Scenes().Persistent()})
        for (auto& root : scene->Roots()) find(find, root.get(), false, 1, true, -1);

    // Insertion sort: stable, few canvases, and no temporary buffer every frame.
    auto before = [](const Pending& a, const Pending& b) {
        if (a.canvas->sortingLayerID() != b.canvas->sortingLayerID())
            return a.canvas->sortingLayerID() < b.canvas->sortingLayerID();
        if (a.canvas->sortingOrder() != b.canvas->sortingOrder())
            return a.canvas->sortingOrder() < b.canvas->sortingOrder();
        return a.sequence < b.sequence;
    };
    for (size_t i = 1; i < pending_.size(); ++i)
        for (size_t j = i; j > 0 && before(pending_[j], pending_[j - 1]); --j)
            std::swap(pending_[j], pending_[j - 1]);
    // A new stamp marks drawOrder_ values from earlier collections as out of date, including those
    // of graphics not reached this time.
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
    // The root's own setting came in from Collect; an inline canvas can turn input off for its
    // subtree, but not back on.
    if (o != canvasRoot && f.canvas && f.raycasterOff) raycastable = false;
    Inherit(o, f, clips, alpha, blocks, clip);
    bool opensCache = false;
    for (auto& c : o->Components()) {
        if (cacheBegin < 0 && dynamic_cast<RenderCache*>(c.get())) {
            opensCache = true;
            cacheBegin = int(items.size());
        }
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled()) continue;
        g->drawOrder_ = int(items.size());
        g->drawStamp_ = stamp;
        items.push_back({g, alpha, blocks, raycastable, clip});
    }
    for (auto& child : o->Children())
        Visit(child.get(), canvasRoot, alpha, blocks, raycastable, clip);
    // Only the object that opened the range closes it, after its children: with 4 items before and
    // 3 within, the range is [4, 7).
    if (opensCache) cacheEnd = int(items.size());
}

Graphic* DrawList::Raycast(Vec2 world) const {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const DrawItem& item = *it;
        if (!item.raycastable || !item.blocksRaycasts) continue;
        Graphic* g = item.graphic;
        if (!g->raycastTarget() || !g->isActiveAndEnabled()) continue;
        // A point outside the clip skips the graphic, so a masked-off part lets the pointer
        // through to what lies beneath.
        if (item.clip >= 0 && !clips[size_t(item.clip)].Contains(world)) continue;
        if (g->HitTest(world)) return g;
    }
    return nullptr;
}

}  // namespace Engine
