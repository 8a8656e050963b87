#include "engine/shapes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/renderer.h"

namespace Engine {
namespace {

// Signed distance from p to a rounded box centred at c with half extents h and corner radius r.
float RoundedBoxDistance(float px, float py, float cx, float cy, float hx, float hy, float r) {
    float qx = std::abs(px - cx) - (hx - r), qy = std::abs(py - cy) - (hy - r);
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Fills a square surface with alpha from `coverage(x, y)` (pixel centres) and colour `rgb`.
template <class F>
SDL_Surface* MakeSurface(int side, Uint32 rgb, F coverage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, side, side, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < side; ++x) {
            float a = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.f, 1.f);
            row[x] = (Uint32(a * 255.f + 0.5f) << 24) | rgb;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

SpritePtr MakeSprite(SDL_Surface* surface, std::string name, int border) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = name;
    sprite->w = sprite->h = surface ? surface->w : 0;  // the texture takes the surface over
    sprite->texture = std::make_shared<Texture>(surface, std::move(name));
    for (int& b : sprite->border) b = border;
    WatchStretchedParts(*sprite);
    return sprite;
}

}  // namespace

SpritePtr Shapes::RoundedRect(int radius) {
    radius = std::clamp(radius, 1, 512);
    auto& slot = rounded_[{radius, 0}];
    if (slot) return slot;
    int side = 2 * radius + 2;
    float c = side / 2.f, h = side / 2.f;
    // 4 x 4 samples per pixel keep the curve smooth at every radius.
    SDL_Surface* s = MakeSurface(side, 0xFFFFFF, [&](float x, float y) {
        float sum = 0;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                float d = RoundedBoxDistance(x - 0.375f + i * 0.25f, y - 0.375f + j * 0.25f, c, c,
                                             h, h, float(radius));
                sum += d <= 0 ? 1.f : 0.f;
            }
        return sum / 16.f;
    });
    slot = MakeSprite(s, "RoundedRect_" + std::to_string(radius), radius);
    return slot;
}

SpritePtr Shapes::Shadow(int radius, int blur) {
    radius = std::clamp(radius, 0, 512);
    blur = std::clamp(blur, 1, 256);
    auto& slot = shadows_[{radius, blur}];
    if (slot) return slot;
    int side = 2 * (radius + blur) + 2;
    float c = side / 2.f, h = side / 2.f - blur;
    SDL_Surface* s = MakeSurface(side, 0x000000, [&](float x, float y) {
        float d = RoundedBoxDistance(x, y, c, c, h, h, float(radius));
        // A smooth falloff that starts a little inside the shape, close to a blurred edge.
        float t = std::clamp((d + blur * 0.35f) / (blur * 1.35f), 0.f, 1.f);
        float smooth = t * t * (3 - 2 * t);
        return 1 - smooth;
    });
    slot = MakeSprite(s, "Shadow_" + std::to_string(radius) + "_" + std::to_string(blur),
                      radius + blur);
    return slot;
}

SpritePtr Shapes::Circle(int diameter) {
    return RoundedRect(std::max(1, diameter / 2));
}

SpritePtr RoundedPanelSprite(int radius) {
    Renderer* r = Renderer::Ins();
    return r ? r->shapes().RoundedRect(radius) : nullptr;
}

SpritePtr SoftShadowSprite(int radius, int blur) {
    Renderer* r = Renderer::Ins();
    return r ? r->shapes().Shadow(radius, blur) : nullptr;
}

}  // namespace Engine
