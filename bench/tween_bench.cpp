// Frame cost of running tweens, and a check that a steady frame allocates nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/app.h"
#include "engine/tween.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// GCC sees malloc behind operator new and free behind operator delete and calls them mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Counts every allocation of this program; the frame loop below must not add to it.
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

using namespace Engine;

namespace {

// n objects, each with an endless yoyo move, and an endless sequence with a callback per object.
void Populate(App& app, int n, long& ticks) {
    for (int i = 0; i < n; ++i) {
        GameObject* o = app.Scenes().Active().CreateObject("o" + std::to_string(i));
        DOLocalMove(o, {100, 50, 0}, 0.7f).SetLoops(-1, LoopType::Yoyo);
        DOTween::Sequence()
            .Append(DOScale(o, 1.2f, 0.3f).SetEase(Ease::OutBack))
            .Join(DOLocalRotate(o, {0, 0, 90}, 0.3f))
            .AppendCallback([&ticks] { ++ticks; })
            .Append(DOScale(o, 1.f, 0.2f))
            .AppendInterval(0.1f)
            .SetLoops(-1);
    }
}

void BM_SteadyFrame(benchmark::State& state) {
    App app;
    app.AddSystem<TweenManager>();
    long ticks = 0;
    Populate(app, static_cast<int>(state.range(0)), ticks);
    app.Step(120);  // every tween has started and looped
    long before = g_allocations.load();
    long frames = 0;
    for (auto _ : state) {
        app.Step();
        ++frames;
    }
    long allocations = g_allocations.load() - before;
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(frames));
    state.counters["tweens"] = static_cast<double>(2 * state.range(0));
    benchmark::DoNotOptimize(ticks);
    if (allocations != 0) state.SkipWithError("a steady frame allocated");
}
BENCHMARK(BM_SteadyFrame)->Arg(10)->Arg(100)->Arg(1000);

// Short tweens started and finished all the time: the pool's records are reused.
void BM_ShortTweensChurn(benchmark::State& state) {
    App app;
    auto* tweens = app.AddSystem<TweenManager>();
    GameObject* o = app.Scenes().Active().CreateObject("o");
    int done = 0;
    long before = g_allocations.load(), frames = 0;
    for (auto _ : state) {
        DOScale(o, 0.95f, 0.05f).SetEase(Ease::OutCirc).OnComplete([&done] { ++done; });
        app.Step();
        ++frames;
    }
    state.counters["allocs/frame"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames));
    state.counters["pool"] = static_cast<double>(tweens->PoolSize());
    benchmark::DoNotOptimize(done);
}
BENCHMARK(BM_ShortTweensChurn);

}  // namespace
