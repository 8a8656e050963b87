/*
 * Turns label markup into positioned lines of runs that can be drawn one by one. ParseRichText
 * makes styled spans; LayoutText cuts them into pieces with SplitFaceRuns, fills lines greedily,
 * then joins the pieces of a line into runs and places them. Text is handled as UTF-8 byte ranges
 * throughout, and NextCodePoint does the stepping, so cuts fall between code points. Fonts are
 * measured at the size they are drawn at and the results divided by the scale, which keeps the
 * layout in reference pixels. Malformed markup or bytes raise no error: they stay as plain text or
 * decode to U+FFFD.
 */
#include "engine/text_layout.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "engine/fonts.h"

namespace Engine {

// --- UTF-8 ------------------------------------------------------------------------------------

char32_t NextCodePoint(std::string_view s, size_t& i) {
    // The caller must ensure i < s.size(), since the first byte is read unchecked.
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte's top bits tell how many bytes follow: 110 means one, 1110 two, 11110 three. A
    // stray continuation byte matches none of them and is consumed alone, so i moves forward on
    // every call and loops over a string end.
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three following
    // bytes. For E4 B8 AD it leaves 4, then 4 << 6 | 0x38 = 0x138, then 0x138 << 6 | 0x2D =
    // 0x4E2D.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        if (i + size_t(k) >= s.size() || (byte(i + size_t(k)) & 0xC0) != 0x80) {
            // A truncated or broken sequence gives up only its lead byte, so a valid character
            // right after it is still read.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (byte(i + size_t(k)) & 0x3F);
    }
    i += size_t(extra) + 1;
    return cp;
}

size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) NextCodePoint(s, i);
    return n;
}

// --- rich text --------------------------------------------------------------------------------

std::optional<Color> ParseColor(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (!v.empty() && v[0] == '#') {
        std::string_view hex = v.substr(1);
        // Checked by hand because from_chars would stop quietly at the first bad digit and report
        // the part before it.
        for (char ch : hex)
            if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
        unsigned value = 0;
        std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        // nib(k) is the k-th hex digit from the right, scaled to 0..1. In "#f80", nib(2) is 15 /
        // 15 = 1, nib(1) is 8 / 15 and nib(0) is 0.
        auto nib = [&](int k) { return float((value >> (4 * k)) & 0xF) / 15.f; };
        switch (hex.size()) {
            case 3:
                return Color{nib(2), nib(1), nib(0), 1};
            case 4:
                return Color{nib(3), nib(2), nib(1), nib(0)};
            case 6:
                return Color::Hex(value);
            case 8:
                // The last two digits are alpha: "#FF000080" is red at 128 / 255, about half
                // opaque.
                return Color::Hex(value >> 8, float(value & 0xFF) / 255.f);
            default:
                return std::nullopt;
        }
    }
    static constexpr struct {
        const char* name;
        unsigned rgb;
    } kNames[] = {
        {"red", 0xFF0000},     {"green", 0x008000},    {"blue", 0x0000FF},     {"white", 0xFFFFFF},
        {"black", 0x000000},   {"yellow", 0xFFFF00},   {"cyan", 0x00FFFF},     {"aqua", 0x00FFFF},
        {"magenta", 0xFF00FF}, {"fuchsia", 0xFF00FF},  {"grey", 0x808080},     {"gray", 0x808080},
        {"orange", 0xFFA500},  {"purple", 0x800080},   {"brown", 0xA52A2A},    {"lime", 0x00FF00},
        {"navy", 0x000080},    {"teal", 0x008080},     {"olive", 0x808000},    {"maroon", 0x800000},
        {"silver", 0xC0C0C0},  {"darkblue", 0x0000A0}, {"lightblue", 0xADD8E6}};
    for (const auto& n : kNames) {
        std::string_view name(n.name);
        // Only the input is lowered, so names in the table must be lower case. Comparing lengths
        // first keeps std::equal inside v.
        if (name.size() == v.size() &&
            std::equal(name.begin(), name.end(), v.begin(), [](char a, char b) {
                return a == std::tolower(static_cast<unsigned char>(b));
            }))
            return Color::Hex(n.rgb);
    }
    return std::nullopt;
}

