// The gallery's recycling list of 200 level cells, scrolled every frame (cells rebound as they
// come into view), against the same screen standing still; both repaint the
// whole frame (software renderer, 540 x 960), so the difference is the scrolling itself.
// Reports time per frame, the part of it the list's move takes (layout and rebinding), the
// objects alive in the scene, the cells alive and heap allocations per frame.
//   TILETRIO_ASSETS=<build>/assets SDL_VIDEODRIVER=dummy ./list_bench
//       --benchmark_repetitions=10 --benchmark_report_aggregates_only=true  (one line)
// The replaced operator new/delete below are a matched malloc/free pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "engine/app.h"
#include "engine/input.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/scroll_list.h"
#include "ui/gallery.h"
#include "ui/localization.h"
#include "ui/ui_mod.h"

namespace {
std::atomic<long> gAllocs{0};
}  // namespace

void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using Engine::GameObject;

GameObject* FindNamed(GameObject* root, std::string_view name) {
    if (root->name() == name && root->activeInHierarchy()) return root;
    for (auto& c : root->Children())
        if (GameObject* found = FindNamed(c.get(), name)) return found;
    return nullptr;
}

int CountObjects(const GameObject* o) {
    int n = 1;
    for (auto& c : o->Children()) n += CountObjects(c.get());
    return n;
}

int ObjectsAlive(Engine::App& app) {
    int n = 0;
    for (auto& root : app.Scenes().Active().Roots()) n += CountObjects(root.get());
    for (auto& root : app.Scenes().Persistent().Roots()) n += CountObjects(root.get());
    return n;
}

// The list scrolled by `px` reference pixels a frame; 0 stands still.
void ScrollFrames(benchmark::State& state, int px) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tt_list_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Engine::Paths::Configure("", dir.string());
    {
        Engine::App app(Engine::AppOptions{.headless = true});
        auto* r = app.AddSystem<Engine::Renderer>(
            Engine::RendererOptions{.width = 540, .height = 960, .headless = 1});
        CorePlugin::Localization::Localization::Init(LanguageEnum::en);
        UI::RegisterGallery();
        app.Scenes().LoadScene("Gallery");
        app.Step(2);
        // Opened as a player does: the page's Play button.
        GameObject* menu = UI::ModMenu::Ins()->gameObject();
        GameObject* play = FindNamed(menu, "BtnPlay");
        if (!play) {
            state.SkipWithError("the gallery has no Play button");
            return;
        }
        Engine::Input::InjectClick(Engine::RectTransform::Of(play)->WorldRect().Center());
        app.Advance(1);  // the pop-in has landed
        GameObject* levels = FindNamed(menu, "levels");
        auto* list = levels ? levels->GetComponent<Engine::ScrollList>() : nullptr;
        if (!list) {
            state.SkipWithError("the gallery's list did not open");
            return;
        }
        app.Step(10);  // textures, text and caches settle

        long allocs = 0, frames = 0;
        int cellsMax = 0;
        float scrolled = 0, direction = 1;
        const float span = list->content()->size().y - Engine::RectTransform::Of(levels)->size().y;
        std::chrono::nanoseconds moving{0};
        for (auto _ : state) {
            if (px) {
                // Down the list, and back up once an end is reached. The content moves at once:
                // the list lays out and rebinds the cells coming into view here.
                scrolled += direction * float(px);
                if (scrolled < 0 || scrolled > span) {
                    direction = -direction;
                    scrolled = std::clamp(scrolled, 0.f, span);
                }
                auto t0 = std::chrono::steady_clock::now();
                list->SetVerticalNormalizedPosition(1 - scrolled / span);
                moving += std::chrono::steady_clock::now() - t0;
            }
            long a = gAllocs.load(std::memory_order_relaxed);
            r->Invalidate();  // the whole frame repainted, scrolling or not
            app.Step();
            r->Finish();
            allocs += gAllocs.load(std::memory_order_relaxed) - a;
            ++frames;
            cellsMax = std::max(cellsMax, list->liveCellCount());
        }
        state.counters["objects_alive"] = ObjectsAlive(app);
        state.counters["cells_alive_max"] = cellsMax;
        state.counters["entries"] = list->count();
        state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
        // Of the frame's time, the content's move with its layout and rebinding (ns).
        state.counters["move_ns"] = frames ? double(moving.count()) / double(frames) : 0;
        CorePlugin::Localization::Localization::Init(LanguageEnum::unkonwn);
    }
    Engine::Prefs::ResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BM_ListStill(benchmark::State& state) {
    ScrollFrames(state, 0);
}
void BM_ListScroll(benchmark::State& state) {
    ScrollFrames(state, int(state.range(0)));
}

BENCHMARK(BM_ListStill)->Unit(benchmark::kNanosecond);
// 60 px a frame (3,600 px/s, a fast fling: a cell rebound every third frame) and 300 px (two
// cells a frame).
BENCHMARK(BM_ListScroll)->Arg(60)->Arg(300)->Unit(benchmark::kNanosecond);

}  // namespace
