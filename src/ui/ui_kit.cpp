/*
 * Builds the basic pieces of a screen in code: plain nodes, images, labels, buttons and panels,
 * plus lookups from names to colours and text styles. The larger builders are made from the
 * smaller ones: a button is a node with a sprite image and a label, and a panel is a node holding
 * a shadow and a face. Where the atlas sprite can't be had, images stay flat rectangles, and
 * buttons and panel faces then take a palette colour. Nothing is cached or shared between calls;
 * each builder adds its object or component straight onto the object passed in, which must not be
 * null.
 */
#include "ui/ui_kit.h"

#include "engine/renderer.h"
#include "engine/sprite.h"
#include "ui/audio_manager.h"
#include "ui/localization.h"
#include "ui/screen_fit.h"
#include "ui/text_helper.h"
#include "ui/ui_button_feedback.h"

namespace CoreUI::Kit {

Engine::GameObject* Node(Engine::GameObject* parent, std::string name, Engine::Vec2 pos,
                         Engine::Vec2 size) {
    Engine::GameObject* obj = parent->AddChild(std::move(name));
    auto* rect = Engine::RectTransform::Of(obj);
    rect->SetSizeDelta(size);
    rect->SetAnchoredPosition(pos);
    return obj;
}

Engine::GameObject* Fill(Engine::GameObject* parent, std::string name) {
    Engine::GameObject* obj = parent->AddChild(std::move(name));
    Engine::RectTransform::Of(obj)->Stretch();
    return obj;
}

Engine::GameObject* WindowFill(Engine::GameObject* parent, std::string name) {
    Engine::GameObject* obj = Fill(parent, std::move(name));
    // Stretching alone ends at the parent's edges; all four flags are set so that no side stops
    // there.
    auto* full = obj->AddComponent<FullScreen>();
    full->ExtendToLeft = full->ExtendToRight = full->ExtendToTop = full->ExtendToBottom = true;
    return obj;
}

Engine::Image* FlatImage(Engine::GameObject* object, Engine::Color color) {
    auto* img = object->AddComponent<Engine::Image>();
    img->SetColor(color);
    return img;
}

Engine::Image* SpriteImage(Engine::GameObject* object, std::string_view sprite,
                           Engine::Color tint) {
    auto* img = object->AddComponent<Engine::Image>();
    // Set before the sprite is looked for, so an image left without one still shows the tint.
    img->SetColor(tint);
    // Without a renderer (windowless tests) there are no textures to load.
    if (Engine::Renderer::Ins()) {
        if (auto s = Engine::LoadSprite(kCommonAtlas, sprite)) {
            // The type is chosen while `s` still holds the sprite; the move below empties it.
            img->SetType(s->HasBorder() ? Engine::Image::Type::Sliced
                                        : Engine::Image::Type::Simple);
            img->SetSprite(std::move(s));
        }
    }
    return img;
}

// The shared part of Label and KeyLabel; it leaves the text unset, since one fills it directly and
// the other through a TextHelper.
static Engine::Text* MakeLabel(Engine::GameObject* parent, std::string name, int fontSize,
                               Engine::Color color, Engine::Vec2 pos, Engine::Vec2 size) {
    Engine::GameObject* obj = Node(parent, std::move(name), pos, size);
    auto* text = obj->AddComponent<Engine::Text>();
    text->SetFontSize(fontSize);
    text->SetColor(color);
    // Text takes no pointer hits, so a label lying over a button doesn't catch the button's taps.
    text->SetRaycastTarget(false);
    // The language is read once, here; a label that already exists keeps its script if the
    // language changes later.
    if (CorePlugin::Localization::Localization::Language() == LanguageEnum::zht)
        text->SetScript(Engine::TextScript::Traditional);
    return text;
}

Engine::Text* Label(Engine::GameObject* parent, std::string name, std::string_view text,
                    int fontSize, Engine::Color color, Engine::Vec2 pos, Engine::Vec2 size) {
    auto* label = MakeLabel(parent, std::move(name), fontSize, color, pos, size);
    label->SetText(std::string(text));
    return label;
}

Engine::Text* KeyLabel(Engine::GameObject* parent, std::string name, std::string_view key,
                       int fontSize, Engine::Color color, Engine::Vec2 pos, Engine::Vec2 size) {
    auto* label = MakeLabel(parent, std::move(name), fontSize, color, pos, size);
    auto* helper = label->gameObject()->AddComponent<CoreLocalization::TextHelper>();
    helper->Key = std::string(key);
    // An object that is already active has had its Awake: show the text now.
    if (label->gameObject()->activeInHierarchy()) helper->Awake();
    return label;
}

Engine::Button* MakeButton(Engine::GameObject* parent, std::string name, ButtonStyle style,
                           std::string_view label, bool key, Engine::Vec2 pos, Engine::Vec2 size,
                           int fontSize) {
    // Indexed by ButtonStyle, as is kFlat, so both tables must keep the enum's order: Red is 3,
    // which gives "Btn_Red" and Coral.
    static constexpr const char* kSprites[] = {"Btn_Green", "Btn_Yellow", "Btn_Blue", "Btn_Red",
                                               "Btn_Grey"};
    static constexpr Engine::Color kFlat[] = {Palette::Mint, Palette::Yellow, Palette::Blue,
                                              Palette::Coral, Palette::Grey};
    int i = static_cast<int>(style);
    Engine::GameObject* obj = Node(parent, std::move(name), pos, size);
    Engine::Image* img = SpriteImage(obj, kSprites[i]);
    // SpriteImage was given the default white tint, so without a sprite the button would be a
    // white rectangle under a mostly white label.
    if (!img->sprite()) img->SetColor(kFlat[i]);
    auto* button = obj->AddComponent<Engine::Button>();
    button->SetTargetGraphic(img);
    // Widens the tap area, not the picture: a 90 x 90 button still takes taps over 130 x 130.
    img->SetMinHitSize({kMinHitSize, kMinHitSize});
    obj->AddComponent<UIButtonScale>();
    obj->AddComponent<AutoAudioBtn>();
    Engine::Color textColor = style == ButtonStyle::Yellow ? Palette::Brown : Palette::White;
    // Leaves a margin of 12 at each side and 8 above and below: a 300 x 120 button gets a 276 x
    // 104 label, which is then shifted by 4 in y.
    Engine::Vec2 labelSize{size.x - 24, size.y - 16};
    Engine::Text* text = key ? KeyLabel(obj, "Text", label, fontSize, textColor, {0, 4}, labelSize)
                             : Label(obj, "Text", label, fontSize, textColor, {0, 4}, labelSize);
    text->SetBold(true);
    return button;
}

Engine::GameObject* Panel(Engine::GameObject* parent, std::string name, Engine::Vec2 pos,
                          Engine::Vec2 size) {
    // The panel object carries no picture itself: its first two children are the shadow and
    // the face, so everything added later draws above both and moves with them.
    Engine::GameObject* panel = Node(parent, std::move(name), pos, size);
    // The shadow gets its own copy of `size`, while the face stretches with the panel; resizing
    // the panel later changes only the face.
    Engine::GameObject* shadow = Node(panel, "Shadow", {0, -14}, size);
    Engine::Image* s = SpriteImage(shadow, "Panel", Engine::Color::Hex(0x5A3D2B, 0.25f));
    s->SetRaycastTarget(false);
    Engine::Image* face = SpriteImage(Fill(panel, "Bg"), "Panel");
    // Only the face needs this; the shadow's tint is already the right colour for a flat
    // rectangle.
    if (!face->sprite()) face->SetColor(Palette::Cream);
    return panel;
}

}  // namespace CoreUI::Kit