namespace {

enum class TagKind { Text, Open, Close };
// One piece of markup, as text or as a tag. raw views the parsed string, so a tag that finds no
// partner can be put back exactly as written; partner is the index of the matching tag, or -1.
struct Token {
    TagKind kind = TagKind::Text;
    std::string name;  // lower case
    std::string_view raw;
    std::optional<Color> color;
    int size = 0;
    int partner = -1;
};

bool IEquals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Reads a known tag at the start of `s` ("<color=red>", "</size>", "<b>"...).
std::optional<Token> ReadTag(std::string_view s) {
    // Expects s to start with '<'. In "a < b <b>x</b>" the first '<' yields the body " b <b",
    // which names no tag, so the caller treats that '<' as text and goes on to the real one.
    size_t end = s.find('>');
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view body = s.substr(1, end - 1);
    Token t;
    t.raw = s.substr(0, end + 1);
    if (!body.empty() && body[0] == '/') {
        t.kind = TagKind::Close;
        body.remove_prefix(1);
    } else {
        t.kind = TagKind::Open;
    }
    std::string_view name = body, value;
    if (size_t eq = body.find('='); eq != std::string_view::npos) {
        name = body.substr(0, eq);
        value = body.substr(eq + 1);
    }
    for (const char* known : {"color", "size", "b", "i"}) {
        if (!IEquals(name, known)) continue;
        t.name = known;
        // A closing tag takes no value; comparing the sizes also turns down "</color=>", whose
        // value is empty but whose '=' is there.
        if (t.kind == TagKind::Close)
            return value.empty() && name.size() == body.size() ? std::optional(t) : std::nullopt;
        if (t.name == "color") {
            t.color = ParseColor(value);
            if (!t.color) return std::nullopt;
        } else if (t.name == "size") {
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            int n = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The size must be a whole number from 1 to 400 with nothing after it, so
            // "<size=25px>" stays visible as text.
            if (ec != std::errc() || p != value.data() + value.size() || n <= 0 || n > 400)
                return std::nullopt;
            t.size = n;
        } else if (!value.empty()) {
            return std::nullopt;
        }
        return t;
    }
    return std::nullopt;
}

}  // namespace

std::vector<RichSpan> ParseRichText(std::string_view markup) {
    std::vector<Token> tokens;
    size_t i = 0, textStart = 0;
    auto flushText = [&](size_t upTo) {
        // Skips the empty stretch between two adjacent tags, or before a tag that opens the
        // string.
        if (upTo > textStart)
            tokens.push_back({TagKind::Text, {}, markup.substr(textStart, upTo - textStart)});
    };
    while (i < markup.size()) {
        if (markup[i] == '<') {
            if (auto tag = ReadTag(markup.substr(i))) {
                flushText(i);
                i += tag->raw.size();
                textStart = i;
                tokens.push_back(std::move(*tag));
                continue;
            }
        }
        ++i;
    }
    flushText(markup.size());

    // Pair each close with the innermost open; anything left unpaired is plain text.
    std::vector<int> stack;
    for (int k = 0; k < int(tokens.size()); ++k) {
        Token& t = tokens[size_t(k)];
        if (t.kind == TagKind::Open) {
            stack.push_back(k);
        } else if (t.kind == TagKind::Close) {
            if (!stack.empty() && tokens[size_t(stack.back())].name == t.name) {
                t.partner = stack.back();
                tokens[size_t(stack.back())].partner = k;
                stack.pop_back();
            }
        }
    }

    std::vector<RichSpan> spans;
    std::vector<std::optional<Color>> colors;
    std::vector<int> sizes;
    int bold = 0;
    // Adds text in the current style, joining it to the previous span when the styles are equal,
    // so "a<i>b</i>c" becomes the single span "abc". Size 0 stands for the label's own size.
    auto append = [&](std::string_view text) {
        RichSpan style{{},
                       colors.empty() ? std::nullopt : colors.back(),
                       sizes.empty() ? 0 : sizes.back(),
                       bold > 0};
        if (!spans.empty() && spans.back().color == style.color &&
            spans.back().size == style.size && spans.back().bold == style.bold) {
            spans.back().text.append(text);
            return;
        }
        style.text.assign(text);
        spans.push_back(std::move(style));
    };
    for (const Token& t : tokens) {
        if (t.kind == TagKind::Text || t.partner < 0) {
            append(t.raw);
            continue;
        }
        // Only paired tags get here, and the pairing nests them properly, so every pop has its
        // push. An italic pair is removed from the text but changes no style.
        bool open = t.kind == TagKind::Open;
        if (t.name == "color") {
            if (open)
                colors.push_back(t.color);
            else
                colors.pop_back();
        } else if (t.name == "size") {
            if (open)
                sizes.push_back(t.size);
            else
                sizes.pop_back();
        } else if (t.name == "b") {
            bold += open ? 1 : -1;
        }
    }
    return spans;
}

