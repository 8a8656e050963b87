// The board on level 188 (TT_BENCH_LEVEL=N for another): CPU per frame (update + draw, software
// renderer), how soon the fly-in starts after InitData, heap allocations per frame while nothing
// moves, and what a still screen with the level clock running costs on the real frame loop.
// Times are wall-clock, main-thread CPU and process CPU (all threads: a GL driver draws on its
// own); draws are waited for before the clock stops. BM_BareReplay replays the frame's own SDL
// calls without the engine and reports the game / bare ratios in the same run.
//   TILETRIO_ASSETS=<build>/assets SDL_VIDEODRIVER=dummy ./board_bench
// With TT_BENCH_WINDOW=1 the frames go to a window of the default size instead (for the GPU back
// end: xvfb-run -a ..., SDL_RENDER_DRIVER=opengl); the back end's name is the label of the draw
// benchmarks. TT_BENCH_SIZE=WxH sets the window's (or surface's) size.
// The replaced operator new/delete below are a matched malloc/free pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/client.h"
#include "core/timers.h"
#include "engine/app.h"
#include "engine/canvas.h"
#include "engine/image.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "level/level_module.h"
#include "level_ui/game_board.h"
#include "level_ui/level_dialogs.h"
#include "level_ui/level_screen.h"
#include "meta/bag_module.h"
#include "meta/game_module.h"
#include "meta/item_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "ui/framework_screens.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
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

using GameClient::Client;

// The game's own frame loop in a window: at most 75 frames a second, 15 while nothing moves.
Engine::AppOptions LoopOptions() {
    Engine::AppOptions options;
    options.virtualTime = false;
    options.maxFramesPerSecond = 75;
    options.idleFramesPerSecond = 15;
    return options;
}

// The bench's data folder, removed when the bench's board goes (declared first, so it goes after
// the app, whose modules write their settings on the way out).
struct BenchFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tt_board_bench_" + std::to_string(::getpid()));
    BenchFolder() { std::filesystem::create_directories(dir); }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
};

struct Board {
    BenchFolder folder;
    Engine::App app{LoopOptions()};
    GameClient::LevelModule* level = nullptr;
    UI::GameBoard* board = nullptr;
    int benchLevel = 188;
    int tiles = 0;
    long flyInFrames = -1;

    Board() {
        Engine::Paths::Configure("", folder.dir.string());
        Engine::Prefs::ResetForTests();
        Engine::Log::SetLevel(Engine::LogLevel::Warning);
        Engine::RendererOptions options;
        if (std::getenv("TT_BENCH_WINDOW")) {
            options.headless = 0;
            options.vsync = false;
        }
        if (const char* size = std::getenv("TT_BENCH_SIZE"))
            std::sscanf(size, "%dx%d", &options.width, &options.height);
        app.AddSystem<Engine::Renderer>(options);
        (void)Engine::Input::Get();
        Engine::Scene& scene = app.Scenes().Active();
        scene.CreateObject("Utility")->AddComponent<GameClient::Utility>();
        Client::SetModuleFactoryForTests([](Client& c) {
            c.AddModule(c.Event);
            c.AddModule(c.Player);
            c.AddModule(c.Game);
            c.AddModule(c.Level);
            c.AddModule(c.Item);
            c.AddModule(c.Bag);
            c.AddModule(c.WallPaper);
        });
        // The board's texts, as the game has them (no missing-text noise in the numbers).
        CorePlugin::Localization::Localization::Init(CorePlugin::Localization::LanguageEnum::en);
        LocalizedDict::Ins().Load("ScriptText");
        LocalizedDict::Ins().Load("UIPrefabText");
        Client::Create()->Init();
        for (int i = 0; i < 10 && !Client::IsInited(); ++i) app.Step();
        level = Client::Ins()->Level;
        UI::RegisterLevelScreens();
        // The roots and framework screens the game has (the board's backgrounds use FullScreen).
        UI::CreateUiRoots(scene);
        if (const char* n = std::getenv("TT_BENCH_LEVEL")) benchLevel = std::atoi(n);
        for (GameClient::LevelData* d : level->GetLevelDatas())
            if (d->IsValid && d->Level == benchLevel) tiles = d->PositionCount();
        level->InitLevel(benchLevel);
        UI::GameBoard::Show();
        board = UI::GameBoard::Ins();
        // The fly-in has started when the floors are shown and the first one is moving.
        const Engine::Vec3 start = board->trsFloor[0]->localPosition();
        for (long f = 0; f < 10 && flyInFrames < 0; ++f) {
            if (board->goBlockParent->activeSelf() && board->trsFloor[0]->localPosition() != start)
                flyInFrames = f;
            app.Step();
        }
        for (int i = 0; i < 1200 && !level->IsLevelStart(); ++i) app.Step();
        app.Step(30);
        level->clock.Stop();  // a still board: no clock, nothing moving
    }
};

