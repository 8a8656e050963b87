#pragma once
// A text label: rich-text markup ("<color=red>", "<color=#RRGGBB>", "<size=25>", "<b>",
// nested), alignment, wrapping, line spacing, optional outline and shadow. The rendered
// label is kept as one texture and made again only when what it shows changes.
#include <memory>
#include <string>

#include "engine/graphic.h"

namespace Engine {

class Texture;
struct TextLayout;

enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

enum class TextScript { Simplified = 0, Traditional = 1 };

class Text final : public Graphic {
public:
    Text();
    explicit Text(std::string text, int fontSize = 40);
    ~Text() override;

    // Texture pixels per reference pixel that labels are drawn at on this renderer: at least
    // its pixel scale, in quarter steps.
    [[nodiscard]] static float DrawScale(const Renderer& renderer);

    [[nodiscard]] const std::string& text() const { return text_; }
    void SetText(std::string text);
    [[nodiscard]] int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    [[nodiscard]] bool bold() const { return bold_; }
    void SetBold(bool v);
    [[nodiscard]] TextAnchor alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) {
        if (a == alignment_) return;
        alignment_ = a;
        MarkChanged();
    }
    // Wraps at the rect's width when on; otherwise one line per "\n".
    [[nodiscard]] bool wrap() const { return wrap_; }
    void SetWrap(bool v);
    [[nodiscard]] float lineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float v);
    [[nodiscard]] bool supportRichText() const { return richText_; }
    void SetSupportRichText(bool v);
    // Which CJK face: Traditional Chinese uses the TC face.
    [[nodiscard]] TextScript script() const { return script_; }
    void SetScript(TextScript s);
    // Outline of `width` pixels (0: none) and a drop shadow (offset 0, 0: none).
    void SetOutline(Color color, int width);
    void SetShadow(Color color, Vec2 offset);

    // The laid-out size of the text in reference pixels (lays it out when needed).
    [[nodiscard]] Vec2 preferredSize();
    [[nodiscard]] float preferredWidth() { return preferredSize().x; }
    [[nodiscard]] float preferredHeight() { return preferredSize().y; }
    // Number of lines after wrapping.
    [[nodiscard]] int lineCount();
    // The laid-out lines (for tests and the caret of input fields).
    [[nodiscard]] const TextLayout& Layout();
    // Times the label texture was made; a cheap check that unchanged labels stay cached.
    [[nodiscard]] int renderCount() const { return renderCount_; }

    void Draw(DrawContext& ctx) override;

private:
    void Invalidate() {
        dirty_ = true;
        MarkChanged();
    }
    void EnsureLayout();
    void RenderTexture(Renderer& renderer);

    std::string text_;
    int fontSize_ = 40;
    bool bold_ = false;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool wrap_ = true;
    float lineSpacing_ = 1;
    bool richText_ = true;
    TextScript script_ = TextScript::Simplified;
    Color outlineColor_ = Color::Black();
    int outlineWidth_ = 0;
    Color shadowColor_ = Color::Hex(0, 0.5f);
    Vec2 shadowOffset_{};

    bool dirty_ = true;
    float laidWidth_ = -1;  // wrap width the layout was made for
    float laidScale_ = 0;   // pixel scale it was measured at
    int laidFonts_ = 0;     // Fonts::generation() it was measured with
    std::unique_ptr<TextLayout> layout_;
    std::unique_ptr<Texture> texture_;
    Color baked_{};  // the colour baked into texture_ (its alpha is applied when drawing)
    float pad_ = 0;  // texture margin around the laid-out text, in texture pixels
    int renderCount_ = 0;
};

}  // namespace Engine
