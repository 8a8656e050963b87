/*
 * Turns atlas index files into named sprites and hands them out by atlas path and name. LoadSprite
 * goes through the renderer's SpriteCache, which on the first request for a path reads the JSON,
 * loads the image and has SpriteAtlas::Parse build the sprites. Later requests are answered from
 * the cache. LoadWholeSprite skips atlases and wraps a single texture.
 */
#include "engine/sprite.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/renderer.h"
#include "engine/resources.h"
#include "json/json.h"

namespace Engine {

using namespace CorePlugin::Data::Json;

// Fails only when the text is not a JSON object; a bad entry is skipped and the rest still load.
// `texture` serves each sprite that names no page image of its own, or all of them when `page` is
// empty.
std::optional<SpriteAtlas> SpriteAtlas::Parse(
    std::string_view json, const TexturePtr& texture, std::string* error,
    const std::function<TexturePtr(const std::string&)>& page) {
    JTokenPtr root = JToken::OptParse(json);
    if (!root || !root->IsObject()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    SpriteAtlas atlas;
    atlas.image_ = root["Image"]->OptString();
    JObjectPtr sprites = root["Sprites"]->OptObject();
    // Remembers each page's result, null included, so sprites sharing an image call `page` once
    // per parse.
    std::map<std::string, TexturePtr> pages;
    std::map<std::string, std::shared_ptr<Sprite>, std::less<>> made;
    for (const auto& [name, node] : *sprites) {
        if (!node->IsObject()) continue;
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->texture = texture;
        if (std::string image = node["image"]->OptString(); !image.empty() && page) {
            auto it = pages.find(image);
            if (it == pages.end()) it = pages.emplace(image, page(image)).first;
            s->texture = it->second;
        }
        s->x = node["x"]->OptInt();
        s->y = node["y"]->OptInt();
        s->w = node["w"]->OptInt();
        s->h = node["h"]->OptInt();
        // Order is left, top, right, bottom. Any count but four leaves the default border, and
        // negative widths become 0.
        JArrayPtr border = node["border"]->OptArray();
        if (border->Count() == 4)
            for (int k = 0; k < 4; ++k) s->border[k] = std::max(0, border[k]->OptInt());
        JArrayPtr pivot = node["pivot"]->OptArray();
        if (pivot->Count() == 2) s->pivot = {pivot[0]->OptFloat(0.5f), pivot[1]->OptFloat(0.5f)};
        if (s->w <= 0 || s->h <= 0) continue;
        WatchStretchedParts(*s);
        made[name] = std::move(s);
    }
    // Links "icon#grey" to "icon" as its grey twin. This needs its own pass because a base may be
    // read after its twin, and must precede the loop below, which moves the sprites out of `made`.
    constexpr std::string_view kGrey = "#grey";
    for (auto& [name, sprite] : made) {
        if (name.size() <= kGrey.size() || !name.ends_with(kGrey)) continue;
        auto base = made.find(std::string_view(name).substr(0, name.size() - kGrey.size()));
        if (base == made.end()) continue;
        Sprite& b = *base->second;
        // The twin must match in texture, size and borders, so that only the source position
        // within the texture differs.
        if (b.texture == sprite->texture && b.w == sprite->w && b.h == sprite->h &&
            std::equal(std::begin(b.border), std::end(b.border), std::begin(sprite->border)))
            b.grey = sprite;
    }
    for (auto& [name, sprite] : made) atlas.sprites_.emplace(name, std::move(sprite));
    return atlas;
}

// Registers the five parts that 9-slicing stretches; the corners keep their size and are left out.
// A 30x20 sprite with borders 8, 4, 8, 4 has a 14x12 centre, 14x4 top and bottom strips and 8x12
// side strips.
void WatchStretchedParts(Sprite& s) {
    if (!s.HasBorder() || !s.texture) return;
    const int l = s.border[0], t = s.border[1], r = s.border[2], b = s.border[3];
    const int cw = s.w - l - r, ch = s.h - t - b;
    Texture& tex = *s.texture;
    s.flatCentre = tex.WatchFlatness(s.x + l, s.y + t, cw, ch);
    s.flatTop = tex.WatchFlatness(s.x + l, s.y, cw, t);
    s.flatBottom = tex.WatchFlatness(s.x + l, s.y + s.h - b, cw, b);
    s.flatLeft = tex.WatchFlatness(s.x, s.y + t, l, ch);
    s.flatRight = tex.WatchFlatness(s.x + s.w - r, s.y + t, r, ch);
}

SpritePtr SpriteAtlas::Get(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : it->second;
}

// The returned pointer refers to the cache's own entry; the caller does not own it.
const SpriteAtlas* SpriteCache::Atlas(std::string_view path, TextureCache& textures) {
    if (auto it = atlases_.find(path); it != atlases_.end())
        return it->second ? &*it->second : nullptr;
    std::optional<SpriteAtlas> atlas;
    // For "ui/icons" the index is "ui/icons.json" and images load from "ui/"; a path without a
    // slash gives an empty directory.
    std::string jsonPath = std::string(path) + ".json";
    if (auto text = Resources::LoadText(jsonPath)) {
        // The image sits beside the index.
        std::string dir(
            path.substr(0, path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1));
        std::string error;
        // Parsed here just for the image name, since Parse needs the texture up front and reads
        // the text again itself.
        JTokenPtr root = JToken::OptParse(*text);
        std::string image = root ? root["Image"]->OptString() : std::string();
        TexturePtr tex = textures.Load(image.empty() ? std::string(path) : dir + image);
        atlas = SpriteAtlas::Parse(
            *text, tex, &error, [&](const std::string& name) { return textures.Load(dir + name); });
        if (!atlas) Log::Error("atlas {}: {}", path, error);
    } else {
        Log::Error("atlas not found: {}", path);
    }
    // A failed load is stored as an empty optional, so the same path is neither read nor logged
    // again.
    auto [it, _] = atlases_.emplace(std::string(path), std::move(atlas));
    return it->second ? &*it->second : nullptr;
}

SpritePtr LoadSprite(std::string_view atlasPath, std::string_view name) {
    Renderer* r = Renderer::Ins();
    if (!r) {
        Log::Error("LoadSprite {}:{} without a renderer", atlasPath, name);
        return nullptr;
    }
    const SpriteAtlas* atlas = r->sprites().Atlas(atlasPath, r->textures());
    SpritePtr s = atlas ? atlas->Get(name) : nullptr;
    // A missing atlas was already logged by Atlas, so only a missing name is reported here.
    if (atlas && !s) Log::Error("sprite {} not in atlas {}", name, atlasPath);
    return s;
}

TexturePtr LoadTexture(std::string_view path) {
    Renderer* r = Renderer::Ins();
    return r ? r->textures().Load(path) : nullptr;
}

// Each call makes a new Sprite, though the texture comes from the texture cache. The size is read
// from the texture, hence the Valid check first.
SpritePtr LoadWholeSprite(std::string_view path) {
    TexturePtr tex = LoadTexture(path);
    if (!tex || !tex->Valid()) return nullptr;
    auto s = std::make_shared<Sprite>();
    s->name = std::string(path);
    s->texture = tex;
    s->w = tex->width();
    s->h = tex->height();
    return s;
}

}  // namespace Engine
