// A steady UI frame: 400 sprites, 40 text labels and three dialog-like panels, updated and
// repainted whole each iteration. Reports CPU time per frame and heap allocations per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <string>

#include "engine/app.h"
#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/shapes.h"
#include "engine/text.h"

namespace {
// Counts from process start and is never reset; RunFrames takes the difference around each frame.
long g_allocations = 0;
}  // namespace

// Every heap allocation of the process goes through here while the benchmark runs.
void* operator new(std::size_t size) {
    ++g_allocations;
    // malloc(0) may return null, which would look like a failure here, so an empty request asks
    // for one byte. The default operator new[] calls this function too, so arrays are counted as
    // well.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// GCC pairs the replaced operator new with free() and warns; they match here by construction.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace Engine;

namespace {

// Adds a child with the given size, placed by its anchored position, so pos is relative to the
// parent and not to the screen.
GameObject* Rect(GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    GameObject* go = parent->AddChild(name);
    auto* rt = RectTransform::Of(go);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return go;
}

// A component that moves a few things every frame, as a live screen would.
struct Wobble : Component {
    float t = 0;
    void Update() override {
        // Advances by a fixed sixtieth of a second whatever the real frame time, so frame n has
        // the same layout on a slow and on a fast machine.
        t += 1.f / 60;
        Vec3 p = gameObject()->localPosition();
        // The sine is added to the current position, so it acts as a speed of at most 0.5 units
        // per frame. The tile drifts about 10 units from its start and is back after some 63
        // frames.
        gameObject()->SetLocalPosition({p.x, p.y + std::sin(t * 6) * 0.5f, p.z});
    }
};

void BuildScene(App& app) {
    GameObject* root = app.Scenes().Active().CreateObject("Canvas");
    root->AddComponent<Canvas>();
    SpritePtr shapes[4] = {RoundedPanelSprite(12), RoundedPanelSprite(20), RoundedPanelSprite(30),
                           RoundedPanelSprite(8)};
    for (int i = 0; i < 400; ++i) {
        // A grid of 20 columns and 20 rows with gaps of 4 and 10 units: tile 45 is in column 5,
        // row 2, at x -240 and y -720.
        GameObject* go =
            Rect(root, "Tile", {-500.f + (i % 20) * 52, -900.f + (i / 20) * 90}, {48, 80});
        // Neighbouring tiles take different sprites, so the renderer cannot draw a row from a
        // single shape.
        auto* img = go->AddComponent<Image>(shapes[i % 4]);
        img->SetType(Image::Type::Sliced);
        // Each tile gets its own colour. The largest step, 399 * 1237 = 493563, is below the
        // modulus, so no value comes round twice.
        img->SetColor(Color::Hex(0x60A0E0 + (i * 1237) % 0x3F3F3F));
        // 40 of the 400 tiles move, those in columns 0 and 10; the others keep their place.
        if (i % 10 == 0) go->AddComponent<Wobble>();
    }
    for (int i = 0; i < 40; ++i) {
        GameObject* go =
            Rect(root, "Label", {-300.f + (i % 4) * 200, -800.f + (i / 4) * 160}, {190, 60});
        // The number makes all 40 strings different, so no label can reuse another's finished
        // text, and each mixes Chinese, Latin, digits and a symbol.
        auto* t = go->AddComponent<Text>("第" + std::to_string(i + 1) + "关 Level ★", 32);
        t->SetColor(Color::Hex(0x202020));
    }
    for (int d = 0; d < 3; ++d) {
        GameObject* dlg = Rect(root, "Dialog", {0, -500.f + d * 500}, {800, 420});
        auto* canvas = dlg->AddComponent<Canvas>();
        // The nested canvas sorts by its own order instead of its parent's; the three dialogs get
        // 20, 40 and 60.
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(20 * (d + 1));
        // The shadow is 30 units larger than the panel on each side and sits 10 units off its
        // centre.
        auto* shadow = Rect(dlg, "Shadow", {0, -10}, {860, 480})
                           ->AddComponent<Image>(SoftShadowSprite(40, 30));
        shadow->SetType(Image::Type::Sliced);
        auto* panel =
            Rect(dlg, "Panel", {0, 0}, {800, 420})->AddComponent<Image>(RoundedPanelSprite(40));
        panel->SetType(Image::Type::Sliced);
        Rect(dlg, "Title", {0, 140}, {700, 80})
            ->AddComponent<Text>("<color=#E06030>恭喜</color>过关！", 56);
        for (int b = 0; b < 2; ++b) {
            // The two buttons sit at x -180 and 180; being 300 wide, they leave a gap of 60
            // between them.
            GameObject* btn = Rect(dlg, "Button", {-180.f + b * 360, -120}, {300, 110});
            btn->AddComponent<Image>(RoundedPanelSprite(30))->SetType(Image::Type::Sliced);
            btn->AddComponent<Button>();
            Rect(btn, "Label", {0, 0}, {280, 90})->AddComponent<Text>(b ? "下一关" : "重玩", 44);
        }
    }
}

void RunFrames(benchmark::State& state, RendererOptions options) {
    App app(AppOptions{.headless = options.headless == 1});
    auto* r = app.AddSystem<Renderer>(options);
    // A window was asked for but the renderer came up headless. The run is skipped, as its figures
    // would otherwise be reported under the window benchmark's name.
    if (options.headless == 0 && r->headless()) {
        state.SkipWithError("no window could be opened (run under xvfb-run)");
        return;
    }
    BuildScene(app);
    app.Step(10);  // textures, text and caches settle
    long allocs = 0, frames = 0;
    for (auto _ : state) {
        // Read inside the loop so that only the repaint, the step and the wait for drawing are
        // counted, not the benchmark's own work between passes.
        long before = g_allocations;
        r->Invalidate();  // a whole repaint each time: a still frame would draw nothing
        app.Step();
        // Waits for the drawing to end, so its time falls into the frame that caused it.
        r->Finish();
        allocs += g_allocations - before;
        ++frames;
    }
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    state.counters["draw_calls"] = r->drawCalls();
    state.SetLabel(r->BackendName());
}

void BM_UiFrameSoftware(benchmark::State& state) {
    RunFrames(state, {.width = int(state.range(0)), .height = int(state.range(1)), .headless = 1});
}
// The second size has a quarter of the pixels with the same scene, so comparing the two separates
// the cost of filling pixels from the cost per object.
BENCHMARK(BM_UiFrameSoftware)
    ->Args({1080, 1920})
    ->Args({540, 960})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_UiFrameWindow(benchmark::State& state) {
    // With vsync on, presenting would wait for the display and the time would show its refresh
    // rate instead of the work done.
    RunFrames(state, {.width = 540, .height = 960, .headless = 0, .vsync = false});
}
BENCHMARK(BM_UiFrameWindow)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
