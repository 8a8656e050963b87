// The frame loop of the web build: the browser calls one frame per animation frame, so the page
// never blocks and the tab stays responsive.
#include "engine/app.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdlib>

#include "engine/log.h"

namespace Engine {
namespace {

struct BrowserLoop {
    App* app = nullptr;
    double lastMs = 0;
};

void BrowserFrame(void* arg) {
    auto* loop = static_cast<BrowserLoop*>(arg);
    double now = emscripten_get_now();
    // A tab in the background gets no frames; its first frame back counts as one short step,
    // the way the desktop clock clamps a long pause.
    float dt = static_cast<float>((now - loop->lastMs) / 1000.0);
    loop->lastMs = now;
    loop->app->RunFrame(dt);
}

}  // namespace

void App::RunInBrowser() {
    static BrowserLoop loop;
    loop.app = this;
    loop.lastMs = emscripten_get_now();
    // 0 frames per second: paced by the browser's animation frames.
    emscripten_set_main_loop_arg(&BrowserFrame, &loop, 0, true);
    std::abort();  // not reached: the call above leaves main for the browser's loop
}

}  // namespace Engine

#endif  // __EMSCRIPTEN__
