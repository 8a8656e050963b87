/*
 * Runs the editing of a one-line text entry: focus, filtered typing, the caret and its drawing.
 * Typed and pasted text passes through Insert, which filters it and hands the result to Replace;
 * that stores the text, refreshes the view and then tells listeners. Refresh gives the display
 * string to the text component before CaretX measures it, so that order matters. The caret is kept
 * as a byte offset into text_, but CaretX takes a character count, since a password shows
 * different bytes with the same number of characters. An edit ends in OnDeselect, whether started
 * by Enter, disabling or a lost selection.
 */
#include "engine/input_field.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/fonts.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/text_layout.h"
#include "engine/time.h"

namespace Engine {
namespace {

// Byte offset after the first `limit` code points of `s` (its size when shorter).
size_t OffsetOf(std::string_view s, int chars) {
    size_t i = 0;
    for (int n = 0; n < chars && i < s.size(); ++n) NextCodePoint(s, i);
    return i;
}

// Cuts `s` to at most `limit` code points (0: no limit), never inside a character.
std::string CutToLimit(std::string s, int limit) {
    if (limit <= 0) return s;
    s.resize(OffsetOf(s, limit));
    return s;
}

// Encodes one code point as one to four bytes: a lead byte that tells the length, then six bits
// per following byte. U+00E9 takes the second branch and becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsAsciiLetter(char32_t cp) {
    return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
}
bool IsDigit(char32_t cp) {
    return cp >= '0' && cp <= '9';
}
// Letters of other scripts, roughly: anything beyond ASCII except punctuation blocks, symbols
// and emoji.
bool IsOtherLetter(char32_t cp) {
    if (cp < 0x80 || IsEmojiCodePoint(cp)) return false;
    if (cp >= 0x2000 && cp <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (cp >= 0x3000 && cp <= 0x303F) return false;  // CJK punctuation
    if (cp >= 0xFF00 && cp <= 0xFF0F) return false;  // full-width punctuation
    if (cp >= 0xFE00 && cp <= 0xFE0F) return false;  // variation selectors
    if (cp == 0xFFFD || cp == 0xA0 || cp == 0xAD) return false;
    return true;
}

}  // namespace

void InputField::Start() {
    Refresh();
}

void InputField::OnDisable() {
    // Ends the edit first, so onEndEdit still fires for a field that is disabled while focused.
    if (focused_) DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::SetTextComponent(Text* t) {
    textComponent_ = t;
    if (t) {
        t->SetSupportRichText(false);
        // One unwrapped line is assumed by CaretX, which looks at the first laid-out line alone.
        t->SetWrap(false);
    }
    Refresh();
}

void InputField::Replace(std::string text, size_t caret) {
    // SetCharacterLimit passes the old caret, which may lie past the shortened text; the clamp
    // then puts it at the end.
    caret_ = std::min(caret, text.size());
    if (text == text_) {
        Refresh();
        return;
    }
    text_ = std::move(text);
    Refresh();
    // Runs last, so a listener that reads the field sees the new text and caret. Unchanged text
    // returns earlier without an event.
    onValueChanged_.Invoke(text_);
}

void InputField::SetText(std::string text) {
    text = CutToLimit(std::move(text), characterLimit_);
    // Read before the move below, because text may be empty once it has been moved from.
    const size_t end = text.size();
    Replace(std::move(text), end);
}

void InputField::SetTextWithoutNotify(std::string text) {
    // Assigned directly, as Replace would call onValueChanged.
    text_ = CutToLimit(std::move(text), characterLimit_);
    caret_ = text_.size();
    Refresh();
}

void InputField::SetCharacterLimit(int n) {
    characterLimit_ = std::max(0, n);
    std::string cut = CutToLimit(text_, characterLimit_);
    Replace(std::move(cut), caret_);
}

void InputField::SetContentType(ContentType type) {
    // Text already entered is not filtered again; the refresh matters for switching the mask on or
    // off.
    contentType_ = type;
    Refresh();
}

std::string InputField::DisplayText() const {
    if (contentType_ != ContentType::Password) return text_;
    // One mask per code point, not per byte: a two-byte letter gives a single '*', so character
    // counts fit both strings.
    return std::string(CodePointCount(text_), kMaskChar);
}

int InputField::caretPosition() const {
    return static_cast<int>(CodePointCount(std::string_view(text_).substr(0, caret_)));
}

void InputField::SetCaretPosition(int characters) {
    // A negative count becomes 0 and one past the end stops at the end, so the arrow keys can pass
    // at - 1 or at + 1 unchecked.
    caret_ = OffsetOf(text_, std::max(0, characters));
    blink_ = 0;
    Refresh();
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    focused_ = true;
    blink_ = 0;
    caret_ = text_.size();
    Input::Get().Select(this);
    Refresh();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // While this field is the selected one, the selection must be cleared too, and that leads to
    // OnDeselect. Otherwise OnDeselect is called directly, leaving another component's selection
    // alone.
    if (Input::Get().selected() == this)
        Input::Get().Select(nullptr);  // calls OnDeselect
    else
        OnDeselect();
}

void InputField::OnDeselect() {
    if (!focused_) return;
    // Cleared before the event, so a listener that calls DeactivateInputField returns at once and
    // the edit is not ended twice.
    focused_ = false;
    Refresh();
    onEndEdit_.Invoke(text_);
}

void InputField::OnPointerClick(const PointerEventData& e) {
    if (!focused_) ActivateInputField();
    // Activation is refused when the field is not interactable, so the focus has to be checked
    // again.
    if (!focused_) return;
    Text* t = textComponent_.Get();
    if (!t) return;
    // The character boundary nearest the click; a click on a glyph's middle goes after it.
    const float x = t->rectTransform()->WorldToLocal(e.position).x;
    const int n = static_cast<int>(CodePointCount(text_));
    int best = n;
    float bestDist = 1e30f;
    for (int k = 0; k <= n; ++k) {
        const float d = std::fabs(CaretX(k) - x);
        // With <= a tie goes to the later boundary: for boundaries at 0 and 10 and a click at 5,
        // both distances are 5 and k = 1 wins.
        if (d <= bestDist) {
            bestDist = d;
            best = k;
        }
    }
    SetCaretPosition(best);
}

void InputField::Insert(std::string_view utf8) {
    // What typing may add here, character by character.
    const std::string_view before = std::string_view(text_).substr(0, caret_);
    char32_t prev = 0;
    // UTF-8 is decoded forwards from the start to find the character before the caret. prev stays
    // 0 when there is none, which the Name rules treat as the start of a word.
    for (size_t i = 0; i < before.size();) prev = NextCodePoint(before, i);
    std::string add;
    // Characters that still fit. With no limit a huge number stands in; a full field gives 0 or
    // less and the loop does not run.
    int room =
        characterLimit_ > 0 ? characterLimit_ - static_cast<int>(CodePointCount(text_)) : 1 << 30;
    for (size_t i = 0; i < utf8.size() && room > 0;) {
        char32_t cp = NextCodePoint(utf8, i);
        // Control codes are dropped one by one, not the whole input: pasting "a", a newline and
        // "b" adds "ab".
        if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD) continue;  // one line, no control codes
        bool ok = true;
        switch (contentType_) {
            case ContentType::Digits:
                ok = IsDigit(cp);
                break;
            case ContentType::Code:
                ok = IsAsciiLetter(cp) || IsDigit(cp);
                break;
            case ContentType::Name: {
                const bool prevLetter = IsAsciiLetter(prev) || IsOtherLetter(prev);
                if (cp == ' ' || cp == '-' || cp == '\'') {
                    ok = prevLetter;  // not first, never two in a row
                } else if (IsAsciiLetter(cp)) {
                    // Typing "anna-marie" gives "Anna-Marie": the first a has prev 0 and the m has
                    // prev '-'. An apostrophe does not start a word, so the letter after it keeps
                    // its case.
                    const bool wordStart = prev == 0 || prev == ' ' || prev == '-';
                    if (wordStart && cp >= 'a' && cp <= 'z') cp -= 'a' - 'A';
                } else {
                    // Digits and other ASCII signs fail here, as IsOtherLetter rejects everything
                    // below 0x80.
                    ok = IsOtherLetter(cp);
                }
                break;
            }
            case ContentType::Standard:
            case ContentType::Password:
                break;
        }
        // A rejected character leaves prev and room untouched, so the next one is judged against
        // the last accepted one.
        if (!ok) continue;
        AppendUtf8(add, cp);
        prev = cp;
        --room;
    }
    if (add.empty()) return;
    std::string next = text_.substr(0, caret_) + add + text_.substr(caret_);
    Replace(std::move(next), caret_ + add.size());
}

void InputField::OnTextInput(const char* utf8) {
    if (focused_ && IsInteractable()) Insert(utf8);
    blink_ = 0;
}

void InputField::OnKeyDown(int key, int mods) {
    if (!focused_) return;
    blink_ = 0;
    // Steps are counted in characters and turned back into bytes by OffsetOf, so a multi-byte
    // character is removed or passed whole.
    const int at = caretPosition();
    switch (key) {
        case SDLK_BACKSPACE:
            if (at > 0) {
                // With "aéb" and the caret after é, caret_ is 3 and at is 2, so from is 1; bytes 1
                // and 2 go and the caret lands at 1.
                const size_t from = OffsetOf(text_, at - 1);
                Replace(text_.substr(0, from) + text_.substr(caret_), from);
            }
            break;
        case SDLK_DELETE:
            if (caret_ < text_.size()) {
                const size_t to = OffsetOf(text_, at + 1);
                Replace(text_.substr(0, caret_) + text_.substr(to), caret_);
            }
            break;
        case SDLK_LEFT:
            SetCaretPosition(at - 1);
            break;
        case SDLK_RIGHT:
            SetCaretPosition(at + 1);
            break;
        case SDLK_HOME:
            SetCaretPosition(0);
            break;
        case SDLK_END:
            caret_ = text_.size();
            Refresh();
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            DeactivateInputField();
            break;
        default:
            // Pasted text takes the same path as typed text, so the content type and the limit
            // apply to it as well.
            if (key == SDLK_v && (mods & KMOD_CTRL)) Insert(Input::ClipboardText());
            break;
    }
}

void InputField::Update() {
    if (!focused_) return;
    blink_ += Time::unscaledDeltaTime();
    // On for the first half of each second and off for the second half. Edits and caret moves by
    // key reset blink_ to 0, which keeps the caret visible while the user works. This toggles the
    // component; Refresh switches the whole object.
    if (Image* caret = caret_image_.Get()) caret->SetEnabled(std::fmod(blink_, 1.0f) < 0.5f);
}

// Finds the left edge of the drawn text from the alignment, then adds the width of the characters
// before the caret. For a centred text 60 wide in a rect from -100 to 100, left is -30.
float InputField::CaretX(int chars) {
    Text* t = textComponent_.Get();
    if (!t) return 0;
    const Rect r = t->rectTransform()->rect();
    const float w = t->preferredWidth();
    float left;
    switch (t->alignment()) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            left = r.x + r.width / 2 - w / 2;
            break;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            left = r.x + r.width - w;
            break;
        default:
            left = r.x;
            break;
    }
    const std::string shown = t->text();
    const size_t bytes = OffsetOf(shown, chars);
    // Also catches an empty string, so the division by shown.size() below cannot be by zero.
    if (bytes >= shown.size()) return left + w;
    if (bytes == 0) return left;
    // Walk the laid-out runs (split per face) to the one holding the caret.
    Renderer* renderer = Renderer::Ins();
    const TextLayout& layout = t->Layout();
    // Without a renderer or a layout nothing can be measured, so the width is shared out by bytes:
    // 3 of 12 bytes gives a quarter of w.
    if (!renderer || layout.lines.empty())
        return left + w * static_cast<float>(bytes) / static_cast<float>(shown.size());
    const TextLine& line = layout.lines.front();
    size_t start = 0;
    for (const TextRun& run : line.runs) {
        // start is the byte offset of this run. For runs "ab" and "c" and bytes = 3, the first
        // fails (3 > 2) and the second is measured up to 1 byte. A caret between two runs belongs
        // to the end of the earlier one.
        if (bytes <= start + run.text.size()) {
            // Measured as the layout measured the run: at the size it is drawn.
            FontKey key{run.size, run.bold, run.emoji, t->script(), 0};
            const float inRun = MeasureDrawn(renderer->fonts(), key,
                                             std::string_view(run.text).substr(0, bytes - start),
                                             Text::DrawScale(*renderer));
            return left + line.x + run.x + inRun;
        }
        start += run.text.size();
    }
    return left + w;
}

