#include "engine/raw_image.h"

#include "engine/rect_transform.h"
#include "engine/renderer.h"

namespace Engine {

void RawImage::SetNativeSize() {
    if (!texture_) return;
    rectTransform()->SetSize(
        {texture_->width() * uvRect_.width, texture_->height() * uvRect_.height});
}

void RawImage::Draw(DrawContext& ctx) {
    Renderer& r = ctx.renderer;
    Rect rect = rectTransform()->rect();
    Affine m = gameObject()->LocalToWorld();
    // uvRect has y up; texture rows run down.
    Rect uv{uvRect_.x, 1 - uvRect_.y - uvRect_.height, uvRect_.width, uvRect_.height};
    if (!texture_) {
        r.AddQuad(r.White(), m, rect, {0.25f, 0.25f, 0.5f, 0.5f}, DrawColor(ctx));
        return;
    }
    if (texture_->Pending()) {
        // The page is still bringing the picture: its colour holds the place.
        r.AddQuad(r.White(), m, rect, {0.25f, 0.25f, 0.5f, 0.5f},
                  PlaceholderColor(*texture_, DrawColor(ctx)));
        return;
    }
    r.AddQuad(*texture_, m, rect, uv, DrawColor(ctx));
}

}  // namespace Engine
