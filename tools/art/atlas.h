#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "canvas.h"

namespace Art {

constexpr int kAtlasPadding = 2;
constexpr int kAtlasMaxSide = 4096;

struct Sprite {
    std::string name;
    Image img;
    std::array<int, 4> border{0, 0, 0, 0};  // 9-slice insets: left, top, right, bottom
    std::array<float, 2> pivot{0.5f, 0.5f};
    // A sprite drawn only on some screens goes on a page (an image) of its own, so the pictures
    // every screen needs decode without it. Empty: the atlas's main image.
    std::string page;
};

struct SpriteRect {
    std::string image;  // the page's image, when not the atlas's main one
    int x = 0, y = 0, w = 0, h = 0;
    std::array<int, 4> border{0, 0, 0, 0};
    std::array<float, 2> pivot{0.5f, 0.5f};
};

struct AtlasIndex {
    std::string image;
    std::map<std::string, SpriteRect> sprites;
};

// Packs the sprites (shelves, tallest first), writes <root>/<path>.png, one
// <root>/<path>_<page>.png per page, and <root>/<path>.json. Each sprite's edge pixels are repeated
// into the padding around it, so a stretched or sliced sprite filters against its own colours, not
// its neighbours' or the transparent gap.
bool WriteAtlas(const std::vector<Sprite>& sprites, const std::string& root,
                const std::string& path, std::string& error);
bool ReadAtlasIndex(const std::string& jsonFile, AtlasIndex& out, std::string& error);

}  // namespace Art