void InputField::Refresh() {
    Text* t = textComponent_.Get();
    if (t) t->SetText(DisplayText());
    // Focus hides the placeholder even while the text is still empty.
    if (Graphic* ph = placeholder_.Get()) ph->SetEnabled(text_.empty() && !focused_);
    if (!t) return;
    Image* caret = caret_image_.Get();
    // The caret image is created at the first focus as a child of the text object, then reused and
    // merely switched on and off.
    if (!caret && focused_) {
        GameObject* go = t->gameObject()->AddChild("Caret");
        caret = go->AddComponent<Image>();
        // Keeps the caret from taking clicks meant for the field beneath it.
        caret->SetRaycastTarget(false);
        caret_image_ = caret;
    }
    if (!caret) return;
    caret->gameObject()->SetActive(focused_);
    if (!focused_) return;
    caret->SetColor(t->color());
    const Rect r = t->rectTransform()->rect();
    const float x = CaretX(caretPosition());
    RectTransform* crt = RectTransform::Of(caret->gameObject());
    crt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    crt->SetSizeDelta({3, t->fontSize() * 1.2f});
    crt->gameObject()->SetLocalPosition({x + 2, r.y + r.height / 2, 0});
    PlaceImeWindow(caret->gameObject()->position(), t->fontSize() * 1.2f);
}

void InputField::PlaceImeWindow(Vec3 caretWorld, float height) {
    // The input method's candidate list opens just below the caret (window coordinates).
    Renderer* r = Renderer::Ins();
    SDL_Window* w = r ? r->window() : nullptr;
    if (!w) return;
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    const Vec2 out = r->OutputSize();
    if (ww <= 0 || wh <= 0 || out.x <= 0 || out.y <= 0) return;
    // Window units and output pixels can differ, as on high-density screens: a window 800 wide
    // with an output of 1600 gives sx = 0.5, so output x 600 becomes 300.
    const float sx = static_cast<float>(ww) / out.x, sy = static_cast<float>(wh) / out.y;
    const Vec2 top = r->ReferenceToOutput({caretWorld.x, caretWorld.y + height / 2});
    SDL_Rect rect{static_cast<int>(top.x * sx), static_cast<int>(top.y * sy), 1,
                  std::max(1, static_cast<int>(height * r->Scale() * sy))};
    SDL_SetTextInputRect(&rect);
}

}  // namespace Engine
