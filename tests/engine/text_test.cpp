#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/fonts.h"
#include "engine/text.h"
#include "engine/text_layout.h"
#include "ui_test_util.h"

using namespace Engine;

namespace {

std::vector<std::string> Lines(const TextLayout& layout) {
    std::vector<std::string> out;
    for (const TextLine& line : layout.lines) {
        std::string s;
        for (const TextRun& run : line.runs) s += run.text;
        out.push_back(s);
    }
    return out;
}

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!w.renderer->fonts().valid()) GTEST_SKIP() << "Noto Sans CJK is not installed";
    }
    // Width of `s` in one line at the test size.
    float Width(const std::string& s) { return float(w.renderer->fonts().Measure({40}, s)); }
    TextLayout Layout(const std::string& s, float wrap) {
        TextLayout out;
        LayoutOptions o;
        o.size = 40;
        o.wrapWidth = wrap;
        LayoutText({{s}}, o, w.renderer->fonts(), out);
        return out;
    }
    UiTest::World w;
};

TEST_F(TextLayoutTest, CjkWrapsBetweenAnyTwoCharacters) {
    // Room for three characters and a bit: 7 characters make lines of 3, 3, 1.
    float wrap = Width("一二三") + 5;
    EXPECT_EQ(Lines(Layout("一二三四五六七", wrap)),
              (std::vector<std::string>{"一二三", "四五六", "七"}));
}

TEST_F(TextLayoutTest, LatinWrapsAtSpacesOnly) {
    float wrap = Width("hello world") + 2;
    EXPECT_EQ(Lines(Layout("hello world again", wrap)),
              (std::vector<std::string>{"hello world", "again"}));
    // A word longer than the line is cut between letters rather than overflowing.
    auto long_ = Lines(Layout("abcdefghijklmnop", Width("abcde") + 1));
    EXPECT_GT(long_.size(), 2u);
    for (auto& l : long_) EXPECT_LE(Width(l), Width("abcde") + 1) << l;
}

TEST_F(TextLayoutTest, ClosingPunctuationStaysOnTheLine) {
    float wrap = Width("一二三") + 2;
    auto lines = Lines(Layout("一二三，四", wrap));
    EXPECT_EQ(lines.front(), "一二三，");
}

TEST_F(TextLayoutTest, NewlinesAndAlignment) {
    TextLayout out;
    LayoutOptions o;
    o.size = 40;
    o.align = 2;
    LayoutText({{"ab\nabcdef"}}, o, w.renderer->fonts(), out);
    ASSERT_EQ(out.lines.size(), 2u);
    EXPECT_FLOAT_EQ(out.lines[0].x + out.lines[0].width, out.width);  // right-aligned
    EXPECT_GT(out.lines[1].y, out.lines[0].y);
}

TEST_F(TextLayoutTest, SizeMarkupMakesTallerLines) {
    TextLayout small, big;
    LayoutOptions o;
    o.size = 30;
    LayoutText(ParseRichText("x"), o, w.renderer->fonts(), small);
    LayoutText(ParseRichText("x<size=60>y</size>"), o, w.renderer->fonts(), big);
    EXPECT_GT(big.height, small.height * 1.5f);
    ASSERT_EQ(big.lines[0].runs.size(), 2u);
    EXPECT_EQ(big.lines[0].runs[1].size, 60);
}

TEST_F(TextLayoutTest, EmojiRunsUseTheEmojiFace) {
    if (!w.renderer->fonts().hasEmoji()) GTEST_SKIP() << "no emoji font";
    TextLayout out = Layout("奖励😀", -1);
    ASSERT_EQ(out.lines[0].runs.size(), 2u);
    EXPECT_TRUE(out.lines[0].runs[1].emoji);
    EXPECT_GT(out.lines[0].runs[1].width, 20);  // scaled to the text size, not the 136 px strike
    EXPECT_LT(out.lines[0].runs[1].width, 80);
}

TEST_F(TextLayoutTest, LabelTextureIsRemadeOnlyWhenItsLookChanges) {
    GameObject* canvas = w.Canvas("Canvas");
    GameObject* go = UiTest::Box(canvas, "Label", {0, 0}, {400, 100}, false);
    auto* text = go->AddComponent<Text>("金币 x100", 40);
    w.app.Step(3);
    EXPECT_EQ(text->renderCount(), 1);
    text->SetAlpha(0.5f);  // fades do not re-render
    text->SetText("金币 x100");
    w.app.Step(2);
    EXPECT_EQ(text->renderCount(), 1);
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    std::vector<Change> changes = {
        {"text", [&] { text->SetText("金币 x200"); }},
        {"size", [&] { text->SetFontSize(50); }},
        {"colour", [&] { text->SetColor(Color::Hex(0xFF0000)); }},
        {"wrap width",
         [&] {
             RectTransform::Of(go)->SetSizeDelta({100, 100});
         }},
    };
    int expected = 1;
    for (auto& c : changes) {
        c.apply();
        w.app.Step(2);
        EXPECT_EQ(text->renderCount(), ++expected) << c.what;
    }
}

