/*
 * Finds three font faces through fontconfig and turns single glyphs or lines of text into cropped,
 * premultiplied images. Open must succeed before anything is drawn, since the drawing methods rely
 * on its font handles. Each picture takes the same path: SDL_ttf renders a surface, FromSurface
 * converts and frees it, and CropToInk trims it to the visible pixels; EmojiFit then scales and
 * centres that result. An emoji the font lacks comes out as an empty image, not as an error.
 */
#include "fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

namespace Art {

namespace {

// Returns the file of the best match, or "" when fontconfig only offers a stand-in family.
std::string FindFont(const char* family, const char* style, int& index) {
    std::string file;
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (style) FcPatternAddString(pat, FC_STYLE, reinterpret_cast<const FcChar8*>(style));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    if (match) {
        FcChar8* got = nullptr;
        FcChar8* fam = nullptr;
        // FcFontMatch falls back to its nearest font, so a match counts only if its first family
        // name begins with the one asked for. The strings belong to match, hence the copy into
        // file before the destroy.
        if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
            std::string(reinterpret_cast<char*>(fam)).find(family) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &got) == FcResultMatch) {
            file = reinterpret_cast<char*>(got);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return file;
}

// Takes ownership of raw and frees it, whether or not the conversion works.
Image FromSurface(SDL_Surface* raw) {
    Image out;
    if (!raw) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return out;
    out = Image(s->w, s->h);
    for (int y = 0; y < s->h; ++y) {
        // Rows are pitch bytes apart, which can be more than 4 * w.
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            const uint8_t* p = row + 4 * x;
            out.At(x, y) = Premul({p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f}, 1.f);
        }
    }
    SDL_FreeSurface(s);
    return out;
}

Image CropToInk(const Image& img) {
    int x, y, w, h;
    AlphaBounds(img, x, y, w, h);
    return w ? Crop(img, x, y, w, h) : Image();
}

}  // namespace

Fonts::~Fonts() {
    if (emoji_) TTF_CloseFont(emoji_);
    if (cjk_) TTF_CloseFont(cjk_);
    if (cjkBold_) TTF_CloseFont(cjkBold_);
    FcFini();  // fontconfig keeps its configuration until told to let go
}

bool Fonts::Open(std::string& error) {
    if (!FcInit()) {
        error = "fontconfig failed to start";
        return false;
    }
    int ie = 0, ic = 0, ib = 0;
    emojiFile = FindFont("Noto Color Emoji", nullptr, ie);
    cjkFile = FindFont("Noto Sans CJK SC", "Regular", ic);
    cjkBoldFile = FindFont("Noto Sans CJK SC", "Bold", ib);
    if (emojiFile.empty() || cjkFile.empty()) {
        error =
            "fonts \"Noto Color Emoji\" and \"Noto Sans CJK SC\" are needed "
            "(Debian: fonts-noto-color-emoji fonts-noto-cjk)";
        return false;
    }
    // The face index belongs to its file, so both are taken over together.
    if (cjkBoldFile.empty()) cjkBoldFile = cjkFile, ib = ic;
    // The colour font has a single bitmap strike; asking for 109 pt selects it (136 px cells).
    emoji_ = TTF_OpenFontIndex(emojiFile.c_str(), 109, ie);
    cjk_ = TTF_OpenFontIndex(cjkFile.c_str(), 32, ic);
    cjkBold_ = TTF_OpenFontIndex(cjkBoldFile.c_str(), 32, ib);
    if (!emoji_ || !cjk_ || !cjkBold_) {
        error = std::string("cannot open font: ") + TTF_GetError();
        return false;
    }
    return true;
}

Image Fonts::Emoji(uint32_t cp) const {
    if (!TTF_GlyphIsProvided32(emoji_, cp)) return {};
    return CropToInk(
        FromSurface(TTF_RenderGlyph32_Blended(emoji_, cp, SDL_Color{255, 255, 255, 255})));
}

Image Fonts::EmojiFit(uint32_t cp, int box, int fit) const {
    Image e = Emoji(cp);
    if (e.Empty()) return {};
    // A 128 x 96 crop with fit 124 gives k = 0.96875 and so 124 x 93; in a box of 144 it lands at
    // (10, 25).
    float k = float(fit) / std::max(e.w, e.h);
    int w = std::max(1, int(std::lround(e.w * k))), h = std::max(1, int(std::lround(e.h * k)));
    Image scaled = Resize(e, w, h);
    Image out(box, box);
    Over(out, scaled, (box - w) / 2, (box - h) / 2);
    return out;
}

Image Fonts::Text(const std::string& utf8, int pixelSize, Color c, bool bold) const {
    TTF_Font* f = bold ? cjkBold_ : cjk_;
    // The size stays set on the shared font, so each call sets its own, and calls must not overlap
    // across threads.
    TTF_SetFontSize(f, pixelSize);
    SDL_Color sc{Uint8(c.r * 255), Uint8(c.g * 255), Uint8(c.b * 255), 255};
    return CropToInk(FromSurface(TTF_RenderUTF8_Blended(f, utf8.c_str(), sc)));
}

}  // namespace Art
