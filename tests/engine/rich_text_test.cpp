/*
 * Checks how text is prepared before layout: markup is parsed into styled spans, a string is split
 * into runs for the text face and the emoji face, and UTF-8 is decoded. The first two are tables,
 * where each row pairs an input with its full expected result, so a new rule is covered by adding
 * a row. The remaining tests cover what a table row cannot express, such as a custom test for
 * missing glyphs or a broken byte sequence.
 */
#include <gtest/gtest.h>

#include "engine/text_layout.h"

using namespace Engine;

namespace {

// Fields left out of an expected span keep their defaults: no colour, size 0 and not bold.
struct SpanCase {
    const char* markup;
    std::vector<RichSpan> spans;
};

class RichTextTable : public ::testing::TestWithParam<SpanCase> {};

TEST_P(RichTextTable, Parses) {
    EXPECT_EQ(ParseRichText(GetParam().markup), GetParam().spans) << GetParam().markup;
}

const Color kRed = Color::Hex(0xFF0000);
const Color kGreen = Color::Hex(0x00FF00);

// An inner tag overrides the outer one until it closes, then the outer style returns. In the last
// row the colour's closing tag falls inside the size tag and so has no partner: both colour tags
// stay as text, while size 9 still applies to "b</color>".
INSTANTIATE_TEST_SUITE_P(
    Markup, RichTextTable,
    ::testing::Values(SpanCase{"plain", {{"plain"}}},
                      SpanCase{"a<Color=red>b</Color>c", {{"a"}, {"b", kRed}, {"c"}}},
                      SpanCase{"<color=#00FF00>g</color>", {{"g", kGreen}}},
                      SpanCase{"<color=#FF000080>h</color>",
                               {{"h", Color::Hex(0xFF0000, 128 / 255.f)}}},
                      SpanCase{"<size=25>s</size>", {{"s", std::nullopt, 25}}},
                      SpanCase{"<color=red>a<size=25>b</size>c</color>",
                               {{"a", kRed}, {"b", kRed, 25}, {"c", kRed}}},
                      SpanCase{"<color=red>a<color=#00FF00>b</color>c</color>",
                               {{"a", kRed}, {"b", kGreen}, {"c", kRed}}},
                      SpanCase{"<b>x</b>y", {{"x", std::nullopt, 0, true}, {"y"}}},
                      // Malformed markup stays as written.
                      SpanCase{"<color=red>open", {{"<color=red>open"}}},
                      SpanCase{"close</color>", {{"close</color>"}}},
                      SpanCase{"<color=nocolor>x</color>", {{"<color=nocolor>x</color>"}}},
                      SpanCase{"<size=abc>x</size>", {{"<size=abc>x</size>"}}},
                      SpanCase{"<foo>x</foo>", {{"<foo>x</foo>"}}},
                      SpanCase{"1 < 2 > 0", {{"1 < 2 > 0"}}},
                      SpanCase{"<color=red>a<size=9>b</color></size>",
                               {{"<color=red>a"}, {"b</color>", std::nullopt, 9}}}));

struct FaceCase {
    const char* text;
    std::vector<std::pair<std::string, bool>> runs;  // text of each run, emoji or not
};

class FaceRunTable : public ::testing::TestWithParam<FaceCase> {};

// Runs hold byte offsets into s, not character counts, so the string has to stay unchanged while
// they are used.
TEST_P(FaceRunTable, Splits) {
    std::string s = GetParam().text;
    std::vector<FaceRun> runs;
    SplitFaceRuns(s, runs);
    std::vector<std::pair<std::string, bool>> got;
    for (const FaceRun& r : runs) got.emplace_back(s.substr(r.begin, r.end - r.begin), r.emoji);
    EXPECT_EQ(got, GetParam().runs) << s;
}

// A joined sequence is never cut, and neighbouring emoji share a run. A digit counts as emoji just
// when keycap marks follow it, so the bare 2 stays text.
INSTANTIATE_TEST_SUITE_P(
    Faces, FaceRunTable,
    ::testing::Values(
        FaceCase{"金币100", {{"金币100", false}}},
        FaceCase{"得到😀奖励", {{"得到", false}, {"😀", true}, {"奖励", false}}},
        FaceCase{"👍🏽ok", {{"👍🏽", true}, {"ok", false}}},  // skin tone modifier
        FaceCase{"a👨‍👩‍👧b",
                 {{"a", false}, {"👨‍👩‍👧", true}, {"b", false}}},  // ZWJ family
        FaceCase{"🇨🇳🇯🇵", {{"🇨🇳🇯🇵", true}}},                                    // two flags, one run
        FaceCase{"❤️x", {{"❤️", true}, {"x", false}}},                 // text symbol + VS16
        FaceCase{"★☆", {{"★☆", false}}},                            // stars stay with the CJK face
        FaceCase{"1️⃣2", {{"1️⃣", true}, {"2", false}}}));  // keycap

TEST(FaceRuns, SymbolsTheCjkFaceLacksGoToEmoji) {
    std::string s = "a\u2602b";  // umbrella
    std::vector<FaceRun> runs;
    // The callback tells whether the text face has a glyph. Refusing the umbrella splits the
    // string into "a", the umbrella and "b".
    SplitFaceRuns(s, runs, [](char32_t cp) { return cp != 0x2602; });
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_TRUE(runs[1].emoji);
    // The vector still holds three runs here; a result of one shows that the call replaces old
    // contents.
    SplitFaceRuns(s, runs, [](char32_t) { return true; });
    EXPECT_EQ(runs.size(), 1u);
}

TEST(Utf8, InvalidBytesDecodeAsReplacement) {
    std::string s = "a\xE4\xB8x";  // a truncated three-byte character
    size_t i = 1;
    // E4 announces three bytes, but the "x" comes too early. The decoder moves on by a single
    // byte, from 1 to 2, so the text after the damage is not swallowed.
    EXPECT_EQ(NextCodePoint(s, i), 0xFFFDu);
    EXPECT_EQ(i, 2u);
    EXPECT_EQ(CodePointCount("中文ab"), 4u);
}

}  // namespace
