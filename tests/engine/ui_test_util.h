#pragma once
// Small scene builders for the UI toolkit tests: an app with an off-screen renderer and
// rectangles placed by centre and size in reference pixels.
#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"

namespace UiTest {

struct World {
    Engine::App app;
    Engine::Renderer* renderer;
    explicit World(int w = 540, int h = 960)
        : renderer(app.AddSystem<Engine::Renderer>(
              Engine::RendererOptions{.width = w, .height = h, .headless = 1})) {}

    Engine::GameObject* Canvas(const std::string& name, int order = 0) {
        Engine::GameObject* go = app.Scenes().Active().CreateObject(name);
        go->AddComponent<Engine::Canvas>()->SetSortingOrder(order);
        return go;
    }
};

// A child rect centred at `centre` of its parent's rect centre, of `size`.
inline Engine::GameObject* Box(Engine::GameObject* parent, const std::string& name,
                               Engine::Vec2 centre, Engine::Vec2 size, bool image = true) {
    Engine::GameObject* go = parent->AddChild(name);
    auto* rt = Engine::RectTransform::Of(go);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(centre);
    if (image) go->AddComponent<Engine::Image>();
    return go;
}

// The renderer's output pixels as ARGB, row by row.
inline std::vector<Uint32> ReadPixels(Engine::Renderer& renderer) {
    Engine::Vec2 out = renderer.OutputSize();
    std::vector<Uint32> px(size_t(out.x * out.y));
    SDL_RenderReadPixels(renderer.sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(),
                         int(out.x) * 4);
    return px;
}

// Screen centre in reference pixels plus an offset: boxes are placed relative to it.
inline Engine::Vec2 At(float dx, float dy) {
    return {540 + dx, 960 + dy};
}

}  // namespace UiTest
