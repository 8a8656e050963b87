#pragma once
// A whole texture on a canvas (wallpapers), showing the part named by uvRect (0..1, y up).
#include "engine/graphic.h"
#include "engine/texture.h"

namespace Engine {

class RawImage final : public Graphic {
public:
    RawImage() = default;
    explicit RawImage(TexturePtr texture) : texture_(std::move(texture)) {}

    [[nodiscard]] const TexturePtr& texture() const { return texture_; }
    void SetTexture(TexturePtr t) {
        if (t == texture_) return;
        texture_ = std::move(t);
        MarkChanged();
    }
    [[nodiscard]] Rect uvRect() const { return uvRect_; }
    void SetUvRect(Rect r) {
        if (r == uvRect_) return;
        uvRect_ = r;
        MarkChanged();
    }
    void SetNativeSize();

    void Draw(DrawContext& ctx) override;

private:
    TexturePtr texture_;
    Rect uvRect_{0, 0, 1, 1};
};

}  // namespace Engine
