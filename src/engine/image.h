#pragma once
// A sprite on a canvas: simple, 9-sliced, or filled (progress bars), with tint, preserve
// aspect and a grey (desaturated) look for covered tiles.
#include "engine/graphic.h"
#include "engine/sprite.h"

namespace Engine {

class Image : public Graphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1 };

    Image() = default;
    explicit Image(SpritePtr sprite) : sprite_(std::move(sprite)) {}

    [[nodiscard]] const SpritePtr& sprite() const { return sprite_; }
    void SetSprite(SpritePtr s) {
        if (s == sprite_) return;
        sprite_ = std::move(s);
        MarkChanged();
    }
    [[nodiscard]] Type type() const { return type_; }
    void SetType(Type t) { Change(type_, t); }
    [[nodiscard]] FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { Change(fillMethod_, m); }
    // 0 fills from the left (bottom), 1 from the right (top).
    [[nodiscard]] int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int o) { Change(fillOrigin_, o); }
    [[nodiscard]] float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float v);
    [[nodiscard]] bool preserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool v) { Change(preserveAspect_, v); }
    [[nodiscard]] bool grey() const { return grey_; }
    void SetGrey(bool v) { Change(grey_, v); }
    // Scales the 9-slice borders (a small button with a big-cornered sprite).
    [[nodiscard]] float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
    void SetPixelsPerUnitMultiplier(float v) { Change(ppuMultiplier_, v > 0 ? v : 1); }
    // Sizes the rect to the sprite's pixels.
    void SetNativeSize();

    void Draw(DrawContext& ctx) override;

private:
    template <class T>
    void Change(T& field, T v) {
        if (field == v) return;
        field = v;
        MarkChanged();
    }
    SpritePtr sprite_;
    Type type_ = Type::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    float fillAmount_ = 1;
    bool preserveAspect_ = false;
    bool grey_ = false;
    float ppuMultiplier_ = 1;
};

}  // namespace Engine
