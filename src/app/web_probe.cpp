// What the browser test asks the page: where the tappable tiles are and how far the player
// has come. Read-only; it changes nothing in the game.
#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <fmt/format.h>

#include <string>

#include "app/script_driver.h"
#include "core/client.h"
#include "engine/app.h"
#include "engine/input.h"
#include "engine/renderer.h"
#include "level/level_module.h"
#include "level_ui/block_item.h"
#include "level_ui/game_board.h"
#include "ui/screen_registry.h"
#include "ui/ui_mod.h"

namespace {

// A point of the tile's body that a tap reaches (its centre may be under a neighbour's edge).
bool TapPoint(const UI::BlockItem* tile, Engine::Vec2& out) {
    const Engine::Vec3 c = tile->trsImg->position();
    for (int d = 0; d <= 4; ++d)
        for (int sy : {1, -1})
            for (int sx : {1, -1}) {
                Engine::Vec2 p{c.x + sx * d * 18.0f, c.y + sy * d * 18.0f};
                if (Engine::Input::Raycast(p) == tile->trsImg.Get()) {
                    out = p;
                    return true;
                }
            }
    return false;
}

std::string g_reply;  // kept until the next call, as the page reads it after the return

}  // namespace

extern "C" {

// [{"kind": K, "x": X, "y": Y}, ...] in canvas pixels, for every tile a tap would take now.
EMSCRIPTEN_KEEPALIVE const char* tiletrio_probe_tiles() {
    g_reply = "[";
    auto* board = UI::GameBoard::Ins();
    auto* renderer = Engine::App::Ins().GetSystem<Engine::Renderer>();
    if (board && renderer) {
        bool first = true;
        for (const UI::BlockItem* tile : board->listBlocks) {
            Engine::Vec2 ref;
            if (!tile || !tile->IsCanClick || !tile->blockData || !TapPoint(tile, ref)) continue;
            Engine::Vec2 px = renderer->ReferenceToOutput(ref);
            g_reply += fmt::format("{}{{\"kind\":{},\"x\":{:.1f},\"y\":{:.1f}}}", first ? "" : ",",
                                   static_cast<int>(tile->blockData->Type), px.x, px.y);
            first = false;
        }
    }
    g_reply += "]";
    return g_reply.c_str();
}

// {"shown": true, "x": X, "y": Y}: whether the node a script's path names (doc/scripted_play.md)
// is shown, and where a tap on it lands, in canvas pixels.
EMSCRIPTEN_KEEPALIVE const char* tiletrio_probe_node(const char* path) {
    std::string why;
    Engine::GameObject* node = path ? App::FindNode(path, why) : nullptr;
    auto* renderer = Engine::App::Ins().GetSystem<Engine::Renderer>();
    Engine::Vec2 px;
    if (node && renderer) px = renderer->ReferenceToOutput(App::Middle(node));
    g_reply = fmt::format("{{\"shown\":{},\"x\":{:.1f},\"y\":{:.1f}}}",
                          node && node->activeInHierarchy() ? "true" : "false", px.x, px.y);
    return g_reply.c_str();
}

// {"level": N, "unlocked": M, "top": "UI/Menu/...", "canvas": [W, H], "game": [X, Y, W, H],
// "frames": F, "presented": P, "ready": R}: the level on the board, the highest level unlocked,
// the screen on top of the stack (a dialog over the board, say), the canvas's pixels and the part
// of them the game draws on, the frames run and the frames drawn and presented so far, and
// whether the host has started (the progress is read).
EMSCRIPTEN_KEEPALIVE const char* tiletrio_probe_progress() {
    auto* host = GameClient::Client::Ins();
    int level = 0, unlocked = 0;
    if (host && host->Level) {
        level = host->Level->CurrentLevel;
        unlocked = host->Level->UnlockMaxLevel;
    }
    std::string top;
    if (auto* menu = UI::ModMenu::Ins())
        if (CoreUI::UIGroup* group = menu->TopGroup(); group && !group->items.empty())
            if (const CoreUI::ScreenResource* res = group->items.back()->Resource) top = res->path;
    Engine::Vec2 canvas;
    Engine::Rect game{};
    long presented = 0;
    if (auto* renderer = Engine::App::Ins().GetSystem<Engine::Renderer>()) {
        canvas = renderer->OutputSize();
        game = renderer->Viewport();
        presented = renderer->framesPresented();
    }
    g_reply = fmt::format(
        "{{\"level\":{},\"unlocked\":{},\"top\":\"{}\",\"canvas\":[{:.0f},{:.0f}],"
        "\"game\":[{:.0f},{:.0f},{:.0f},{:.0f}],\"frames\":{},\"presented\":{},\"ready\":{}}}",
        level, unlocked, top, canvas.x, canvas.y, game.x, game.y, game.width, game.height,
        Engine::App::Ins().clock().frameCount, presented, GameClient::Client::IsInited());
    return g_reply.c_str();
}
}

#endif  // __EMSCRIPTEN__
