// Host start-up with an empty save, and SaveData of a realistic save (and of one a newer
// version wrote).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/client.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "json/json.h"

namespace {

using namespace GameClient;
using CorePlugin::Data::Json::JArray;

// Gives each process a folder of its own through the pid. Whatever an earlier process with the
// same pid left there is deleted first, so a run never starts on an old save.
std::string TempDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               (std::string("tt_core_bench_") + name + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A module whose saved value is `members` fields wide, some of them arrays.
struct StateModule : BaseModule {
    StateModule(std::string k, int m) : key(std::move(k)), members(m) {}
    std::string key;
    int members;
    // Calls back before it returns and reads neither the database nor the saved object, so the
    // fields written by ToJsonValue depend on the member count alone.
    void Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) override { cb(); }
    void Ready() override {}
    void Destroy() override {}
    std::string ToJsonKey() override { return key; }
    JObjectPtr ToJsonValue() override {
        JObjectPtr o = JObject::New();
        for (int i = 0; i < members; ++i) {
            // Every tenth member is an array of eight numbers and the rest are single integers.
            // With 60 members that makes 6 arrays (list0, list10 up to list50) and 54 plain
            // fields.
            if (i % 10 == 0) {
                JArrayPtr a = JArray::New();
                // The values grow with the member's index: list0 is eight zeros, list10 holds 0,
                // 10, 20 up to 70.
                for (int k = 0; k < 8; ++k) a->Add(k * i);
                o->Add("list" + std::to_string(i), a);
            } else {
                o->Add("field" + std::to_string(i), i * 37);
            }
        }
        return o;
    }
};

void BM_StartUpToInited(benchmark::State& state) {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    std::string dir = TempDir("start");
    Engine::Paths::Configure("", dir);
    for (auto _ : state) {
        // The preferences are reset and the App is built inside the loop, so both are part of the
        // measured start. The App is destroyed at the end of each pass, before the next one builds
        // its own.
        Engine::Prefs::ResetForTests();
        Engine::App app;
        Client* c = Client::Create();
        c->Init();
        while (!Client::IsInited()) app.Step(1);
        benchmark::DoNotOptimize(c->Inited);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartUpToInited)->Unit(benchmark::kMillisecond);

// SaveData of a realistic save; with the argument 1 the save read at start-up came from a newer
// version (every module's value holds members this one does not read, and there is a module
// this one lacks), so every save carries them back in.
void BM_SaveData(benchmark::State& state) {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    std::string dir = TempDir("save");
    Engine::Paths::Configure("", dir);
    Engine::Prefs::ResetForTests();
    if (state.range(0) == 1) {
        JObjectPtr newer = JObject::New();
        for (const char* key : {"ModGame", "ModLevel", "ModDailySign", "ModBag", "ModWallPaper"}) {
            JObjectPtr value = StateModule(key, 40).ToJsonValue();
            for (int i = 0; i < 20; ++i)
                value->Add("newer" + std::to_string(i),
                           JObject::New({{"n", i}, {"list", JArray::New({1, 2, 3})}}));
            newer->Add(key, value);
        }
        newer->Add("ModQuest", StateModule("ModQuest", 40).ToJsonValue());
        std::ofstream(dir + "/SaveData") << newer->ToString();
    }
    Engine::App app;
    Client::SetModuleFactoryForTests([](Client& c) {
        const std::pair<const char*, int> mods[] = {{"ModGame", 60},
                                                    {"ModLevel", 150},
                                                    {"ModDailySign", 20},
                                                    {"ModBag", 80},
                                                    {"ModWallPaper", 30}};
        for (auto [key, members] : mods)
            c.modList.push_back(std::make_unique<StateModule>(key, members));
    });
    Client* c = Client::Create();
    c->Init();
    while (!Client::IsInited()) app.Step(1);
    for (auto _ : state) c->SaveData();
    if (c->exception) state.SkipWithError("save failed");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir + "/SaveData"));
    Client::SetModuleFactoryForTests(nullptr);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
