#pragma once
// A one-line text entry: a click selects it (SDL text input starts), typed text goes in at
// the end with a blinking caret, Backspace deletes a character, Ctrl+V pastes, Enter or a
// click elsewhere ends the edit. characterLimit counts characters (0: none).
#include <string>

#include "engine/button.h"
#include "engine/text.h"

namespace Engine {

class Image;

class InputField final : public Selectable, public IPointerClickHandler, public ITextInputHandler {
public:
    void Start() override;
    void Update() override;
    void OnDisable() override;

    [[nodiscard]] const std::string& text() const { return text_; }
    // Sets the text (cut to the limit) and calls onValueChanged when it changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    [[nodiscard]] int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int n);
    [[nodiscard]] Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* t) { textComponent_ = t; }
    // Shown while the text is empty.
    [[nodiscard]] Graphic* placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* g) { placeholder_ = g; }
    [[nodiscard]] bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    UIEvent<const std::string&>& onValueChanged() { return onValueChanged_; }
    UIEvent<const std::string&>& onEndEdit() { return onEndEdit_; }

    void OnPointerClick(const PointerEventData& e) override;
    void OnTextInput(const char* utf8) override;
    void OnKeyDown(int key, int mods) override;
    void OnDeselect() override;

private:
    void Insert(std::string_view utf8);
    void Refresh();
    std::string text_;
    int characterLimit_ = 0;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    Ref<Image> caret_;
    bool focused_ = false;
    float blink_ = 0;
    UIEvent<const std::string&> onValueChanged_;
    UIEvent<const std::string&> onEndEdit_;
};

}  // namespace Engine
