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

TEST_F(TextLayoutTest, TraditionalScriptUsesItsOwnFace) {
    Fonts& f = w.renderer->fonts();
    EXPECT_NE(f.Font({40, false, false, TextScript::Simplified}),
              f.Font({40, false, false, TextScript::Traditional}));
}

}  // namespace
