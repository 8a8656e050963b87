#pragma once
// Sprites and atlases. An atlas "UI/Atlas/Icon" is the pair UI/Atlas/Icon.png + UI/Atlas/Icon.json:
//   {"Image": "Icon.png", "Sprites": {"Icon_Block_1": {"x":0,"y":0,"w":160,"h":160,
//                                     "border":[l,t,r,b],"pivot":[0.5,0.5]}, ...}}
// x/y: top-left corner in the image's pixels; border: 9-slice insets in pixels. A sprite with
// "image": "Icon_Wallpapers.png" lies on another page of the atlas (an image beside the index),
// read only when one of its sprites is first drawn. A sprite "Name#grey" beside "Name" (same page,
// size and frame) is Name's grey look, drawn instead of a grey copy of the whole page.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math.h"
#include "engine/texture.h"

namespace Engine {

struct Sprite {
    std::string name;
    TexturePtr texture;
    int x = 0, y = 0, w = 0, h = 0;  // pixels, top-left origin
    int border[4] = {0, 0, 0, 0};    // left, top, right, bottom
    Vec2 pivot{0.5f, 0.5f};
    std::shared_ptr<const Sprite> grey;  // its grey look on the same page, if the atlas has one
    // The texture's flatness slots (Texture::WatchFlatness) of a sliced sprite's stretched
    // parts: the centre, the top and bottom edges, the left and right edges.
    int flatCentre = -1, flatTop = -1, flatBottom = -1, flatLeft = -1, flatRight = -1;

    [[nodiscard]] Vec2 size() const { return {float(w), float(h)}; }
    [[nodiscard]] bool HasBorder() const {
        return border[0] || border[1] || border[2] || border[3];
    }
};

using SpritePtr = std::shared_ptr<const Sprite>;

class SpriteAtlas {
public:
    // Reads an atlas index; `texture` is the atlas image, `page` gives the texture of a page
    // image a sprite names. Unknown members are ignored.
    static std::optional<SpriteAtlas> Parse(
        std::string_view json, const TexturePtr& texture, std::string* error = nullptr,
        const std::function<TexturePtr(const std::string&)>& page = {});
    [[nodiscard]] SpritePtr Get(std::string_view name) const;
    [[nodiscard]] size_t size() const { return sprites_.size(); }
    [[nodiscard]] const std::string& imageName() const { return image_; }

private:
    std::string image_;
    std::map<std::string, SpritePtr, std::less<>> sprites_;
};

class SpriteCache {
public:
    // The atlas at `path` (loaded once), or null when missing or malformed (logged).
    const SpriteAtlas* Atlas(std::string_view path, TextureCache& textures);
    void Clear() { atlases_.clear(); }

private:
    std::map<std::string, std::optional<SpriteAtlas>, std::less<>> atlases_;
};

// Asks the sprite's texture whether the parts a 9-slice stretches are flat (Texture::Flatness):
// the renderer can then repaint them cut by a rectangle's edge without a seam.
void WatchStretchedParts(Sprite& sprite);

// A sprite of an atlas through the app's renderer caches; null (logged) when missing.
SpritePtr LoadSprite(std::string_view atlasPath, std::string_view name);
// A whole packaged image, e.g. a wallpaper; null when missing.
TexturePtr LoadTexture(std::string_view path);
// A whole packaged image as a sprite of its own size (an effect's picture); null when missing.
SpritePtr LoadWholeSprite(std::string_view path);

}  // namespace Engine
