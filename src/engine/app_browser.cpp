// The frame loop of the web build. The browser calls a frame and the page is idle in between,
// so the tab stays responsive. While something moves (a system is busy) frames follow the
// display's animation frames. When nothing moves the loop rests as the desktop one does: no
// animation frame is asked for, the next frame comes on a timer (the next routine's wake, at
// most idleFramesPerSecond a second) or at once on input, so a still screen costs next to
// nothing. While the game starts up unseen, frames follow each other without waiting for the
// display; a hidden tab gets the frame that tells the game it went away, then none until it is
// shown again.
#include "engine/app.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/eventloop.h>

#include <algorithm>

namespace Engine {
namespace {

struct BrowserLoop {
    App* app = nullptr;
    double lastMs = 0;
};

#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
// The scheduler lives in the page: `frame(arg)` (a `double (*)(void*)`) runs one frame and
// returns the seconds the loop may rest (0: the next animation frame; below 0: stop).
// Module.engineLoop lets the page pause the loop (another tab plays), resume it, wake it early,
// and hear when it first stays at rest for a moment (onRest).
// clang-format off
EM_JS(void, StartBrowserLoop, (void* frame, void* arg), {
    var loop = {
        raf: 0, timer: 0, soon: false, stopped: false, paused: false, hiddenFrame: false,
        restSince: 0,
        channel: new MessageChannel(),
        run: function() {
            loop.raf = 0;
            if (loop.timer) clearTimeout(loop.timer);
            loop.timer = 0;
            loop.soon = false;
            if (loop.stopped || loop.paused) return;
            var rest;
            try {
                rest = dynCall('di', frame, [arg]);
            } catch (e) {
                if (e === 'unwind') return;
                loop.stopped = true;
                throw e;
            }
            loop.schedule(rest);
        },
        schedule: function(rest) {
            if (rest < 0) { loop.stopped = true; return; }
            if (rest > 0.001) {
                if (!loop.restSince) loop.restSince = performance.now();
                if (loop.onRest && performance.now() - loop.restSince > 1000) {
                    // Nothing has moved for a moment: the page may start its background work.
                    var first = loop.onRest;
                    loop.onRest = null;
                    setTimeout(first, 0);
                }
            } else {
                loop.restSince = 0;
            }
            if (document.hidden) {
                // One frame hears that the page went away; then the loop waits to be shown.
                if (!loop.hiddenFrame) { loop.hiddenFrame = true; loop.timer = setTimeout(loop.run, 0); }
                return;
            }
            loop.hiddenFrame = false;
            if (rest === 0) {
                loop.raf = requestAnimationFrame(loop.run);
            } else if (rest > 0 && rest < 0.001) {
                // Starting up: the next frame at once, not at the display's next refresh.
                loop.soon = true;
                loop.channel.port2.postMessage(0);
            } else {
                loop.timer = setTimeout(loop.run, rest * 1000);
            }
        },
        // Input, a reply or a file that arrived: the next frame comes with the next refresh.
        wake: function() {
            if (loop.stopped || loop.paused || loop.raf || loop.soon) return;
            if (loop.timer) clearTimeout(loop.timer);
            loop.timer = 0;
            loop.schedule(0);
        },
        pause: function() {
            loop.paused = true;
            if (loop.raf) cancelAnimationFrame(loop.raf);
            if (loop.timer) clearTimeout(loop.timer);
            loop.raf = loop.timer = 0;
        },
        resume: function() {
            if (!loop.paused) return;
            loop.paused = false;
            loop.schedule(0);
        }
    };
    loop.channel.port1.onmessage = function() { if (loop.soon) loop.run(); };
    var wake = function() { loop.wake(); };
    var options = { capture: true, passive: true };
    ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'touchstart', 'touchmove',
     'touchend', 'touchcancel', 'mousedown', 'mousemove', 'mouseup', 'wheel', 'keydown', 'keyup',
     'resize', 'focus', 'blur', 'orientationchange', 'popstate']
        .forEach(function(type) { window.addEventListener(type, wake, options); });
    document.addEventListener('visibilitychange', function() {
        if (!document.hidden) { loop.wake(); return; }
        // An animation frame asked for would never come now.
        if (loop.stopped || loop.paused) return;
        if (loop.raf) cancelAnimationFrame(loop.raf);
        if (loop.timer) clearTimeout(loop.timer);
        loop.raf = loop.timer = 0;
        loop.soon = false;
        loop.hiddenFrame = false;
        loop.schedule(0);
    }, options);
    Module['engineLoop'] = loop;
    loop.schedule(0);
});
// clang-format on
#pragma clang diagnostic pop

}  // namespace

void App::RunInBrowser() {
    static BrowserLoop loop;
    loop.app = this;
    loop.lastMs = emscripten_get_now();
    // A lambda of this member function: it may ask the app how long it may rest.
    double (*frame)(void*) = [](void* arg) -> double {
        auto* l = static_cast<BrowserLoop*>(arg);
        App* app = l->app;
        double now = emscripten_get_now();
        // A tab in the background gets no frames; its first frame back counts as one short
        // step, the way the desktop clock clamps a long pause.
        auto dt = static_cast<float>((now - l->lastMs) / 1000.0);
        l->lastMs = now;
        app->RunFrame(dt);
        if (app->QuitRequested()) return -1;
        const bool unseen = std::any_of(app->systems_.begin(), app->systems_.end(),
                                        [](auto& s) { return s->StartingUp(); });
        if (unseen) return 0.0001;
        return app->RestBeforeNextFrame();
    };
    StartBrowserLoop(reinterpret_cast<void*>(frame), &loop);
    // Leaves main for the browser's event loop; what the caller made on its stack lives on.
    emscripten_unwind_to_js_event_loop();
}

}  // namespace Engine

#endif  // __EMSCRIPTEN__