// One face is open per font file and set to each size as it is asked for: measures taken in any
// order are those of that size, and the rendered runs the cache keeps stay within its budget.
TEST_F(TextLayoutTest, OneFaceServesEverySizeAndTheRunCacheStaysWithinItsBudget) {
    Fonts& f = w.renderer->fonts();
    const std::string word = "Level 12 关卡";
    std::vector<int> widths, skips;
    for (int size : {20, 36, 40, 57, 80}) {
        widths.push_back(f.Measure({size}, word));
        skips.push_back(f.LineSkip(size, false));
    }
    for (size_t i = 1; i < widths.size(); ++i) {
        EXPECT_GT(widths[i], widths[i - 1]);
        EXPECT_GT(skips[i], skips[i - 1]);
    }
    // The other way round, and bold and outlined in between: the same figures.
    int k = 4;
    for (int size : {80, 57, 40, 36, 20}) {
        (void)f.Measure({size + 1, true, false, TextScript::Simplified, 2}, word);
        EXPECT_EQ(f.Measure({size}, word), widths[size_t(k)]) << size;
        EXPECT_EQ(f.LineSkip(size, false), skips[size_t(k--)]) << size;
    }
    size_t most = 0;
    for (int i = 0; i < 600; ++i) {
        ASSERT_NE(f.RenderRun({30 + i % 50}, "run " + std::to_string(i)), nullptr);
        most = std::max(most, f.cachedRunBytes());
    }
    EXPECT_LE(most, size_t(2) << 20);
    EXPECT_GT(f.cachedRuns(), 10u);
}

TEST_F(TextLayoutTest, TraditionalScriptUsesItsOwnFace) {
    Fonts& f = w.renderer->fonts();
    EXPECT_NE(f.Font({40, false, false, TextScript::Simplified}),
              f.Font({40, false, false, TextScript::Traditional}));
}

}  // namespace

namespace {

// Partly covered pixels of a white word drawn in a window of `width` x `height` at `size`
// reference pixels: the soft rim round its glyphs.
int SoftPixels(int width, int height, int size) {
    UiTest::World w(width, height);
    if (!w.renderer->fonts().valid()) return -1;
    GameObject* label = UiTest::Box(w.Canvas("C"), "Word", {0, 0}, {800, 300}, false);
    label->AddComponent<Text>("Hilly", size)->SetColor(Color::White());
    w.renderer->DrawFrame();
    Vec2 tl = w.renderer->ReferenceToOutput(UiTest::At(-400, 150));
    Vec2 br = w.renderer->ReferenceToOutput(UiTest::At(400, -150));
    SDL_Rect r{int(tl.x), int(tl.y), int(br.x - tl.x), int(br.y - tl.y)};
    std::vector<Uint32> px(static_cast<size_t>(r.w) * static_cast<size_t>(r.h));
    SDL_RenderReadPixels(w.renderer->sdl(), &r, SDL_PIXELFORMAT_ARGB8888, px.data(), r.w * 4);
    int soft = 0;
    for (Uint32 p : px) {
        int g = int((p >> 8) & 0xFF);
        soft += g > 25 && g < 230;
    }
    return soft;
}

}  // namespace

// Drawn at twice the scale, a word at half the size is the same picture as the word at full size
// (its glyphs are drawn for the window's pixels); stretched from reference size, its soft rim
// would double.
TEST(TextScale, GlyphsAreDrawnAtTheWindowsPixelSize) {
    int reference = SoftPixels(1080, 1920, 80), doubled = SoftPixels(2160, 3840, 40);
    if (reference < 0) GTEST_SKIP() << "Noto Sans CJK is not installed";
    EXPECT_GT(reference, 50);
    EXPECT_LT(doubled, reference * 1.25)
        << "soft pixels at 2x: " << doubled << ", at 1x: " << reference;
}

// On a phone the labels are drawn at small pixel sizes, and a font size comes in whole pixels:
// 34 px at a quarter of the scale is drawn at 9 px, 6 % wider than 8.5 would be. Lines must
// break for the size they are drawn at, or the drawn line overruns its label and its last word
// is cut off ("back on tl").
TEST(TextScale, LinesBreakForTheSizeTheyAreDrawnAt) {
    const std::string sentence = "Continuing puts the last three tiles back on the board.";
    for (auto [width, height] : {std::pair{270, 480}, {390, 844}, {780, 1688}, {1080, 1920}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        UiTest::World w{width, height};
        if (!w.renderer->fonts().valid()) GTEST_SKIP() << "Noto Sans CJK is not installed";
        // The box is exactly as wide as the first line measured at reference size.
        const float box = float(
            w.renderer->fonts().Measure({34}, "Continuing puts the last three tiles back on the"));
        GameObject* go = UiTest::Box(w.Canvas("C"), "Label", {0, 0}, {box, 200}, false);
        auto* label = go->AddComponent<Text>(sentence, 34);
        label->SetWrap(true);
        const float k = Text::DrawScale(*w.renderer);
        EXPECT_GE(k, w.renderer->Scale()) << "drawn smaller than shown, then blurred up";
        const TextLayout& layout = label->Layout();
        ASSERT_FALSE(layout.lines.empty());
        for (const TextLine& line : layout.lines) {
            std::string text;
            for (const TextRun& run : line.runs) text += run.text;
            const int drawnSize = int(std::lround(34 * k));
            const float drawn = float(w.renderer->fonts().Measure({drawnSize}, text));
            // The label's picture is as wide as the layout: a wider drawn line is cut off.
            EXPECT_LE(drawn, layout.width * k + 1) << "\"" << text << "\" is cut off";
            EXPECT_LE(drawn, box * k * 1.03f) << "\"" << text << "\" overruns its label";
        }
    }
}
