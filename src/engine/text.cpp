/*
 * Turns a label's markup into lines, draws them into one texture and puts that on screen as a
 * quad. The setters only mark the label dirty. The next reader or Draw goes through EnsureLayout,
 * which lays the text out again if an input changed and drops the old texture, and Draw then has
 * RenderTexture make a new one. Layout sizes are in reference pixels and texture sizes in output
 * pixels, with laidScale_ as the factor between them.
 */
#include "engine/text.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/fonts.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/text_layout.h"
#include "engine/texture.h"

namespace Engine {
namespace {

// Clamps first, then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and anything above 1 gives
// 255.
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f);
}

// TextAnchor runs row by row, three to a row, so the remainder is the column and the quotient the
// row: MiddleRight is 5, column 2 and row 1.
int AlignColumn(TextAnchor a) {
    return static_cast<int>(a) % 3;
}
int AlignRow(TextAnchor a) {
    return static_cast<int>(a) / 3;
}

// The colour and alpha mods stay on the source surface after the call, so all of them are set
// again on each blit. A null source draws nothing.
void Blit(SDL_Surface* src, SDL_Surface* dst, int x, int y, Color c) {
    if (!src) return;
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceColorMod(src, ToByte(c.r), ToByte(c.g), ToByte(c.b));
    SDL_SetSurfaceAlphaMod(src, ToByte(c.a));
    SDL_Rect r{x, y, src->w, src->h};
    SDL_BlitSurface(src, nullptr, dst, &r);
}

// Blending onto a clear surface leaves colour premultiplied by alpha; undo that once.
void Unpremultiply(SDL_Surface* s) {
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            Uint32 p = row[x];
            Uint32 a = p >> 24;
            // Alpha 0 would divide by zero and has no colour to restore; at 255 the colour is
            // already right.
            if (a == 0 || a == 255) continue;
            // Red 64 at alpha 128 becomes 64 * 255 / 128 = 127. The cap keeps a channel that
            // rounding left above its alpha from spilling into the next byte.
            Uint32 r = std::min(255u, ((p >> 16) & 0xFF) * 255 / a);
            Uint32 g = std::min(255u, ((p >> 8) & 0xFF) * 255 / a);
            Uint32 b = std::min(255u, (p & 0xFF) * 255 / a);
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    SDL_UnlockSurface(s);
}

}  // namespace

// layout_ is set from the start, so Layout() can return a reference even before anything was laid
// out.
Text::Text() : layout_(std::make_unique<TextLayout>()) {}
Text::Text(std::string text, int fontSize) : Text() {
    text_ = std::move(text);
    fontSize_ = fontSize;
}
// Defined here because the header only forward-declares TextLayout and Texture, and unique_ptr
// needs the full types to delete them.
Text::~Text() = default;

void Text::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    Invalidate();
}
void Text::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    Invalidate();
}
void Text::SetBold(bool v) {
    if (v == bold_) return;
    bold_ = v;
    Invalidate();
}
void Text::SetWrap(bool v) {
    if (v == wrap_) return;
    wrap_ = v;
    Invalidate();
}
void Text::SetLineSpacing(float v) {
    if (v == lineSpacing_) return;
    lineSpacing_ = v;
    Invalidate();
}
void Text::SetSupportRichText(bool v) {
    if (v == richText_) return;
    richText_ = v;
    Invalidate();
}
void Text::SetScript(TextScript s) {
    if (s == script_) return;
    script_ = s;
    Invalidate();
}
// The outline does not enter the layout options, but invalidating is also what makes EnsureLayout
// drop the texture, so the new look gets drawn.
void Text::SetOutline(Color color, int width) {
    outlineColor_ = color;
    outlineWidth_ = std::max(0, width);
    Invalidate();
}
void Text::SetShadow(Color color, Vec2 offset) {
    shadowColor_ = color;
    shadowOffset_ = offset;
    Invalidate();
}

