/*
 * Drives a text field with injected clicks, text and keys, then checks the stored text, the label
 * that shows it, the caret and the change and end-of-edit events. The fixture puts a 600 by 100
 * field at the screen centre, so a click at At(0, 0) focuses it. Its tests read results straight
 * after each injection, without running another frame. The last test builds its own worlds at two
 * window sizes and compares caret offsets with the measured width of the text before the caret.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/fonts.h"
#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "ui_test_util.h"

using namespace Engine;
using UiTest::At;

namespace {

// Both listeners append to a list, so a test can compare the whole history of events and notice an
// extra or missing one, not just a wrong last value.
class InputFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameObject* canvas = w.Canvas("Canvas");
        GameObject* box = UiTest::Box(canvas, "Field", {0, 0}, {600, 100});
        field = box->AddComponent<InputField>();
        GameObject* label = UiTest::Box(box, "Text", {0, 0}, {560, 80}, false);
        text = label->AddComponent<Text>("", 40);
        field->SetTextComponent(text);
        placeholder = UiTest::Box(box, "Placeholder", {0, 0}, {560, 80}, false)
                          ->AddComponent<Text>("Code", 40);
        field->SetPlaceholder(placeholder);
        field->onValueChanged().AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit().AddListener([this](const std::string& s) { ended.push_back(s); });
        w.app.Step();
    }
    std::vector<std::string> changes, ended;  // outlive the world, whose tear-down ends the edit
    UiTest::World w;
    InputField* field = nullptr;
    Text* text = nullptr;
    Text* placeholder = nullptr;
};

// Text that arrives before the click is dropped, not kept for later: the first "a" shows up
// neither in the field nor in the list of changes.
TEST_F(InputFieldTest, TypingNeedsFocusAndGoesToTheText) {
    Input::InjectText("a");
    EXPECT_EQ(field->text(), "");
    Input::InjectClick(At(0, 0));
    EXPECT_TRUE(field->isFocused());
    Input::InjectText("ab");
    Input::InjectText("中文");
    EXPECT_EQ(field->text(), "ab中文");
    EXPECT_EQ(text->text(), "ab中文");
    EXPECT_FALSE(placeholder->enabled());
    // One change is reported for each injected piece of text, not for each character, and it
    // carries the full text so far.
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab中文"}));
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCharacters) {
    Input::InjectClick(At(0, 0));
    Input::InjectText("a中😀");
    struct Case {
        const char* left;
    };
    // The three characters take 1, 3 and 4 bytes in UTF-8, and each key press must remove one of
    // them entirely. The repeated empty row shows that backspace in an empty field does nothing.
    for (Case c : {Case{"a中"}, Case{"a"}, Case{""}, Case{""}}) {
        Input::InjectKey(SDLK_BACKSPACE);
        EXPECT_EQ(field->text(), c.left);
    }
}

TEST_F(InputFieldTest, CharacterLimitCountsCharacters) {
    field->SetCharacterLimit(4);
    Input::InjectClick(At(0, 0));
    Input::InjectText("兑换");
    // Two of the four places are taken, so this piece is cut to its first two characters instead
    // of being refused as a whole.
    Input::InjectText("码ABC");
    EXPECT_EQ(field->text(), "兑换码A");
    Input::InjectText("Z");
    EXPECT_EQ(field->text(), "兑换码A");
}

TEST_F(InputFieldTest, PasteKeepsOneLineAndTheLimit) {
    field->SetCharacterLimit(6);
    Input::SetClipboardText("AB\nCD EFGH");
    Input::InjectClick(At(0, 0));
    Input::InjectKey(SDLK_v, KMOD_LCTRL);
    // The line break is dropped before the limit is applied: "ABCD EFGH" is cut to six characters.
    // Had the break used up a place, the result would end at the space.
    EXPECT_EQ(field->text(), "ABCD E");
    Input::InjectKey(SDLK_v);  // a plain v is not a paste
    EXPECT_EQ(field->text(), "ABCD E");
}

TEST_F(InputFieldTest, EnterOrAClickElsewhereEndsTheEdit) {
    Input::InjectClick(At(0, 0));
    Input::InjectText("x");
    Input::InjectKey(SDLK_RETURN);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"x"}));
    Input::InjectClick(At(0, 0));
    Input::InjectText("y");
    // The field reaches only 50 units above the centre, so this click lands outside it. The second
    // edit continued after the "x" left by the first, hence "xy" in the event.
    Input::InjectClick(At(0, 700));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"x", "xy"}));
    Input::InjectText("z");
    EXPECT_EQ(field->text(), "xy");
}

TEST_F(InputFieldTest, ContentTypesFilterWhatIsTyped) {
    using CT = InputField::ContentType;
    struct Case {
        CT type;
        const char* typed;
        const char* text;
        const char* shown;
    };
    // Digits takes ASCII digits only, so the Arabic-Indic three is dropped. Name drops leading
    // separators, folds a double space into one and capitalises after a space or hyphen but not
    // after an apostrophe, which gives "O'neil-Smith". Its letters may come from other scripts,
    // while digits, punctuation and emoji are removed. Password keeps the real text and shows one
    // asterisk per character, four here, not one per byte.
    const Case cases[] = {
        {CT::Digits, "a1b2 3٣", "123", "123"},
        {CT::Code, "ab-12 CD!é", "ab12CD", "ab12CD"},
        {CT::Name, " john  o'neil-smith jr", "John O'neil-Smith Jr", "John O'neil-Smith Jr"},
        {CT::Name, "王 小明1。😀", "王 小明", "王 小明"},
        {CT::Name, "-'a", "A", "A"},
        // Typed markup stays text: the label shows it literally.
        {CT::Standard, "a\tb<b>x</b>", "ab<b>x</b>", "ab<b>x</b>"},
        {CT::Password, "p4 中", "p4 中", "****"},
    };
    for (const Case& c : cases) {
        // All rows share one field, so each starts by clearing the text, and the Enter at its end
        // closes the edit before the next content type is set.
        field->SetText("");
        field->SetContentType(c.type);
        Input::InjectClick(At(0, 0));
        Input::InjectText(c.typed);
        EXPECT_EQ(field->text(), c.text) << c.typed;
        EXPECT_EQ(text->text(), c.shown) << c.typed;
        Input::InjectKey(SDLK_RETURN);
    }
    EXPECT_FALSE(text->supportRichText());
}

TEST_F(InputFieldTest, TheCaretMovesAndEditsWhereItStands) {
    Input::InjectClick(At(0, 0));
    Input::InjectText("ab中");
    struct Step {
        int key;  // 0: type `typed`
        const char* typed;
        const char* text;  // after the step
        int caret;
    };
    // Each row continues from the state the previous one left, so their order matters. The caret
    // counts characters, not bytes: typing "X😀" at 1 moves it to 3. At either end the keys that
    // have nowhere to go or nothing to remove leave both text and caret alone.
    const Step steps[] = {
        {SDLK_LEFT, "", "ab中", 2},      {SDLK_LEFT, "", "ab中", 1},
        {0, "X😀", "aX😀b中", 3},          {SDLK_HOME, "", "aX😀b中", 0},
        {SDLK_LEFT, "", "aX😀b中", 0},    {SDLK_DELETE, "", "X😀b中", 0},
        {SDLK_RIGHT, "", "X😀b中", 1},    {SDLK_RIGHT, "", "X😀b中", 2},
        {SDLK_BACKSPACE, "", "Xb中", 1}, {SDLK_END, "", "Xb中", 3},
        {SDLK_RIGHT, "", "Xb中", 3},     {SDLK_DELETE, "", "Xb中", 3},
        {SDLK_BACKSPACE, "", "Xb", 2},   {SDLK_HOME, "", "Xb", 0},
        {SDLK_BACKSPACE, "", "Xb", 0},   {0, "1", "1Xb", 1},
    };
    for (const Step& s : steps) {
        if (s.key)
            Input::InjectKey(s.key);
        else
            Input::InjectText(s.typed);
        EXPECT_EQ(field->text(), s.text);
        EXPECT_EQ(field->caretPosition(), s.caret) << s.text;
    }
    // A limit also holds for text typed in the middle.
    field->SetCharacterLimit(4);
    field->SetCaretPosition(1);
    Input::InjectText("yz");
    // "1Xb" leaves room for one more character under the limit of 4, so only "y" goes in and the
    // caret advances by one, from 1 to 2.
    EXPECT_EQ(field->text(), "1yXb");
    EXPECT_EQ(field->caretPosition(), 2);
}

TEST_F(InputFieldTest, AClickPutsTheCaretAtTheNearestCharacter) {
    text->SetAlignment(TextAnchor::MiddleLeft);
    Input::InjectClick(At(0, 0));
    Input::InjectText("aaaa");
    Input::InjectKey(SDLK_RETURN);
    const float w = text->preferredWidth();
    ASSERT_GT(w, 0);
    // The label is 560 wide and centred, and left alignment starts the text at this edge, so a
    // click position can be given as a share of the text's width.
    const float left = -280;  // the label's left edge
    struct Case {
        float at;  // share of the text's width
        int caret;
    };
    // Four equal letters put a caret stop at every quarter of the width. 0.55 is 2.2 letters and
    // rounds to 2, 0.7 is 2.8 and rounds to 3, and a click far past the text stops at 4.
    for (const Case c : {Case{0.05f, 0}, Case{0.55f, 2}, Case{0.7f, 3}, Case{3.0f, 4}}) {
        Input::InjectClick(At(left + w * c.at, 0));
        EXPECT_TRUE(field->isFocused());
        EXPECT_EQ(field->caretPosition(), c.caret) << c.at;
    }
    // The caret is drawn where the click put it: further right for a later position.
    auto caretX = [&] {
        for (int i = 0; i < text->gameObject()->ChildCount(); ++i)
            if (auto* go = text->gameObject()->Child(i); go->name() == "Caret")
                return go->localPosition().x;
        // If no caret child exists, both readings return this value and their difference is 0,
        // which fails the check below.
        return -1e9f;
    };
    field->SetCaretPosition(1);
    const float x1 = caretX();
    field->SetCaretPosition(3);
    // Positions 1 and 3 lie two of the four letters apart, which is half the width. Taking a
    // difference cancels whatever fixed offset the caret has.
    EXPECT_NEAR(caretX() - x1, w / 2, 1.0f);
}

}  // namespace

namespace {
// The caret stands where the drawn text puts its characters, at any window scale: a label is
// measured at the whole-pixel size it is drawn at, and so is the caret.
TEST(InputFieldCaret, StandsAtTheDrawnCharactersAtAnyScale) {
    // Against the 1080 by 1920 reference screen these are scales of a quarter and a half, where
    // size 37 becomes 9.25 and 18.5 pixels. Neither is whole, so a caret measured at the unrounded
    // size would drift from the drawn letters.
    for (auto [width, height] : {std::pair{270, 480}, {540, 960}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        UiTest::World w{width, height};
        if (!w.renderer->fonts().valid()) GTEST_SKIP() << "Noto Sans CJK is not installed";
        GameObject* canvas = w.Canvas("Canvas");
        GameObject* box = UiTest::Box(canvas, "Field", {0, 0}, {900, 100});
        auto* field = box->AddComponent<InputField>();
        auto* text = UiTest::Box(box, "Text", {0, 0}, {860, 80}, false)->AddComponent<Text>("", 37);
        text->SetAlignment(TextAnchor::MiddleLeft);
        field->SetTextComponent(text);
        const std::string typed = "Wide words wander";
        field->SetText(typed);
        // What the text alone measures up to each character, laid out the same way.
        auto* prefix =
            UiTest::Box(canvas, "Prefix", {0, 300}, {860, 80}, false)->AddComponent<Text>("", 37);
        w.app.Step();
        Input::InjectClick(At(0, 0));  // focused, the field shows its caret
        ASSERT_TRUE(field->isFocused());
        auto caretAt = [&](int chars) {
            field->SetCaretPosition(chars);
            for (int i = 0; i < text->gameObject()->ChildCount(); ++i)
                if (auto* go = text->gameObject()->Child(i); go->name() == "Caret")
                    return go->localPosition().x;
            return -1e9f;
        };
        // Later positions are compared as distances from this one, which takes the label's left
        // edge out of the sum.
        const float start = caretAt(0);
        for (int chars : {2, 4, 10, 15}) {  // none ends on a space (a line drops those)
            // The text is plain ASCII, so cutting by bytes gives the same prefix as counting
            // characters: 10 yields "Wide words".
            prefix->SetText(typed.substr(0, size_t(chars)));
            EXPECT_NEAR(caretAt(chars) - start, prefix->preferredWidth(), 0.5f) << chars;
        }
    }
}
}  // namespace
