// Level engine figures: dealing, the cover-test refresh after a tap, and whole bot attempts on the
// shipped levels.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/json_lite_db.h"
#include "engine/log.h"
#include "engine/random.h"
#include "level/level_bot.h"
#include "level/level_driver.h"
#include "level/level_module.h"

namespace {

using namespace GameClient;

struct Shipped {
    Shipped() {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        // TILETRIO_ASSETS, else the build's asset folder next to bench/.
        const char* env = std::getenv("TILETRIO_ASSETS");
        // The variable is used as given. Otherwise the path goes two steps up from the executable:
        // build/bench/level_bench leads to build/assets. Reading /proc/self/exe ties this to
        // Linux.
        const std::string dir =
            env ? std::string(env)
                : (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                   "assets")
                      .string();
        const std::string path = dir + "/Data.txt";
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        db.Load(s.str());
        level.LoadTables(db);
        // Keeps the valid level with the most tiles; on a tie the one met first stays, since the
        // comparison is strict. The pointer refers to data owned by level.levelDatas and is good
        // only while that entry lives.
        for (auto& [no, data] : level.levelDatas)
            if (data->IsValid && (!densest || data->TotalNum > densest->TotalNum))
                densest = data.get();
    }
    CorePlugin::Data::JsonLiteDB db;
    LevelModule level;
    LevelData* densest = nullptr;
};

Shipped& Data() {
    // The tables are loaded on first use and the same LevelModule then serves all the benchmarks
    // here, so each one that deals a level by hand resets it before it ends.
    static Shipped s;
    return s;
}

void BM_DealDensest(benchmark::State& state) {
    auto& d = Data();
    for (auto _ : state) {
        // The deal and the reset are both timed. The reset clears the board so that the next pass
        // deals from the same state.
        d.level.InitLevel(d.densest->Level);
        benchmark::DoNotOptimize(d.level.listBlockData.data());
        d.level.ResetLevel("RePlayLevel");
    }
    state.SetLabel(fmt::format("level {}, {} tiles", d.densest->Level, d.densest->TotalNum));
}
BENCHMARK(BM_DealDensest);

// What the board does after a tap: the cover test of every board tile.
struct BenchView : BlockItemView {
    // Pointed at another tile before each tap, so a single view stands in for the whole board.
    BlockData* d = nullptr;
    BlockData* data() const override { return d; }
    bool CanTap() const override { return true; }
    void LeaveBoard() override {}
    void FlyToStore(int) override {}
    void RevokeToBoard() override {}
};

void BM_FullRefreshAfterTap(benchmark::State& state) {
    auto& d = Data();
    d.level.InitLevel(d.densest->Level);
    d.level.maxStoreNum = 8;
    // Commands are built on this view's address, so it has to outlive the play on the level, which
    // is reset before the function returns.
    BenchView view;
    int covered = 0;
    size_t next = 0;
    for (auto _ : state) {
        // Tap a top-floor tile, refresh the whole board, take the tile back.
        const auto& top = d.level.dicFloorsBlock.back().blocks;
        // Walks through the top floor in turn: with 6 tiles the taps go 0 to 5 and then 0 again.
        // The floor must not be empty, or the modulo divides by zero.
        view.d = top[next++ % top.size()];
        // The command is recorded before the tile goes to the store, so that the Prop_Revoke at
        // the end of the pass has a tap to undo. Without that undo the store would fill up over
        // the passes.
        d.level.AddCommond(std::make_shared<BlockItemCommand>(&view));
        d.level.SetStoreBlock(view.d);
        for (const auto& f : d.level.dicFloorsBlock)
            for (const BlockData* b : f.blocks)
                covered += d.level.IsBeCovered(10 - b->Floor, b->X, b->Y);
        d.level.Prop_Revoke(false);
    }
    benchmark::DoNotOptimize(covered);
    d.level.ResetLevel("RePlayLevel");
    state.SetLabel(fmt::format("{} tiles", d.densest->TotalNum));
}
BENCHMARK(BM_FullRefreshAfterTap);

void BM_BotAttempt(benchmark::State& state) {
    auto& d = Data();
    const int lv = static_cast<int>(state.range(0));
    LevelBot bot(d.level);
    // Seeded once per run and not per attempt: a run always starts from the same random state,
    // while the attempts within it go on from where the last one stopped.
    Engine::Random::Seed(1);
    int wins = 0;
    for (auto _ : state) wins += bot.PlayOnce(lv);
    // The library divides this by the measured time, so 500 attempts in 2 seconds show as 250.
    state.counters["attempts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(
        fmt::format("level {}, {} tiles, won {}", lv, d.level.GetLevelData(lv)->TotalNum, wins));
}
BENCHMARK(BM_BotAttempt)->Arg(50)->Arg(100)->Arg(150);

}  // namespace
