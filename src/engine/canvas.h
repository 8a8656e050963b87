#pragma once
// Canvases and the drawing order.
//
// A canvas on an object with no canvas above it is a root canvas: it covers the reference
// screen. A nested canvas draws inline with its parent canvas unless it overrides sorting;
// then it is ordered by itself. Everything is drawn canvas by canvas (sorting layer, then
// sorting order, then tree order for equal values), and within a canvas in tree order.
// Pointer input hits the last-drawn target first.
#include <vector>

#include "engine/app.h"
#include "engine/math.h"
#include "engine/object.h"

namespace Engine {

class CanvasGroup;
class Graphic;
class RectMask;
class Renderer;

class Canvas final : public Component {
public:
    Canvas() : Component(DrawRole::Canvas) {}
    void Awake() override;

    [[nodiscard]] int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int v) { Sort(sortingOrder_, v); }
    [[nodiscard]] int sortingLayerID() const { return sortingLayer_; }
    void SetSortingLayerID(int v) { Sort(sortingLayer_, v); }
    [[nodiscard]] bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) {
        if (v == overrideSorting_) return;
        overrideSorting_ = v;
        App::DrawOrderChanged();
    }
    // True when no canvas is above this one.
    [[nodiscard]] bool isRootCanvas() const;
    // The canvas that sorts this one: itself when root or overriding, else the one above.
    [[nodiscard]] Canvas* SortingCanvas();

private:
    static void Sort(int& field, int v) {
        if (field == v) return;
        field = v;
        App::DrawOrderChanged();
    }
    int sortingOrder_ = 0;
    int sortingLayer_ = 0;
    bool overrideSorting_ = false;
};

// Marks a subtree whose picture mostly stands still while things around it move (the board's
// tiles under a flying tile, a dialog popping in, the tray). While its drawing and everything
// under it stay the same, the renderer copies it from a kept picture instead of drawing each
// of its graphics again. The first one in drawing order counts; nested ones are drawn plainly.
class RenderCache final : public Component {
public:
    RenderCache() : Component(DrawRole::RenderCache) {}
};

// Marks a canvas as taking pointer input; a canvas without one takes input too, a disabled
// one turns input off for the canvas.
class GraphicRaycaster final : public Component {
public:
    GraphicRaycaster() : Component(DrawRole::Raycaster) {}
};

// One entry of the drawing order: a graphic with the state inherited from its ancestors.
struct DrawItem {
    Graphic* graphic = nullptr;
    float alpha = 1;  // product of the CanvasGroup alphas above
    bool blocksRaycasts = true;
    bool raycastable = true;  // its canvas takes input
    int clip = -1;            // index into DrawList::clips, -1: unclipped
};

struct DrawList {
    std::vector<DrawItem> items;  // drawing order: later items draw over earlier ones
    std::vector<Rect> clips;      // world-space clip rectangles (already intersected)
    long stamp = 0;               // which collection the graphics' drawOrder refers to
    // Items [cacheBegin, cacheEnd) belong to the first RenderCache subtree; -1 without one.
    int cacheBegin = -1, cacheEnd = -1;
    // The renderer's own list: it numbers the graphics (drawOrder) and takes the objects'
    // redraw marks, handing them to the graphics whose records are out of date.
    bool renderers = false;
    // Gathers every active graphic of the loaded scenes in drawing order.
    void Collect();
    // Hands the redraw marks to the graphics along the marks' trails, without gathering
    // anything anew (the drawing order stood still); false when no object was marked.
    bool TakeMarks();
    // Works the clip rectangles out again from their masks (which may have moved).
    void UpdateClips();
    // Top-most raycast target under a reference-space point, or null.
    [[nodiscard]] Graphic* Raycast(Vec2 world) const;

private:
    struct Pending {
        GameObject* root;
        Canvas* canvas;
        float alpha;
        bool blocks;
        bool raycastable;
        int clip;
        long sequence;
    };
    struct Clip {
        const GameObject* mask;
        int parent;  // the clip it lies in, -1: none
    };
    void Visit(GameObject* object, GameObject* canvasRoot, float alpha, bool blocks,
               bool raycastable, int clip);
    void Inherit(GameObject* o, CanvasGroup* group, RectMask* mask, float& alpha, bool& blocks,
                 int& clip);
    static void TakeMarks(GameObject* object, bool tree);
    // The object's graphics draw from something that changed: their records are made again.
    static void MarkGraphics(GameObject* object);
    std::vector<Pending> pending_;
    std::vector<Clip> clipMasks_;  // per clip
    long sequence_ = 0;
};

}  // namespace Engine
