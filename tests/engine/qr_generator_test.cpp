// QR pictures: size from the smallest version at level L, 20-pixel modules, the quiet zone,
// orientation and colours.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/qr_generator.h"

using CorePlugin::QR::QRGenerator;

namespace {

Uint32 PixelAt(Engine::Texture& t, int x, int y) {
    SDL_Surface* s = t.Surface();
    const auto* row = static_cast<const Uint8*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    Uint32 px;
    std::memcpy(&px, row + static_cast<ptrdiff_t>(x) * 4, 4);
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return (Uint32(r) << 24) | (Uint32(g) << 16) | (Uint32(b) << 8) | a;
}

TEST(QRGenerator, SmallestVersionAtLevelLTwentyPixelsAModule) {
    struct Case {
        std::string text;
        int modules;  // per side, without the quiet zone
    };
    const Case cases[] = {
        {"TILE TRIO 2024", 21},        // alphanumeric, version 1
        {"https://a.b/cdef", 21},      // 16 bytes: version 1 at L (M would need version 2)
        {"https://example.org/", 25},  // 20 bytes: version 2
        {std::string(500, '7'), 53},   // digits pack densely: version 9 (552 at most)
        {std::string("a\0b", 3), 21},  // a NUL byte is data too
    };
    for (const Case& c : cases) {
        const QRGenerator::Matrix m = QRGenerator::Encode(c.text);
        EXPECT_EQ(m.size, c.modules) << c.text.size() << " bytes";
        Engine::TexturePtr t = QRGenerator::EncodeString(c.text);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->width(), (c.modules + 8) * 20);
        EXPECT_EQ(t->height(), t->width());
    }
}

TEST(QRGenerator, ModulesFillTheirBlocksTopRowFirst) {
    const std::string url = "https://example.org/account/reset?id=42";
    const QRGenerator::Matrix m = QRGenerator::Encode(url);
    ASSERT_GT(m.size, 0);
    // The three finder patterns (top-left, top-right, bottom-left) and the dark module beside
    // the bottom-left one, which a flipped or turned picture would move.
    EXPECT_TRUE(m.At(0, 0) && m.At(0, m.size - 1) && m.At(m.size - 1, 0));
    EXPECT_FALSE(m.At(7, 7));
    EXPECT_TRUE(m.At(m.size - 8, 8));
    const Engine::Color dark = Engine::Color::Hex(0x5A3D2B), light = Engine::Color::Hex(0xFFF6E4);
    Engine::TexturePtr t = QRGenerator::EncodeString(url, dark, light);
    ASSERT_TRUE(t);
    const Uint32 darkPx = 0x5A3D2BFF, lightPx = 0xFFF6E4FF;
    const int side = t->width();
    // Quiet zone: the outer 4 modules (80 pixels) are light on every side.
    for (int i = 0; i < side; i += 7) {
        EXPECT_EQ(PixelAt(*t, i, 79), lightPx);
        EXPECT_EQ(PixelAt(*t, 79, i), lightPx);
        EXPECT_EQ(PixelAt(*t, i, side - 80), lightPx);
        EXPECT_EQ(PixelAt(*t, side - 80, i), lightPx);
    }
    // Every module's block, corners included, has the module's colour.
    for (int row = 0; row < m.size; ++row)
        for (int col = 0; col < m.size; ++col) {
            const Uint32 want = m.At(row, col) ? darkPx : lightPx;
            const int x = 80 + col * 20, y = 80 + row * 20;
            ASSERT_EQ(PixelAt(*t, x, y), want) << row << "," << col;
            ASSERT_EQ(PixelAt(*t, x + 19, y + 19), want) << row << "," << col;
        }
    // The first form is black on white.
    Engine::TexturePtr plain = QRGenerator::EncodeString(url);
    EXPECT_EQ(PixelAt(*plain, 80, 80), 0x000000FFu);
    EXPECT_EQ(PixelAt(*plain, 0, 0), 0xFFFFFFFFu);
}

TEST(QRGenerator, NothingToDrawForAnEmptyOrOverlongText) {
    EXPECT_FALSE(QRGenerator::EncodeString(""));
    // Version 40 at level L holds 2953 bytes.
    EXPECT_TRUE(QRGenerator::EncodeString(std::string(2953, '~')));
    EXPECT_FALSE(QRGenerator::EncodeString(std::string(2954, '~')));
}

}  // namespace
