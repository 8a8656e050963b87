#pragma once
// Base of everything drawn on a canvas: colour, raycast target and a tint that selectables
// (buttons, toggles) set for their pressed/highlighted looks. Drawn colour = color * tint *
// the CanvasGroup alphas above.
#include "engine/math.h"
#include "engine/object.h"

namespace Engine {

class Renderer;
class RectTransform;

struct DrawContext {
    Renderer& renderer;
    float alpha = 1;
};

class Graphic : public Component {
public:
    void Awake() override;

    [[nodiscard]] Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    [[nodiscard]] float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    [[nodiscard]] Color tint() const { return tint_; }
    void SetTint(Color c) { tint_ = c; }
    [[nodiscard]] bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    [[nodiscard]] RectTransform* rectTransform();
    // Index in the renderer's last drawing order, -1 when it was not drawn.
    [[nodiscard]] int drawOrder() const;

    virtual void Draw(DrawContext& ctx) = 0;
    // Whether a reference-space point hits this graphic (default: inside its rect).
    [[nodiscard]] virtual bool HitTest(Vec2 world);

protected:
    [[nodiscard]] Color DrawColor(const DrawContext& ctx) const;

private:
    friend struct DrawList;
    Color color_ = Color::White();
    Color tint_ = Color::White();
    bool raycastTarget_ = true;
    int drawOrder_ = -1;
    long drawStamp_ = -1;
    Ref<RectTransform> rect_;
};

}  // namespace Engine
