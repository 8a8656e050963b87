#pragma once
#include <string>
#include <vector>

#include "atlas.h"
#include "canvas.h"
#include "fonts.h"

namespace Art {

// The one palette of the game (see README.md).
namespace Pal {
inline const Color Cream = Hex(0xFFF6E5);
inline const Color CreamEdge = Hex(0xF0D7B0);
inline const Color Text = Hex(0x5A3A22);
inline const Color Outline = Hex(0x6B4428);
inline const Color Mint = Hex(0x4CC98A);
inline const Color MintDark = Hex(0x2E9E66);
inline const Color MintLip = Hex(0x7FD6A6);
inline const Color Yellow = Hex(0xFFC93C);
inline const Color YellowDark = Hex(0xE09A12);
inline const Color Coral = Hex(0xFF6B5E);
inline const Color CoralDark = Hex(0xD8453A);
inline const Color Blue = Hex(0x5BB3F0);
inline const Color BlueDark = Hex(0x3A86CC);
inline const Color Grey = Hex(0xB9B3A8);
inline const Color GreyDark = Hex(0x8E877C);
inline const Color Wood = Hex(0xB07A4A);
inline const Color WoodDark = Hex(0x7E5233);
inline const Color Gold = Hex(0xFFD54A);
inline const Color GoldDark = Hex(0xE0A020);
inline const Color Pink = Hex(0xFF9EB8);
inline const Color White = Hex(0xFFFFFF);
}  // namespace Pal

struct TileEmoji {
    uint32_t codepoint;
    const char* name;
};
// Index k holds the picture of tile kind k + 1.
const std::vector<TileEmoji>& TileEmojiList();

constexpr int kWallpaperCount = 10;
constexpr int kWallpaperW = 1080, kWallpaperH = 1920;

// Wallpaper n (1-based), drawn at w x h; smooth enough to be upscaled.
Image DrawWallpaper(int n, int w, int h);

// The UI kit, with the tile kinds' pictures on the same page as the tile body (see
// BuildTileIconSprites), so a board draws from one texture.
std::vector<Sprite> BuildCommonSprites(const Fonts& fonts);
std::vector<Sprite> BuildIconSprites(const Fonts& fonts, const std::vector<Image>& wallpapers);
// The lucky wheel's pictures (a page of the Icon atlas of their own).
std::vector<Sprite> BuildLuckyTurnSprites();
std::vector<std::string> LuckyTurnSpriteNames();
// Icon_Block_1 ... Icon_Block_28, kTileIconSize square.
std::vector<Sprite> BuildTileIconSprites(const Fonts& fonts);
// Tile icons are drawn on the board at 0.68 x 144 = 97.9 px of the 1080 x 1920 frame (103 px under
// the pointer's lift) and smaller everywhere else; they are stored a little above that.
constexpr int kTileIconSize = 104;
Image DrawPetal(int size);
Image DrawCoin(int size);
Image DrawDiamondEffect(const Fonts& fonts, int size);
// The win's light burst behind the stars, and one confetti piece (white, tinted on screen).
Image DrawRays(int size);
Image DrawConfetti(int w, int h);
// The app's icon, size x size: what a phone's home screen shows for the web page.
Image DrawAppIcon(const Fonts& fonts, int size);

// Names the game looks up, for the output check.
std::vector<std::string> CommonSpriteNames();
std::vector<std::string> IconSpriteNames();
std::vector<std::string> TileIconNames();
// Sprites that must share one image: everything a board tile is drawn from.
std::vector<std::string> TilePageNames();

// The sprite's grey look ("<name>#grey"): each pixel as the 8-bit atlas stores it, its colour
// replaced by the luma (77 r + 150 g + 29 b) / 256, the same sum the game uses for the grey look
// of a sprite the atlas has no grey version of.
Sprite GreyVersion(const Sprite& s);

// Shared drawing bits.
Image DrawCoinFace(float radius);
Image DrawStar(int size, Color fill, Color edge);
Image DrawRoundButtonBase(int size, Color base, Color dark);

}  // namespace Art
