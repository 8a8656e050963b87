#pragma once
// Small building blocks for screen builders: rectangles, panels and buttons from the common
// atlas, labels, and the game's palette. Every function returns the made object or component;
// positions are the pivot's offset from the parent's centre, in reference pixels.
#include <string>
#include <string_view>

#include "engine/button.h"
#include "engine/image.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/rect_transform.h"
#include "engine/text.h"

namespace CoreUI::Kit {

// The one palette of the game's screens.
namespace Palette {
inline constexpr Engine::Color Cream = Engine::Color::Hex(0xFFF6E4);
inline constexpr Engine::Color CreamDark = Engine::Color::Hex(0xF3E2C3);
inline constexpr Engine::Color Mint = Engine::Color::Hex(0x7FD8A6);
inline constexpr Engine::Color Green = Engine::Color::Hex(0x4CB872);
inline constexpr Engine::Color Yellow = Engine::Color::Hex(0xFFCF4A);
inline constexpr Engine::Color Coral = Engine::Color::Hex(0xF2705E);
inline constexpr Engine::Color Blue = Engine::Color::Hex(0x6FB7EA);
inline constexpr Engine::Color Brown = Engine::Color::Hex(0x5A3D2B);
inline constexpr Engine::Color White = Engine::Color::Hex(0xFFFFFF);
inline constexpr Engine::Color Dim = Engine::Color::Hex(0x1E140C, 0.6f);
}  // namespace Palette

inline constexpr std::string_view kCommonAtlas = "UI/Atlas/Common";

// A child with a centred rectangle.
Engine::GameObject* Node(Engine::GameObject* parent, std::string name, Engine::Vec2 pos,
                         Engine::Vec2 size);
// A child stretched over its parent.
Engine::GameObject* Fill(Engine::GameObject* parent, std::string name);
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
