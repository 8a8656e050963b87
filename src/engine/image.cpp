#include "engine/image.h"

#include <algorithm>

#include "engine/rect_transform.h"
#include "engine/renderer.h"

namespace Engine {

void Image::SetFillAmount(float v) {
    Change(fillAmount_, std::clamp(v, 0.f, 1.f));
}

void Image::SetNativeSize() {
    if (!sprite_) return;
    rectTransform()->SetSize(sprite_->size());
}

void Image::Draw(DrawContext& ctx) {
    Renderer& r = ctx.renderer;
    Rect rect = rectTransform()->rect();
    Affine m = gameObject()->LocalToWorld();
    Color c = DrawColor(ctx);
    if (!sprite_ || !sprite_->texture) {
        // No sprite: a flat rectangle in the image's colour.
        r.AddQuad(r.White(), m, rect, {0.25f, 0.25f, 0.5f, 0.5f}, c);
        return;
    }
    // The grey look: the atlas's own grey version (same page, so draws stay batched), else a
    // grey copy of the whole page.
    const Sprite& sprite = grey_ && sprite_->grey ? *sprite_->grey : *sprite_;
    Texture& tex = grey_ && !sprite_->grey ? sprite_->texture->Grey() : *sprite.texture;
    if (tex.Pending()) {
        // The page is still bringing the picture: its colour holds the place.
        r.AddQuad(r.White(), m, rect, {0.25f, 0.25f, 0.5f, 0.5f}, PlaceholderColor(tex, c));
        return;
    }
    float tw = float(tex.width()), th = float(tex.height());
    if (tw <= 0 || th <= 0) return;
    if (type_ == Type::Sliced && sprite.HasBorder()) {
        r.AddSliced(sprite, m, rect, c, 1 / ppuMultiplier_, &tex);
        return;
    }
    Rect uv{sprite.x / tw, sprite.y / th, sprite.w / tw, sprite.h / th};
    if (preserveAspect_ && sprite.w > 0 && sprite.h > 0) {
        float aspect = float(sprite.w) / float(sprite.h);
        if (rect.width / rect.height > aspect) {
            float w = rect.height * aspect;
            rect.x += (rect.width - w) * rectTransform()->pivot().x;
            rect.width = w;
        } else {
            float h = rect.width / aspect;
            rect.y += (rect.height - h) * rectTransform()->pivot().y;
            rect.height = h;
        }
    }
    if (type_ == Type::Filled) {
        float t = fillAmount_;
        if (t <= 0) return;
        if (fillMethod_ == FillMethod::Horizontal) {
            if (fillOrigin_ == 1) {
                rect.x += rect.width * (1 - t);
                uv.x += uv.width * (1 - t);
            }
            rect.width *= t;
            uv.width *= t;
        } else {
            // uv rows run down: the bottom of the sprite is the end of its rows.
            if (fillOrigin_ == 1)
                rect.y += rect.height * (1 - t);
            else
                uv.y += uv.height * (1 - t);
            rect.height *= t;
            uv.height *= t;
        }
    }
    r.AddQuad(tex, m, rect, uv, c);
}

}  // namespace Engine
