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
};

struct SpriteRect {
    int x = 0, y = 0, w = 0, h = 0;
    std::array<int, 4> border{0, 0, 0, 0};
    std::array<float, 2> pivot{0.5f, 0.5f};
};

struct AtlasIndex {
    std::string image;
    std::map<std::string, SpriteRect> sprites;
};

// Packs the sprites (shelves, tallest first), writes <root>/<path>.png and <root>/<path>.json.
bool WriteAtlas(const std::vector<Sprite>& sprites, const std::string& root,
                const std::string& path, std::string& error);
bool ReadAtlasIndex(const std::string& jsonFile, AtlasIndex& out, std::string& error);

}  // namespace Art