// --- faces ------------------------------------------------------------------------------------

bool IsEmojiCodePoint(char32_t cp) {
    // These code points count as emoji on their own; SplitFaceRuns takes others only with a
    // variation selector, as a keycap or as a fallback. Flag letters lie in this first range too.
    if (cp >= 0x1F000 && cp <= 0x1FAFF) return true;
    static constexpr char32_t kBmp[][2] = {
        {0x231A, 0x231B}, {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3}, {0x25FD, 0x25FE},
        {0x2614, 0x2615}, {0x2648, 0x2653}, {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
        {0x26AA, 0x26AB}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26CE, 0x26CE}, {0x26D4, 0x26D4},
        {0x26EA, 0x26EA}, {0x26F2, 0x26F3}, {0x26F5, 0x26F5}, {0x26FA, 0x26FA}, {0x26FD, 0x26FD},
        {0x2705, 0x2705}, {0x270A, 0x270B}, {0x2728, 0x2728}, {0x274C, 0x274C}, {0x274E, 0x274E},
        {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF},
        {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50}, {0x2B55, 0x2B55}};
    for (const auto& r : kBmp)
        if (cp >= r[0] && cp <= r[1]) return true;
    return false;
}

namespace {

// Symbols that may go to the emoji face, but only when the CJK face has no glyph for them.
bool IsSymbol(char32_t cp) {
    return (cp >= 0x2000 && cp <= 0x2BFF) || cp == 0xA9 || cp == 0xAE || cp == 0x3030 ||
           cp == 0x303D || cp == 0x3297 || cp == 0x3299;
}
bool IsRegional(char32_t cp) {
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}
// Code points that extend the emoji before them: the emoji variation selector, skin tones, the
// enclosing keycap and tag characters.
bool IsModifier(char32_t cp) {
    return cp == 0xFE0F || (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x20E3 ||
           (cp >= 0xE0020 && cp <= 0xE007F);
}
// Takes i by value, so looking ahead doesn't move the caller. At the end of the string it returns
// 0, which matches none of the tests made on it.
char32_t PeekCodePoint(std::string_view s, size_t i) {
    return i < s.size() ? NextCodePoint(s, i) : 0;
}

}  // namespace

void SplitFaceRuns(std::string_view s, std::vector<FaceRun>& out,
                   const std::function<bool(char32_t)>& cjkHas) {
    // The runs cover s without gaps, in order, as byte ranges [begin, end); touching runs of one
    // face are merged. An empty cjkHas turns off the fallback for symbols.
    out.clear();
    auto push = [&](size_t b, size_t e, bool emoji) {
        if (e <= b) return;
        if (!out.empty() && out.back().emoji == emoji && out.back().end == b)
            out.back().end = e;
        else
            out.push_back({b, e, emoji});
    };
    size_t i = 0;
    while (i < s.size()) {
        size_t start = i;
        char32_t cp = NextCodePoint(s, i);
        char32_t next = PeekCodePoint(s, i);
        // Digits, '#' and '*' are ordinary text unless a keycap mark follows, directly or after
        // U+FE0F. That selector takes three bytes in UTF-8, hence i + 3.
        bool keycap = (cp == '#' || cp == '*' || (cp >= '0' && cp <= '9')) &&
                      (next == 0x20E3 || (next == 0xFE0F && PeekCodePoint(s, i + 3) == 0x20E3));
        // U+FE0E asks for the text look and overrides all the rest. The cp > 0x7F test keeps a
        // plain digit followed by U+FE0F out of the emoji face.
        bool emoji =
            next != 0xFE0E && (IsEmojiCodePoint(cp) || keycap || (next == 0xFE0F && cp > 0x7F) ||
                               (cjkHas && IsSymbol(cp) && !cjkHas(cp)));
        if (!emoji) {
            push(start, i, false);
            continue;
        }
        // The rest of the sequence: modifiers, a second flag letter, ZWJ-joined parts.
        bool flagOpen = IsRegional(cp);
        // Extends the sequence while the next code point belongs to it. flagOpen allows one more
        // regional letter, as a flag is a pair; a joiner takes the code point after it along, so a
        // joined family stays whole. j is tried first and i moves only on a match.
        for (;;) {
            size_t j = i;
            if (j >= s.size()) break;
            char32_t n = NextCodePoint(s, j);
            if (IsModifier(n)) {
                i = j;
            } else if (flagOpen && IsRegional(n)) {
                i = j;
                flagOpen = false;
            } else if (n == 0x200D && j < s.size()) {
                NextCodePoint(s, j);
                i = j;
            } else {
                break;
            }
        }
        push(start, i, true);
    }
}

// --- layout -----------------------------------------------------------------------------------

namespace {

// Scripts written without spaces, where each character becomes its own piece and a line may break
// on either side of it.
bool IsCjkBreakable(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Punctuation that never starts a line.
bool IsClosingPunct(char32_t cp) {
    switch (cp) {
        case 0x3001:
        case 0x3002:
        case 0xFF0C:
        case 0xFF0E:
        case 0xFF01:
        case 0xFF1F:
        case 0xFF1A:
        case 0xFF1B:
        case 0xFF09:
        case 0xFF3D:
        case 0xFF5D:
        case 0x300B:
        case 0x300D:
        case 0x300F:
        case 0x3011:
        case 0x3015:
        case 0x3017:
        case 0x3019:
        case 0x301B:
        case 0x2026:
        case 0x00B7:
        case 0xFF5E:
        case 0x30FC:
        case 0x2019:
        case 0x201D:
            return true;
        default:
            return false;
    }
}

enum class PieceKind { Word, Space, Newline, Glyph };
// The smallest unit that line filling moves. text views the span's string, so the spans must not
// change while pieces exist; width is in reference pixels.
struct Piece {
    int span;
    bool emoji;
    PieceKind kind;
    std::string_view text;
    bool noBreakBefore = false;
    float width = 0;
};

}  // namespace

// Text::RenderTexture uses this same rounding to pick its font, so glyphs take the room measured
// for them. Size 25 at scale 1.25 is 31.25, drawn at 31; the result is never below 1.
int DrawnFontSize(int size, float scale) {
    return std::max(1, int(std::lround(float(size) * scale)));
}

// Size 40 at scale 1.25 is measured at 50; if that comes to 123 pixels, the width is 123 / 1.25 =
// 98.4 reference pixels.
float MeasureDrawn(Fonts& fonts, FontKey key, std::string_view text, float scale) {
    key.size = DrawnFontSize(key.size, scale);
    return float(fonts.Measure(key, text)) / scale;
}

void LayoutText(const std::vector<RichSpan>& spans, const LayoutOptions& o, Fonts& fonts,
                TextLayout& out) {
    // The previous contents of out are replaced. A negative wrapWidth turns wrapping off, so only
    // newlines start lines.
    out.lines.clear();
    out.width = out.height = 0;
    auto keyOf = [&](int span, bool emoji) {
        const RichSpan& sp = spans[size_t(span)];
        return FontKey{sp.size > 0 ? sp.size : o.size, sp.bold || o.bold, emoji, o.script, 0};
    };
    std::function<bool(char32_t)> has = [&](char32_t cp) { return fonts.CjkHas(cp); };
    // Guards the divisions by k below against a zero or negative scale.
    const float k = o.scale > 0 ? o.scale : 1;
    auto drawn = [k](int size) { return DrawnFontSize(size, k); };
    auto measure = [&](FontKey key, std::string_view text) {
        return MeasureDrawn(fonts, key, text, k);
    };
    auto lineSkip = [&](int size, bool bold) {
        return float(fonts.LineSkip(drawn(size), bold)) / k;
    };
    auto ascentOf = [&](int size, bool bold) { return float(fonts.Ascent(drawn(size), bold)) / k; };

    // 1. Pieces: the units a line may break between.
    std::vector<Piece> pieces;
    std::vector<FaceRun> runs;
    for (int si = 0; si < int(spans.size()); ++si) {
        std::string_view text = spans[size_t(si)].text;
        SplitFaceRuns(text, runs, has);
        for (const FaceRun& run : runs) {
            // A whole emoji run is one piece. Neighbouring emoji therefore stay on one line, and
            // since only words are cut, a run wider than the line sticks out.
            if (run.emoji) {
                pieces.push_back(
                    {si, true, PieceKind::Glyph, text.substr(run.begin, run.end - run.begin)});
                continue;
            }
            size_t i = run.begin;
            // npos means no word is open. A word runs until a blank, a newline, a breakable
            // character or the end of the face run, and endWord does nothing when none is open.
            size_t wordStart = std::string_view::npos;
            auto endWord = [&](size_t at) {
                if (wordStart != std::string_view::npos)
                    pieces.push_back(
                        {si, false, PieceKind::Word, text.substr(wordStart, at - wordStart)});
                wordStart = std::string_view::npos;
            };
            while (i < run.end) {
                size_t start = i;
                char32_t cp = NextCodePoint(text, i);
                if (cp == '\n') {
                    endWord(start);
                    pieces.push_back({si, false, PieceKind::Newline, text.substr(start, 1)});
                } else if (cp == ' ' || cp == '\t' || cp == 0x3000) {
                    endWord(start);
                    // Blanks that touch in the same span grow one piece. The pointer comparison
                    // shows that the previous piece ends exactly where this blank starts.
                    if (!pieces.empty() && pieces.back().kind == PieceKind::Space &&
                        pieces.back().span == si &&
                        pieces.back().text.data() + pieces.back().text.size() ==
                            text.data() + start)
                        pieces.back().text =
                            text.substr(size_t(pieces.back().text.data() - text.data()),
                                        i - size_t(pieces.back().text.data() - text.data()));
                    else
                        pieces.push_back(
                            {si, false, PieceKind::Space, text.substr(start, i - start)});
                } else if (IsCjkBreakable(cp) || IsClosingPunct(cp)) {
                    endWord(start);
                    pieces.push_back({si, false, PieceKind::Glyph, text.substr(start, i - start),
                                      IsClosingPunct(cp)});
                } else if (cp != '\r') {
                    if (wordStart == std::string_view::npos) wordStart = start;
                }
            }
            endWord(run.end);
        }
    }
    // A word glued to the previous piece (no space between, e.g. across a colour change)
    // may not be split from it.
    for (size_t k = 1; k < pieces.size(); ++k)
        if (pieces[k].kind == PieceKind::Word && pieces[k - 1].kind == PieceKind::Word)
            pieces[k].noBreakBefore = true;
    for (Piece& p : pieces)
        if (p.kind != PieceKind::Newline) p.width = measure(keyOf(p.span, p.emoji), p.text);

    // 2. Greedy lines.
    struct LinePieces {
        // Points into pieces and splitParts, so neither vector may reallocate once lines are being
        // filled.
        std::vector<const Piece*> items;
        float width = 0;
        bool wrapped = false;  // started by wrapping, not by a newline
    };
    std::vector<LinePieces> lines(1);
    std::vector<Piece> splitParts;  // pieces of words too long for a line
    splitParts.reserve(64);
    bool wrap = o.wrapWidth >= 0;
    auto place = [&](const Piece* p) {
        LinePieces& line = lines.back();
        // A space that overflows ends the line; the next piece starts the wrapped one.
        if (wrap && p->kind == PieceKind::Space && line.width + p->width > o.wrapWidth &&
            !line.items.empty()) {
            lines.emplace_back();
            lines.back().wrapped = true;
            return;
        }
        // Only wrapped lines drop leading spaces; after a newline they are kept, so indentation
        // survives.
        if (p->kind == PieceKind::Space && line.wrapped && line.items.empty())
            return;  // no space at the start of a wrapped line
        // With wrapWidth 100, a word of 60, a space of 10 and another word of 60 would reach 130,
        // so the second word starts a new line. A piece with noBreakBefore stays and may overhang,
        // and the first piece of a line is accepted at any width, so no line is left empty for its
        // sake.
        if (wrap && !line.items.empty() && p->kind != PieceKind::Space && !p->noBreakBefore &&
            line.width + p->width > o.wrapWidth) {
            lines.emplace_back();
            lines.back().wrapped = true;
        }
        // lines.back() is read again because emplace_back may have moved the vector, leaving the
        // reference line dangling.
        lines.back().items.push_back(p);
        lines.back().width += p->width;
    };
    // Long words are cut between characters; keep the parts' storage stable.
    size_t longParts = 0;
    // Counting bytes gives an upper limit for the number of characters, so the reserve below is
    // enough and pointers to the parts stay valid.
    for (const Piece& p : pieces)
        if (wrap && p.kind == PieceKind::Word && p.width > o.wrapWidth) longParts += p.text.size();
    splitParts.reserve(longParts + 1);
    for (const Piece& p : pieces) {
        if (p.kind == PieceKind::Newline) {
            lines.emplace_back();
            continue;
        }
        // The parts go on from the current line instead of starting a fresh one. Eight characters
        // of width 30 on an empty line of width 100 are laid out as 3, 3 and 2. The first part
        // keeps the word's tie to the piece before it.
        if (wrap && p.kind == PieceKind::Word && p.width > o.wrapWidth) {
            FontKey key = keyOf(p.span, p.emoji);
            size_t i = 0;
            bool first = true;
            while (i < p.text.size()) {
                size_t start = i;
                NextCodePoint(p.text, i);
                Piece part = p;
                part.text = p.text.substr(start, i - start);
                part.width = measure(key, part.text);
                part.noBreakBefore = first ? p.noBreakBefore : false;
                first = false;
                splitParts.push_back(part);
                place(&splitParts.back());
            }
            continue;
        }
        place(&p);
    }

    // 3. Runs: neighbouring pieces of one span and face, measured together.
    float y = 0;
    for (LinePieces& lp : lines) {
        // Trailing spaces take no room.
        while (!lp.items.empty() && lp.items.back()->kind == PieceKind::Space) lp.items.pop_back();
        TextLine line;
        int lineSize = o.size;
        for (const Piece* p : lp.items) {
            if (!line.runs.empty()) {
                TextRun& last = line.runs.back();
                const RichSpan& sp = spans[size_t(p->span)];
                // Pieces join the last run when face, colour, size and weight agree, even across
                // spans. A run that has reached 4096 bytes is closed and a new one begun.
                if (last.emoji == p->emoji && last.color == sp.color &&
                    last.size == keyOf(p->span, false).size &&
                    last.bold == keyOf(p->span, false).bold && last.text.size() < 4096) {
                    last.text.append(p->text);
                    continue;
                }
            }
            TextRun run;
            FontKey key = keyOf(p->span, p->emoji);
            run.text.assign(p->text);
            run.size = key.size;
            run.bold = key.bold;
            run.emoji = p->emoji;
            run.color = spans[size_t(p->span)].color;
            line.runs.push_back(std::move(run));
        }
        float x = 0;
        float skip = 0, ascent = 0;
        for (TextRun& run : line.runs) {
            run.x = x;
            // The joined text is measured again because the widths of its pieces, each rounded and
            // without kerning between them, may not add up to the width of the whole.
            run.width = measure({run.size, run.bold, run.emoji, o.script, 0}, run.text);
            x += run.width;
            lineSize = std::max(lineSize, run.size);
            // The tallest run sets the line's height and baseline, so smaller text beside it rests
            // on the same baseline.
            skip = std::max(skip, lineSkip(run.size, run.bold));
            ascent = std::max(ascent, ascentOf(run.size, run.bold));
        }
        // A blank line has no run to take a height from, so it uses the label's own font.
        if (line.runs.empty()) {
            skip = lineSkip(o.size, o.bold);
            ascent = ascentOf(o.size, o.bold);
        }
        line.width = x;
        line.ascent = ascent;
        line.height = skip * o.lineSpacing;
        line.y = y;
        y += line.height;
        out.width = std::max(out.width, line.width);
        out.lines.push_back(std::move(line));
    }
    // The last line needs only its own glyphs' height, not the spacing after it.
    if (!out.lines.empty() && o.lineSpacing > 0)
        y = out.lines.back().y + out.lines.back().height / o.lineSpacing;
    out.height = y;
    // A second pass, since the widest line is known only now. Lines are aligned within that width,
    // not the wrap width; Text::Draw then places the block in its rect. With a widest line of 200,
    // a line of 120 starts at 0, 40 or 80 for align 0, 1 or 2.
    for (TextLine& line : out.lines)
        line.x = (out.width - line.width) * float(std::clamp(o.align, 0, 2)) / 2;
}

}  // namespace Engine
