/*
 * Hit testing, draw order and colour shared by drawn components. The rect transform is looked up
 * on Awake or first use and then kept for the hit tests.
 */
#include "engine/graphic.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/canvas.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"

namespace Engine {

Graphic::Graphic() : Component(DrawRole::Graphic) {}
Graphic::~Graphic() = default;

void Graphic::SetDrawsPastFrame(bool v) {
    if (v == drawsPastFrame_) return;
    drawsPastFrame_ = v;
    App::DrawOrderChanged();  // its clip is chosen as the frame is put together
}

void Graphic::Awake() {
    (void)rectTransform();
}

RectTransform* Graphic::rectTransform() {
    if (!rect_) rect_ = RectTransform::Of(gameObject());
    return rect_.Get();
}

// The stored index counts only while its stamp equals the last list's, so a graphic left out of
// that list gives -1 without being reset.
int Graphic::drawOrder() const {
    Renderer* r = Renderer::Ins();
    return r && r->LastDrawList().stamp == drawStamp_ ? drawOrder_ : -1;
}

bool Graphic::HitTest(Vec2 world) {
    if (minHitSize_.x <= 0 && minHitSize_.y <= 0) return rectTransform()->ContainsWorldPoint(world);
    const Affine m = gameObject()->LocalToWorld();
    // A zero determinant has no inverse to bring the point into local space.
    if (m.a * m.d - m.b * m.c == 0) return false;  // scaled to nothing
    Rect r = rectTransform()->rect();
    // The minimum is on screen: in local units it is larger under a smaller scale.
    const float sx = std::sqrt(m.a * m.a + m.b * m.b), sy = std::sqrt(m.c * m.c + m.d * m.d);
    // At scale 0.5 a minimum of 80 needs 160 local units: a rect 100 wide at x 0 becomes 160 wide
    // at x -30.
    const float w = std::max(r.width, minHitSize_.x / sx),
                h = std::max(r.height, minHitSize_.y / sy);
    r = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
    return r.Contains(m.Inverse().Apply(world));
}

Color Graphic::DrawColor(const DrawContext& ctx) const {
    return {color_.r * tint_.r, color_.g * tint_.g, color_.b * tint_.b,
            color_.a * tint_.a * ctx.alpha};
}

}  // namespace Engine