// Glyphs are drawn at least at the size they take on the screen (never scaled up afterwards,
// which would blur them); quarter steps keep a window being resized from re-rendering every
// frame.
float Text::DrawScale(const Renderer& renderer) {
    // A scale of 1.1 gives ceil(4.39) / 4 = 1.25. The 0.01 keeps a scale a hair above a step, such
    // as 1.001, on that step.
    return std::clamp(std::ceil(renderer.Scale() * 4 - 0.01f) / 4, 0.25f, 4.f);
}

// Does nothing while the inputs match those of the last layout. Without a renderer there are no
// fonts to measure with, so the previous layout, empty at first, stays.
void Text::EnsureLayout() {
    Renderer* r = Renderer::Ins();
    if (!r) return;
    // With wrapping off the width is a constant -1, so resizing the rect does not cause a new
    // layout.
    float width = wrap_ ? rectTransform()->rect().width : -1;
    const float scale = DrawScale(*r);
    const int fontsGeneration = r->fonts().generation();
    if (!dirty_ && width == laidWidth_ && scale == laidScale_ && fontsGeneration == laidFonts_)
        return;
    std::vector<RichSpan> spans;
    if (richText_)
        spans = ParseRichText(text_);
    else
        spans.push_back({text_});
    LayoutOptions o;
    o.size = fontSize_;
    o.bold = bold_;
    o.script = script_;
    o.wrapWidth = width;
    o.lineSpacing = lineSpacing_;
    o.align = AlignColumn(alignment_);
    o.scale = scale;
    LayoutText(spans, o, r->fonts(), *layout_);
    laidWidth_ = width;
    laidScale_ = scale;
    laidFonts_ = fontsGeneration;
    dirty_ = false;
    // The texture shows the old lines; without it Draw renders again.
    texture_.reset();
}

const TextLayout& Text::Layout() {
    EnsureLayout();
    return *layout_;
}

Vec2 Text::preferredSize() {
    EnsureLayout();
    return {layout_->width, layout_->height};
}

int Text::lineCount() {
    EnsureLayout();
    return static_cast<int>(layout_->lines.size());
}

