#pragma once
// Canvases and the drawing order.
//
// A canvas on an object with no canvas above it is a root canvas: it covers the reference
// screen. A nested canvas draws inline with its parent canvas unless it overrides sorting;
// then it is ordered by itself. Everything is drawn canvas by canvas (sorting layer, then
// sorting order, then tree order for equal values), and within a canvas in tree order.
// Pointer input hits the last-drawn target first.
#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace Engine {

class Graphic;
class Renderer;

class Canvas final : public Component {
public:
    void Awake() override;

    [[nodiscard]] int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int v) { sortingOrder_ = v; }
    [[nodiscard]] int sortingLayerID() const { return sortingLayer_; }
    void SetSortingLayerID(int v) { sortingLayer_ = v; }
    [[nodiscard]] bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { overrideSorting_ = v; }
    // True when no canvas is above this one.
    [[nodiscard]] bool isRootCanvas() const;
    // The canvas that sorts this one: itself when root or overriding, else the one above.
    [[nodiscard]] Canvas* SortingCanvas();

private:
    int sortingOrder_ = 0;
    int sortingLayer_ = 0;
    bool overrideSorting_ = false;
};

// Marks a subtree whose picture mostly stands still while things around it move (the board's
// tiles under a flying tile, a dialog popping in, the tray). While its drawing and everything
// under it stay the same, the renderer copies it from a kept picture instead of drawing each
// of its graphics again. The first one in drawing order counts; nested ones are drawn plainly.
class RenderCache final : public Component {};

// Marks a canvas as taking pointer input; a canvas without one takes input too, a disabled
// one turns input off for the canvas.
class GraphicRaycaster final : public Component {};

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
    // Gathers every active graphic of the loaded scenes in drawing order.
    void Collect();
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
    void Visit(GameObject* object, GameObject* canvasRoot, float alpha, bool blocks,
               bool raycastable, int clip);
    std::vector<Pending> pending_;
    long sequence_ = 0;
};

}  // namespace Engine
