/*
 * Resolves the graphic's rect on first use and works out its hit area, draw colour and last draw
 * position.
 */
#include "engine/graphic.h"

#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"

namespace Engine {

void Graphic::Awake() {
    (void)rectTransform();
}

RectTransform* Graphic::rectTransform() {
    if (!rect_) rect_ = RectTransform::Of(gameObject());
    return rect_.Get();
}

// The stored index counts only while its stamp matches the last draw list; a stale stamp or no
// renderer gives -1.
int Graphic::drawOrder() const {
    Renderer* r = Renderer::Ins();
    return r && r->LastDrawList().stamp == drawStamp_ ? drawOrder_ : -1;
}

bool Graphic::HitTest(Vec2 world) {
    return rectTransform()->ContainsWorldPoint(world);
}

Color Graphic::DrawColor(const DrawContext& ctx) const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b,
            color_.a * tint_.a * ctx.alpha};
}

}  // namespace Engine