namespace CoreUI::Kit {

// Matches the whole name, case included: "Brown" is found, "brown" is not. Hex forms such as
// "#RRGGBB" give nothing here. A new Palette colour can't be found by name until it has a row in
// the table.
std::optional<Engine::Color> PaletteColor(std::string_view name) {
    static constexpr std::pair<std::string_view, Engine::Color> kNames[] = {
        {"Cream", Palette::Cream},   {"CreamDark", Palette::CreamDark},
        {"Mint", Palette::Mint},     {"MintDark", Palette::MintDark},
        {"Yellow", Palette::Yellow}, {"Coral", Palette::Coral},
        {"Blue", Palette::Blue},     {"Grey", Palette::Grey},
        {"Gold", Palette::Gold},     {"Brown", Palette::Brown},
        {"Ground", Palette::Ground}, {"White", Palette::White},
        {"Dim", Palette::Dim},       {"Clear", Engine::Color{0, 0, 0, 0}}};
    for (auto& [n, c] : kNames)
        if (n == name) return c;
    return std::nullopt;
}

// Matched exactly, like PaletteColor: "Heading" gives size 52, bold, brown. Button and Badge are
// the white styles.
std::optional<TextStyle> TypeStyle(std::string_view name) {
    static constexpr std::pair<std::string_view, TextStyle> kStyles[] = {
        {"Display", {84, true, Palette::Brown}},  {"Title", {64, true, Palette::Brown}},
        {"Heading", {52, true, Palette::Brown}},  {"Button", {44, true, Palette::White}},
        {"Body", {40, false, Palette::Brown}},    {"Label", {34, false, Palette::Brown}},
        {"Caption", {28, false, Palette::Brown}}, {"Badge", {36, true, Palette::White}}};
    for (auto& [n, s] : kStyles)
        if (n == name) return s;
    return std::nullopt;
}

}  // namespace CoreUI::Kit
