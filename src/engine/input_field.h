#pragma once
// A one-line text entry. A click focuses it (SDL text input starts) and puts the caret at the
// clicked character; typed text (SDL text events) and Ctrl+V go in at the caret; Left/Right,
// Home/End move it; Backspace and Delete remove the character before / after it; Enter or a
// click elsewhere ends the edit.
//
//   content type   what typing accepts: anything on one line, digits, a code (ASCII letters and
//                  digits), a name (letters of any script, single spaces, - and ', each word's
//                  first Latin letter capitalised), or a password (anything, shown masked)
//   characterLimit counts characters (0: none); text set from code is cut to it as well
//
// The text component shows the text literally: rich-text markup a player types stays text.
#include <string>

#include "engine/button.h"
#include "engine/text.h"

namespace Engine {

class Image;

class InputField final : public Selectable, public IPointerClickHandler, public ITextInputHandler {
public:
    enum class ContentType { Standard, Digits, Code, Name, Password };
    static constexpr char kMaskChar = '*';

    void Start() override;
    void Update() override;
    void OnDisable() override;

    [[nodiscard]] const std::string& text() const { return text_; }
    // Sets the text (cut to the limit, not filtered) and calls onValueChanged when it changed.
    // The caret goes to the end.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    [[nodiscard]] int characterLimit() const { return characterLimit_; }
    void SetCharacterLimit(int n);
    [[nodiscard]] ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType type);
    // What the text component shows: the text, or one mask character per character.
    [[nodiscard]] std::string DisplayText() const;
    [[nodiscard]] Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* t);
    // Shown while the text is empty.
    [[nodiscard]] Graphic* placeholder() const { return placeholder_.Get(); }
    void SetPlaceholder(Graphic* g) { placeholder_ = g; }
    [[nodiscard]] bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField();

    // The caret as a count of characters before it.
    [[nodiscard]] int caretPosition() const;
    void SetCaretPosition(int characters);

    UIEvent<const std::string&>& onValueChanged() { return onValueChanged_; }
    UIEvent<const std::string&>& onEndEdit() { return onEndEdit_; }

    void OnPointerClick(const PointerEventData& e) override;
    void OnTextInput(const char* utf8) override;
    void OnKeyDown(int key, int mods) override;
    void OnDeselect() override;

private:
    void Insert(std::string_view utf8);
    void Replace(std::string text, size_t caret);
    void Refresh();
    void PlaceImeWindow(Vec3 caretWorld, float height);
    // Local x (in the text component's rect) of the caret before display character `chars`.
    [[nodiscard]] float CaretX(int chars);

    std::string text_;
    size_t caret_ = 0;  // byte offset, always at a character boundary
    int characterLimit_ = 0;
    ContentType contentType_ = ContentType::Standard;
    Ref<Text> textComponent_;
    Ref<Graphic> placeholder_;
    Ref<Image> caret_image_;
    bool focused_ = false;
    float blink_ = 0;
    UIEvent<const std::string&> onValueChanged_;
    UIEvent<const std::string&> onEndEdit_;
};

}  // namespace Engine
