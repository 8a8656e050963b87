#pragma once
// The kit: the palette and type scale that every screen file uses, and small C++ builders on the
// same palette for the few overlays that are not screen files (the desktop's stand-ins for the
// phone's native ad and store windows). Screens and dialogs use the kit's files in
// assets/res/UI/Kit instead (doc/screens.md). Every function returns the made object or component;
// positions are the pivot's offset from the parent's centre, in reference pixels.
#include <optional>
#include <string>
#include <string_view>

#include "engine/button.h"
#include "engine/image.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/text.h"

namespace CoreUI::Kit {

// The one palette of the game's screens: the colours the atlas pictures are drawn in. Screen
// files name them ("color": "Brown"); "#RRGGBB" and "#RRGGBBAA" are also accepted there.
namespace Palette {
inline constexpr Engine::Color Cream = Engine::Color::Hex(0xFFF6E5);      // panels, bars
inline constexpr Engine::Color CreamDark = Engine::Color::Hex(0xF0D7B0);  // panel rims, wells
inline constexpr Engine::Color Mint = Engine::Color::Hex(0x4CC98A);       // primary, toggles
inline constexpr Engine::Color MintDark = Engine::Color::Hex(0x2E9E66);
inline constexpr Engine::Color Yellow = Engine::Color::Hex(0xFFC93C);  // secondary, piggy bank
inline constexpr Engine::Color Coral = Engine::Color::Hex(0xFF6B5E);   // warnings, badges
inline constexpr Engine::Color Blue = Engine::Color::Hex(0x5BB3F0);    // accents
inline constexpr Engine::Color Grey = Engine::Color::Hex(0xB9B3A8);    // disabled
inline constexpr Engine::Color Gold = Engine::Color::Hex(0xFFD54A);    // coins, stars
inline constexpr Engine::Color Brown = Engine::Color::Hex(0x5A3A22);   // text
inline constexpr Engine::Color Ground = Engine::Color::Hex(0xBFE8D2);  // the plain background
inline constexpr Engine::Color White = Engine::Color::Hex(0xFFFFFF);
// The dialog backdrop: a neutral dark, light enough that the board behind stays readable.
inline constexpr Engine::Color Dim = Engine::Color::Hex(0x101218, 0.45f);
}  // namespace Palette

// A palette colour by name ("Brown"), or nothing.
[[nodiscard]] std::optional<Engine::Color> PaletteColor(std::string_view name);

// The type scale: every text of a screen file takes one of these styles ("style": "Button").
struct TextStyle {
    int size;
    bool bold;
    Engine::Color color;
};
// "Display" 84, "Title" 64, "Heading" 52, "Button" 44, "Body" 40, "Label" 34, "Caption" 28,
// "Badge" 36 (white); nothing for other names.
[[nodiscard]] std::optional<TextStyle> TypeStyle(std::string_view name);

inline constexpr std::string_view kCommonAtlas = "UI/Atlas/Common";

// Every button and toggle takes taps over at least this square of the 1080-wide frame (a
// fingertip), however small its picture.
inline constexpr float kMinHitSize = 130;

// A child with a centred rectangle.
Engine::GameObject* Node(Engine::GameObject* parent, std::string name, Engine::Vec2 pos,
                         Engine::Vec2 size);
// A child stretched over its parent.
Engine::GameObject* Fill(Engine::GameObject* parent, std::string name);
// A child over the whole window, past the frame's shape too (a dimming backdrop, a fade): a
// window wider or taller than the frame letterboxes it, and a dim that ends at the frame leaves
// bright bands beside it.
Engine::GameObject* WindowFill(Engine::GameObject* parent, std::string name);
// An image of a common-atlas sprite (9-sliced when the sprite has borders); without the sprite
// (no renderer, or not made yet) a flat rectangle of the same tint.
Engine::Image* SpriteImage(Engine::GameObject* object, std::string_view sprite,
                           Engine::Color tint = Palette::White);
Engine::Image* FlatImage(Engine::GameObject* object, Engine::Color color);
// A label; `key` non-empty makes it a localised label (TextHelper), else `text` is shown.
Engine::Text* Label(Engine::GameObject* parent, std::string name, std::string_view text,
                    int fontSize, Engine::Color color, Engine::Vec2 pos, Engine::Vec2 size);
Engine::Text* KeyLabel(Engine::GameObject* parent, std::string name, std::string_view key,
                       int fontSize, Engine::Color color, Engine::Vec2 pos, Engine::Vec2 size);

enum class ButtonStyle { Green, Yellow, Blue, Red, Grey };
// A sprite button with the pressed-scale feedback and the click sound, and a label (a text key
// when `key` is true).
Engine::Button* MakeButton(Engine::GameObject* parent, std::string name, ButtonStyle style,
                           std::string_view label, bool key, Engine::Vec2 pos, Engine::Vec2 size,
                           int fontSize = 48);
// A cream panel with a soft shadow beneath it (children "Shadow" and "Bg"); returns the panel
// object, to which the panel's content is added.
Engine::GameObject* Panel(Engine::GameObject* parent, std::string name, Engine::Vec2 pos,
                          Engine::Vec2 size);

}  // namespace CoreUI::Kit