Board& Shared() {
    static Board b;
    return b;
}

// Milliseconds of CPU: this thread's or the whole process's.
double CpuMs(clockid_t which) {
    timespec t{};
    clock_gettime(which, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Sample {
    double wall = 0, main = 0, process = 0;
};
template <class F>
Sample Measure(F&& f) {
    const auto w0 = std::chrono::steady_clock::now();
    const double m0 = CpuMs(CLOCK_THREAD_CPUTIME_ID), p0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    f();
    return {
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count(),
        CpuMs(CLOCK_THREAD_CPUTIME_ID) - m0, CpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0};
}

void Report(benchmark::State& state, const std::vector<Sample>& samples, const char* prefix = "") {
    if (samples.empty()) return;
    Sample sum;
    for (const Sample& s : samples)
        sum.wall += s.wall, sum.main += s.main, sum.process += s.process;
    const double n = double(samples.size());
    std::string p = prefix;
    state.counters[p + "wall_ms"] = sum.wall / n;
    state.counters[p + "main_cpu_ms"] = sum.main / n;
    state.counters[p + "process_cpu_ms"] = sum.process / n;
}

void Percentiles(benchmark::State& state, std::vector<double>& ms) {
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) return;
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

// Draws one frame per iteration (no update) and reports the percentiles and draw calls.
void TimeDraws(benchmark::State& state) {
    auto* r = Engine::Renderer::Ins();
    std::vector<double> ms;
    std::vector<Sample> samples;
    for (auto _ : state) {
        samples.push_back(Measure([&] {
            r->DrawFrame();
            r->Finish();
        }));
        ms.push_back(samples.back().wall);
    }
    Percentiles(state, ms);
    Report(state, samples);
    state.counters["draw_calls"] = r->drawCalls();
}

void BM_StillFrame_Software(benchmark::State& state) {
    Board& b = Shared();
    std::vector<double> ms;
    long allocs = 0, frames = 0;
    std::vector<Sample> samples;
    for (auto _ : state) {
        const long a0 = gAllocs.load();
        samples.push_back(Measure([&] { b.app.Step(); }));
        allocs += gAllocs.load() - a0;
        ++frames;
        ms.push_back(samples.back().wall);
    }
    Percentiles(state, ms);
    Report(state, samples);
    state.counters["allocs_per_frame"] = frames ? double(allocs) / double(frames) : 0;
    state.counters["tiles"] = b.tiles;
    state.counters["level"] = b.benchLevel;
    state.counters["flyin_frames_after_InitData"] = double(b.flyInFrames);
}
BENCHMARK(BM_StillFrame_Software)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_DrawOnly_Software(benchmark::State& state) {
    Board& b = Shared();
    (void)b;
    TimeDraws(state);
    state.SetLabel(Engine::Renderer::Ins()->BackendName());
}
BENCHMARK(BM_DrawOnly_Software)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

namespace {
// The same still board with the tiles hidden: what the frame costs without them.
void BM_DrawOnly_NoTiles(benchmark::State& state) {
    Board& b = Shared();
    b.board->goBlockParent->SetActive(false);
    TimeDraws(state);
    b.board->goBlockParent->SetActive(true);
}
BENCHMARK(BM_DrawOnly_NoTiles)->Unit(benchmark::kMillisecond)->Iterations(100);

// The frame's own SDL calls (the same copies from the same textures, tints, back end and clips),
// replayed by plain SDL2 as a program without the engine would draw it every frame.
void BareReplay(SDL_Renderer* sdl, const std::vector<Engine::Renderer::BareCopy>& copies) {
    SDL_RenderSetClipRect(sdl, nullptr);
    SDL_SetRenderDrawColor(sdl, 0, 0, 0, 255);
    SDL_RenderClear(sdl);
    for (const auto& c : copies) {
        SDL_Rect dst{c.dst[0], c.dst[1], c.dst[2], c.dst[3]};
        if (c.clip) {
            SDL_RenderSetClipRect(sdl, &dst);
            continue;
        }
        if (c.fill) {
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(sdl, c.rgba[0], c.rgba[1], c.rgba[2], 255);
            SDL_RenderFillRect(sdl, &dst);
            continue;
        }
        SDL_Rect src{c.src[0], c.src[1], c.src[2], c.src[3]};
        SDL_SetTextureColorMod(c.texture, c.rgba[0], c.rgba[1], c.rgba[2]);
        SDL_SetTextureAlphaMod(c.texture, c.rgba[3]);
        SDL_RenderCopy(sdl, c.texture, &src, &dst);
    }
    SDL_RenderPresent(sdl);
}

// Each iteration: the bare replay, the game's whole repaint (with the board's kept picture, and
// with every tile drawn) and the game's still frame, with the ratios game / bare (main thread
// and process CPU).
void BM_BareReplay(benchmark::State& state) {
    Board& b = Shared();
    auto* r = Engine::Renderer::Ins();
    b.app.Step(2);
    const auto copies = r->LastFrameCopies();
    std::vector<Sample> bare, draw, whole, still;
    for (auto _ : state) {
        bare.push_back(Measure([&] {
            BareReplay(r->sdl(), copies);
            r->Finish();
        }));
        draw.push_back(Measure([&] {
            r->Invalidate();
            b.app.Step();
            r->Finish();
        }));
        still.push_back(Measure([&] {
            b.app.Step();
            r->Finish();
        }));
    }
    state.counters["kept_board"] = r->layerUsed() ? 1 : 0;
    // The same whole repaints with every tile drawn (no kept picture), as many, after the bare
    // program's again (so that both run in the same state of the machine).
    r->SetCacheLayers(false);
    for (size_t i = 0, n = bare.size(); i < n; ++i) {
        bare.push_back(Measure([&] {
            BareReplay(r->sdl(), copies);
            r->Finish();
        }));
        whole.push_back(Measure([&] {
            r->Invalidate();
            b.app.Step();
            r->Finish();
        }));
    }
    r->SetCacheLayers(true);
    b.app.Step(3);
    Report(state, bare, "bare_");
    Report(state, draw, "repaint_");
    Report(state, whole, "repaint_every_tile_");
    Report(state, still, "still_");
    auto ratio = [&](const char* a, const char* what) {
        double den = state.counters[std::string("bare_") + what];
        state.counters[std::string(a) + "_over_bare_" + what] =
            den > 0 ? double(state.counters[std::string(a) + "_" + what]) / den : 0;
    };
    for (const char* what : {"main_cpu_ms", "process_cpu_ms"}) {
        ratio("repaint", what);
        ratio("repaint_every_tile", what);
        ratio("still", what);
    }
    state.counters["copies"] = double(copies.size());
    state.SetLabel(r->BackendName());
}
BENCHMARK(BM_BareReplay)->Unit(benchmark::kMillisecond)->Iterations(200);

// The whole screen changes over the still board (a dialog's backdrop fading in, say), so every
// frame is a whole repaint: the board comes from its kept picture (Arg 1) or has all of its
// tiles drawn again (Arg 0).
void BM_FadeOverStillBoard(benchmark::State& state) {
    Board& b = Shared();
    auto* r = Engine::Renderer::Ins();
    r->SetCacheLayers(state.range(0) != 0);
    Engine::GameObject* veil = b.app.Scenes().Active().CreateObject("Veil");
    Engine::RectTransform::Of(veil)->Stretch();
    veil->AddComponent<Engine::Canvas>()->SetSortingOrder(100);
    auto* image = veil->AddComponent<Engine::Image>();
    image->SetRaycastTarget(false);
    b.app.Step(3);
    std::vector<double> ms;
    std::vector<Sample> samples;
    int frame = 0;
    for (auto _ : state) {
        image->SetColor({0, 0, 0, 0.05f + 0.4f * float(frame++ % 40) / 40});
        samples.push_back(Measure([&] {
            b.app.Step();
            r->Finish();
        }));
        ms.push_back(samples.back().wall);
    }
    state.counters["kept_board"] = r->layerUsed() ? 1 : 0;
    state.counters["draw_calls"] = r->drawCalls();
    Percentiles(state, ms);
    Report(state, samples);
    Engine::GameObject::Destroy(veil);
    r->SetCacheLayers(true);
    b.app.Step(2);
    state.SetLabel(r->BackendName());
}
BENCHMARK(BM_FadeOverStillBoard)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200);
}  // namespace

namespace {
// The first three seconds of the result over the still board, frame by frame (update + draw):
// a win (Arg 1: the pop-in, the stars landing with the light burst turning and the confetti
// flying) against a give-up (Arg 0: the pop-in alone, nothing to celebrate).
void BM_ResultFrames(benchmark::State& state) {
    Board& b = Shared();
    auto* r = Engine::Renderer::Ins();
    std::vector<double> ms;
    std::vector<Sample> samples;
    for (auto _ : state) {
        UI::GameWinDialog::Show(state.range(0) != 0);
        for (int frame = 0; frame < 180; ++frame) {
            samples.push_back(Measure([&] {
                b.app.Step();
                r->Finish();
            }));
            ms.push_back(samples.back().wall);
        }
        UI::ModMenu::Ins()->Back(true);
        b.app.Step(3);
    }
    Percentiles(state, ms);
    Report(state, samples);
    state.SetLabel(r->BackendName());
}
BENCHMARK(BM_ResultFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

// Building the level's tiles again (ResetData + InitData): every tile view is made from
// its screen file, so this is what the file-based tile costs per board.
void BM_RebuildTiles(benchmark::State& state) {
    Board& b = Shared();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b.board->ResetData();
        b.board->InitData();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        b.app.Step();  // the old tiles are freed at the end of the frame
    }
    Percentiles(state, ms);
    state.counters["tiles"] = b.tiles;
}
BENCHMARK(BM_RebuildTiles)->Unit(benchmark::kMillisecond)->Iterations(30);
}  // namespace

namespace {
// The still board on the game's real frame loop (wall clock, resting while nothing moves) with
// the level clock running, as a player sees it between two taps: each iteration is a window of
// TT_BENCH_SECONDS (default 2) seconds, and the counters are the process's CPU in percent of a
// core over the windows (min, median, max) and the frames drawn and presented per second.
void BM_StillScreenCpu(benchmark::State& state) {
    Board& b = Shared();
    auto* r = Engine::Renderer::Ins();
    const char* env = std::getenv("TT_BENCH_SECONDS");
    const double seconds = env ? std::max(0.2, std::atof(env)) : 2.0;
    b.level->clock.Start();
    b.level->LeftOverTime = GameClient::LevelModule::LEVEL_TIME;
    b.app.Run(0,
              2.5);  // settle (the parked gift flies in): only the clock's bar moves from here on
    std::vector<double> percent;
    long frames = 0, presented = 0;
    for (auto _ : state) {
        const long f0 = b.app.clock().frameCount, p0 = r->framesPresented();
        const Sample s = Measure([&] { b.app.Run(0, seconds); });
        percent.push_back(100 * s.process / s.wall);
        frames += b.app.clock().frameCount - f0;
        presented += r->framesPresented() - p0;
    }
    b.level->clock.Stop();
    std::sort(percent.begin(), percent.end());
    const double total = seconds * double(percent.size());
    state.counters["cpu_percent_min"] = percent.front();
    state.counters["cpu_percent_median"] = percent[percent.size() / 2];
    state.counters["cpu_percent_max"] = percent.back();
    state.counters["frames_per_s"] = double(frames) / total;
    state.counters["presents_per_s"] = double(presented) / total;
    state.SetLabel(r->BackendName() + " " + std::to_string(int(r->OutputSize().x)) + "x" +
                   std::to_string(int(r->OutputSize().y)));
}
BENCHMARK(BM_StillScreenCpu)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
