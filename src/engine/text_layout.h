#pragma once
// Text layout: rich-text markup parsing, splitting into runs per face (emoji / CJK) and
// line wrapping (CJK between any two characters, Latin at spaces).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/fonts.h"
#include "engine/math.h"
#include "engine/text.h"

namespace Engine {

// A stretch of text with one style. size 0: the label's size; no colour: the label's colour.
struct RichSpan {
    std::string text;
    std::optional<Color> color;
    int size = 0;
    bool bold = false;
    bool operator==(const RichSpan&) const = default;
};

// "<color=red>a<size=25>b</size></color>" -> spans; tags match case-insensitively; a tag
// without its partner, or one we do not know, stays in the text as written.
std::vector<RichSpan> ParseRichText(std::string_view markup);
// "red", "#RRGGBB", "#RRGGBBAA" (and a few other colour names).
std::optional<Color> ParseColor(std::string_view value);

// A range of UTF-8 bytes for one face.
struct FaceRun {
    size_t begin = 0, end = 0;
    bool emoji = false;
    bool operator==(const FaceRun&) const = default;
};
// Splits `utf8` into runs: emoji code points and sequences (ZWJ, modifiers, variation
// selectors, flags, keycaps) to the emoji face, the rest to the CJK face. `cjkHas` (optional)
// tells whether the CJK face has a code point; symbols it lacks go to the emoji face.
void SplitFaceRuns(std::string_view utf8, std::vector<FaceRun>& out,
                   const std::function<bool(char32_t)>& cjkHas = {});
// Whether a code point starts an emoji by default.
bool IsEmojiCodePoint(char32_t cp);
// Decodes one code point at `i` and moves `i` past it (invalid bytes give U+FFFD).
char32_t NextCodePoint(std::string_view s, size_t& i);
// Code points in a UTF-8 string.
size_t CodePointCount(std::string_view s);

struct TextRun {
    std::string text;
    int size = 40;
    bool bold = false;
    bool emoji = false;
    std::optional<Color> color;
    float x = 0;  // left edge within the line
    float width = 0;
};

struct TextLine {
    std::vector<TextRun> runs;
    float x = 0;  // left edge within the layout (alignment applied)
    float y = 0;  // top edge from the layout's top
    float width = 0;
    float height = 0;  // line advance
    float ascent = 0;  // baseline below the top
};

struct TextLayout {
    std::vector<TextLine> lines;
    float width = 0, height = 0;
};

struct LayoutOptions {
    int size = 40;
    bool bold = false;
    TextScript script = TextScript::Simplified;
    float wrapWidth = -1;  // < 0: no wrapping
    float lineSpacing = 1;
    int align = 1;  // 0 left, 1 centre, 2 right (of each line)
    // Output pixels per reference pixel the text is drawn at. Glyphs are measured at the size
    // they are drawn (hinting makes small sizes wider than a scaled-down large one), so the
    // lines wrap where the drawn text needs them to; results are in reference pixels.
    float scale = 1;
};

// The whole-pixel font size a `size` label is drawn at, `scale` output pixels per reference one.
int DrawnFontSize(int size, float scale);
// The width of `text` in reference pixels as drawn at that scale (see LayoutOptions::scale).
float MeasureDrawn(Fonts& fonts, FontKey key, std::string_view text, float scale);

// Lays out spans into lines with `fonts` measuring.
void LayoutText(const std::vector<RichSpan>& spans, const LayoutOptions& options, Fonts& fonts,
                TextLayout& out);

}  // namespace Engine
