#pragma once
// Base of everything drawn on a canvas: colour, raycast target and a tint that selectables
// (buttons, toggles) set for their pressed/highlighted looks. Drawn colour = color * tint *
// the CanvasGroup alphas above.
//
// The renderer keeps what each graphic drew last (its record) and asks it to draw again only
// when something it draws from changed: every setter of a graphic marks it (MarkChanged), and
// transforms and rectangles mark what lies below them (see GameObject::MarkRedraw).
#include <memory>

#include "engine/math.h"
#include "engine/object.h"

namespace Engine {

class Renderer;
class RectTransform;
struct DrawRecord;

struct DrawContext {
    Renderer& renderer;
    float alpha = 1;
};

class Graphic : public Component {
public:
    Graphic();
    ~Graphic() override;
    void Awake() override;

    [[nodiscard]] Color color() const { return color_; }
    void SetColor(Color c) {
        if (c == color_) return;
        color_ = c;
        MarkChanged();
    }
    [[nodiscard]] float alpha() const { return color_.a; }
    void SetAlpha(float a) { SetColor({color_.r, color_.g, color_.b, a}); }
    [[nodiscard]] Color tint() const { return tint_; }
    void SetTint(Color c) {
        if (c == tint_) return;
        tint_ = c;
        MarkChanged();
    }
    [[nodiscard]] bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    // The smallest area, in reference pixels on screen, that takes a tap: a small control's rect
    // is widened about its centre to it (the picture keeps its size). Zero: the rect itself.
    [[nodiscard]] Vec2 minHitSize() const { return minHitSize_; }
    void SetMinHitSize(Vec2 size) { minHitSize_ = size; }
    // Drawn past the layout frame into the rest of the window (a background that fills a wider
    // or taller window than the frame's shape); everything else is cut at the frame's edges.
    [[nodiscard]] bool drawsPastFrame() const { return drawsPastFrame_; }
    void SetDrawsPastFrame(bool v);

    [[nodiscard]] RectTransform* rectTransform();
    // Index in the renderer's last drawing order, -1 when it was not drawn.
    [[nodiscard]] int drawOrder() const;

    virtual void Draw(DrawContext& ctx) = 0;
    // Whether a reference-space point hits this graphic (default: inside its rect).
    [[nodiscard]] virtual bool HitTest(Vec2 world);

protected:
    [[nodiscard]] Color DrawColor(const DrawContext& ctx) const;
    // What Draw() shows changed: the renderer asks for it again before its next frame.
    void MarkChanged() {
        if (GameObject* o = gameObject()) o->MarkRedraw(GameObject::kRedrawSelf);
    }

private:
    friend struct DrawList;
    friend class Renderer;
    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool raycastTarget_ = true;
    Vec2 minHitSize_{0, 0};
    bool drawsPastFrame_ = false;
    bool redraw_ = true;  // the record is out of date (taken from the object's marks)
    int drawOrder_ = -1;
    long drawStamp_ = -1;
    Ref<RectTransform> rect_;
    std::unique_ptr<DrawRecord> record_;  // what Draw() gave last (the renderer's)
};

}  // namespace Engine
