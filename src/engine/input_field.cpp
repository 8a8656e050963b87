#include "engine/input_field.h"

#include <SDL.h>

#include "engine/image.h"
#include "engine/input.h"
#include "engine/rect_transform.h"
#include "engine/text_layout.h"
#include "engine/time.h"

namespace Engine {
namespace {

// Cuts `s` to at most `limit` code points (0: no limit), never inside a character.
std::string CutToLimit(std::string s, int limit) {
    if (limit <= 0) return s;
    size_t i = 0;
    for (int n = 0; n < limit && i < s.size(); ++n) NextCodePoint(s, i);
    s.resize(i);
    return s;
}

}  // namespace

void InputField::Start() {
    Refresh();
}

void InputField::OnDisable() {
    if (focused_) DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::SetText(std::string text) {
    text = CutToLimit(std::move(text), characterLimit_);
    if (text == text_) return;
    text_ = std::move(text);
    Refresh();
    onValueChanged_.Invoke(text_);
}

void InputField::SetTextWithoutNotify(std::string text) {
    text_ = CutToLimit(std::move(text), characterLimit_);
    Refresh();
}

void InputField::SetCharacterLimit(int n) {
    characterLimit_ = std::max(0, n);
    SetText(text_);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
    blink_ = 0;
    Input::Get().Select(this);
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    if (Input::Get().selected() == this)
        Input::Get().Select(nullptr);  // calls OnDeselect
    else
        OnDeselect();
}

void InputField::OnDeselect() {
    if (!focused_) return;
    focused_ = false;
    Refresh();
    onEndEdit_.Invoke(text_);
}

void InputField::OnPointerClick(const PointerEventData&) {
    if (!focused_) ActivateInputField();
}

void InputField::Insert(std::string_view utf8) {
    std::string add;
    for (char ch : utf8)
        if (ch != '\n' && ch != '\r' && ch != '\t') add += ch;  // one line
    if (add.empty()) return;
    SetText(text_ + add);
}

void InputField::OnTextInput(const char* utf8) {
    if (focused_ && IsInteractable()) Insert(utf8);
    blink_ = 0;
}

void InputField::OnKeyDown(int key, int mods) {
    if (!focused_) return;
    blink_ = 0;
    if (key == SDLK_BACKSPACE) {
        if (text_.empty()) return;
        size_t i = text_.size() - 1;
        while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
        SetText(text_.substr(0, i));
    } else if (key == SDLK_v && (mods & KMOD_CTRL)) {
        Insert(Input::ClipboardText());
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        DeactivateInputField();
    }
}

void InputField::Update() {
    if (!focused_) return;
    blink_ += Time::unscaledDeltaTime();
    if (Image* caret = caret_.Get()) caret->SetEnabled(std::fmod(blink_, 1.0f) < 0.5f);
}

void InputField::Refresh() {
    Text* t = textComponent_.Get();
    if (t) t->SetText(text_);
    if (Graphic* ph = placeholder_.Get()) ph->SetEnabled(text_.empty() && !focused_);
    if (!t) return;
    Image* caret = caret_.Get();
    if (!caret && focused_) {
        GameObject* go = t->gameObject()->AddChild("Caret");
        caret = go->AddComponent<Image>();
        caret->SetRaycastTarget(false);
        caret_ = caret;
    }
    if (!caret) return;
    caret->gameObject()->SetActive(focused_);
    if (!focused_) return;
    caret->SetColor(t->color());
    // The caret sits after the last character of the (one-line) text.
    RectTransform* trt = t->rectTransform();
    Rect r = trt->rect();
    float w = t->preferredWidth();
    float x;
    switch (t->alignment()) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            x = r.x + r.width / 2 + w / 2;
            break;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            x = r.x + r.width;
            break;
        default:
            x = r.x + w;
            break;
    }
    RectTransform* crt = RectTransform::Of(caret->gameObject());
    crt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    crt->SetSizeDelta({3, t->fontSize() * 1.2f});
    crt->gameObject()->SetLocalPosition({x + 2, r.y + r.height / 2, 0});
}

}  // namespace Engine