// Expects EnsureLayout to have run. Shadow, outline and fill are separate passes over all runs, so
// the outline of one run cannot cover the fill of its neighbour.
void Text::RenderTexture(Renderer& renderer) {
    Fonts& fonts = renderer.fonts();
    const TextLayout& L = *layout_;
    const float k = laidScale_;  // the layout was measured at the scale drawn now
    auto px = [k](float v) { return int(std::lround(v * k)); };
    // A wanted outline never rounds away: width 1 at scale 0.25 still gives one pixel.
    const int outline = outlineWidth_ > 0 ? std::max(1, px(float(outlineWidth_))) : 0;
    const Vec2 shadowOffset{shadowOffset_.x * k, shadowOffset_.y * k};
    // The margin holds the outline and the shadow on whichever side it falls. Outline 2 and shadow
    // (2, -2) at scale 1.5 give 3 + 2 + 3 = 8 pixels on each side.
    pad_ = float(outline + 2 +
                 int(std::ceil(std::max(std::abs(shadowOffset.x), std::abs(shadowOffset.y)))));
    int w = int(std::ceil(L.width * k + 2 * pad_)), h = int(std::ceil(L.height * k + 2 * pad_));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_FillRect(surface, nullptr, 0);
    baked_ = color();
    // Baked opaque, as Draw applies the label's alpha; a fade therefore reuses the texture.
    Color base{baked_.r, baked_.g, baked_.b, 1};
    int pad = int(pad_);
    auto eachRun = [&](auto&& fn) {
        for (const TextLine& line : L.lines)
            for (const TextRun& run : line.runs) {
                FontKey key{DrawnFontSize(run.size, k), run.bold, run.emoji, script_, 0};
                int ascent = run.emoji ? 0 : fonts.Ascent(key.size, run.bold);
                int x = pad + px(line.x + run.x);
                int y = pad + px(line.y + line.ascent) - ascent;
                fn(run, key, x, y, px(line.y + line.ascent) + pad);
            }
    };
    auto place = [&](const TextRun& run, SDL_Surface* s, int y, int baseline) {
        // Emoji bitmaps sit on the baseline, a little below it like the glyphs' descent.
        if (run.emoji && s) y = baseline - int(s->h * 0.86f);
        return y;
    };
    bool shadow = shadowOffset.x != 0 || shadowOffset.y != 0;
    if (shadow) {
        eachRun([&](const TextRun& run, const FontKey& key, int x, int y, int baseline) {
            SDL_Surface* s = fonts.RenderRun(key, run.text);
            y = place(run, s, y, baseline);
            Color c = shadowColor_;
            if (run.emoji) c = {0, 0, 0, 0};  // emoji keep their own look
            // The shadow offset counts upwards while surface rows count downwards, hence the minus
            // on y.
            if (c.a > 0)
                Blit(s, surface, x + int(std::lround(shadowOffset.x)),
                     y - int(std::lround(shadowOffset.y)), c);
        });
    }
    if (outline > 0) {
        // The key is taken by value because the outline width is set on it. Moving up and left by
        // that width keeps the outline's extra margin around the fill.
        eachRun([&](const TextRun& run, FontKey key, int x, int y, int) {
            if (run.emoji) return;
            key.outline = outline;
            Blit(fonts.RenderRun(key, run.text), surface, x - outline, y - outline, outlineColor_);
        });
    }
    eachRun([&](const TextRun& run, const FontKey& key, int x, int y, int baseline) {
        SDL_Surface* s = fonts.RenderRun(key, run.text);
        y = place(run, s, y, baseline);
        // White leaves an emoji's own colours unchanged; for other runs a markup colour wins over
        // the label's.
        Color c = run.emoji ? Color::White() : run.color.value_or(base);
        Blit(s, surface, x, y, c);
    });
    // Must follow the last blit: the texture is drawn with ordinary alpha blending, which would
    // multiply by alpha a second time and darken the edges.
    Unpremultiply(surface);
    renderer.Flush();  // the old texture may still be in the batch
    texture_ = std::make_unique<Texture>(surface, "text", false);
    ++renderCount_;
}

void Text::Draw(DrawContext& ctx) {
    EnsureLayout();
    if (layout_->lines.empty() || layout_->width <= 0) return;
    Color c = color();
    // Only red, green and blue are compared, since alpha is not in the texture.
    if (!texture_ || c.r != baked_.r || c.g != baked_.g || c.b != baked_.b)
        RenderTexture(ctx.renderer);
    if (!texture_) return;
    Rect r = rectTransform()->rect();
    // The texture's pixels in reference pixels; the renderer puts them on whole output pixels.
    const float k = laidScale_;
    float tw = float(texture_->width()) / k, th = float(texture_->height()) / k;
    float x, top;
    switch (AlignColumn(alignment_)) {
        case 0:
            x = r.x;
            break;
        case 1:
            x = r.x + (r.width - layout_->width) / 2;
            break;
        default:
            x = r.x + r.width - layout_->width;
            break;
    }
    // Here y grows upwards and top is the upper edge of the text. For a rect from 0 to 100 and a
    // layout 40 high, the middle row gives top 70, so the text spans 30 to 70.
    switch (AlignRow(alignment_)) {
        case 0:
            top = r.y + r.height;
            break;
        case 1:
            top = r.y + (r.height + layout_->height) / 2;
            break;
        default:
            top = r.y + layout_->height;
            break;
    }
    // Widens the quad by the margin so that the text itself lands on x and top. With top 70, a
    // margin of 4 and th 48, it spans 26 to 74.
    Rect quad{x - pad_ / k, top + pad_ / k - th, tw, th};
    Color tint = this->tint();
    Color draw{tint.r, tint.g, tint.b, c.a * tint.a * ctx.alpha};
    ctx.renderer.AddQuad(*texture_, gameObject()->LocalToWorld(), quad, {0, 0, 1, 1}, draw);
}

}  // namespace Engine
