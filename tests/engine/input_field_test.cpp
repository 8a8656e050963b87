#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/input.h"
#include "engine/input_field.h"
#include "engine/text.h"
#include "ui_test_util.h"

using namespace Engine;
using UiTest::At;

namespace {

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
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab中文"}));
}

TEST_F(InputFieldTest, BackspaceRemovesWholeCharacters) {
    Input::InjectClick(At(0, 0));
    Input::InjectText("a中😀");
    struct Case {
        const char* left;
    };
    for (Case c : {Case{"a中"}, Case{"a"}, Case{""}, Case{""}}) {
        Input::InjectKey(SDLK_BACKSPACE);
        EXPECT_EQ(field->text(), c.left);
    }
}

TEST_F(InputFieldTest, CharacterLimitCountsCharacters) {
    field->SetCharacterLimit(4);
    Input::InjectClick(At(0, 0));
    Input::InjectText("兑换");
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
    Input::InjectClick(At(0, 700));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"x", "xy"}));
    Input::InjectText("z");
    EXPECT_EQ(field->text(), "xy");
}

}  // namespace
