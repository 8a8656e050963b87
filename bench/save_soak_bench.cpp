// Kill -9 soak of the save path: the real host and modules play (coins are won, each win
// saved) in a child process that is killed at a random moment, again and again, on one data
// folder. After every kill the save must parse and must hold at least the coins of the last
// save the child saw succeed, and must still hold the member of a newer version it started
// with; the settings file and its backup must parse; the next start must take the folder's
// lock (the kernel released it) and clear the temporaries the killed save left.
//
//   bench/save_soak_bench                      200 kills (TT_SOAK_KILLS=N for more)
//   TT_SOAK_SEED=S reruns one sequence of kill times.
//
// Not part of the test suite: it runs for tens of seconds and tells about the file system as
// much as about the game.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/client_modules.h"
#include "core/cache_file.h"
#include "core/client.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "json/json.h"
#include "meta/item_module.h"
#include "meta/player_module.h"

namespace {

namespace fs = std::filesystem;
using CorePlugin::Data::CacheFile;
using CorePlugin::Data::Json::JObject;
using GameClient::Client;

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

void WriteInt(int fd, int value) {
    ssize_t n = ::write(fd, &value, sizeof value);
    (void)n;
}

// The child: starts the game on the folder and wins one coin after another, each saved.
// Writes the gold item's id, then the coin count after every save that succeeded.
[[noreturn]] void PlayAndSave(const std::string& data, int out) {
    Engine::Log::SetLevel(Engine::LogLevel::Error);
    Engine::Paths::Configure({}, data);
    App::InstallClientModules();
    std::string why;
    if (CacheFile::LockDataFolder(why) != CacheFile::Lock::Taken) ::_exit(5);
    {
        Engine::App app;
        Client* client = Client::Create();
        client->Init();
        app.Step(2);
        if (!Client::IsInited() || !client->Player || !client->Item) ::_exit(6);
        if (!client->SavingBlocked().empty()) ::_exit(7);
        GameClient::ItemData* gold = client->Item->FindItemByType(GameClient::ItemType::Gold);
        if (!gold) ::_exit(8);
        WriteInt(out, gold->ID);
        for (int n = 0;; ++n) {
            client->Player->AddCoin(1, false);
            client->exception = nullptr;
            client->SaveData();
            if (!client->exception) WriteInt(out, client->Player->Coin());
            // The settings store is written in the same window now and then.
            if (n % 8 == 0) Engine::Prefs::SetInt("soak", n);
        }
    }
}

struct Saved {
    bool parses = false;
    int coins = 0;
    bool keepsNewer = false;  // the newer version's member is still there
};

// A member of a newer version, in the save before the first start; every save keeps it.
constexpr const char* kNewerMember = R"({"Chapter":4,"Done":[{"id":1}]})";

Saved ReadCoins(const std::string& file, int goldId) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    Saved s;
    auto json = JObject::OptParse(text, nullptr);
    if (!json) return s;
    s.parses = true;
    s.coins = json["ModBag"][std::to_string(goldId)]["Amount"]->OptInt(0);
    s.keepsNewer = json["ModQuest"]->ToJsonText() == kNewerMember;
    return s;
}

// A settings file that is there and does not parse.
bool SettingsTorn(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    return !JObject::OptParse(text, nullptr);
}

int Temporaries(const std::string& data) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data, ec))
        n += e.path().filename().string().rfind("SaveData.tmp", 0) == 0;
    return n;
}

void BM_KillDuringSaves(benchmark::State& state) {
    const int kills = EnvInt("TT_SOAK_KILLS", 200);
    const unsigned seed = static_cast<unsigned>(EnvInt("TT_SOAK_SEED", 1));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayUs(0, 20000);

    const std::string data =
        (fs::temp_directory_path() / ("tt_save_soak_" + std::to_string(::getpid()))).string();
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data + "/SaveData") << R"({"ModQuest":)" << kNewerMember << "}";

    int committed = 0, goldId = -1, torn = 0, behind = 0, refusedStarts = 0, commits = 0;
    int lostNewer = 0, settingsTorn = 0;
    int leftTemporaries = 0, maxLeft = 0, playingKills = 0;
    for (auto _ : state) {
        for (int i = 0; i < kills; ++i) {
            int fds[2];
            if (::pipe(fds) != 0) {
                state.SkipWithError("pipe failed");
                return;
            }
            pid_t child = ::fork();
            if (child == 0) {
                ::close(fds[0]);
                PlayAndSave(data, fds[1]);
            }
            ::close(fds[1]);
            // One kill in four lands anywhere, start-up included; the others while it plays.
            std::vector<int> values;
            if (rng() % 4 != 0) {
                int first = 0;
                if (::read(fds[0], &first, sizeof first) == static_cast<ssize_t>(sizeof first))
                    values.push_back(first);
                ++playingKills;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
            ::kill(child, SIGKILL);
            int status = 0;
            ::waitpid(child, &status, 0);
            if (WIFEXITED(status)) ++refusedStarts;  // it ended by itself: lock or start-up
            // Everything it wrote before it died.
            int v = 0;
            while (::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v))
                values.push_back(v);
            ::close(fds[0]);
            if (!values.empty()) {
                goldId = values.front();
                for (size_t k = 1; k < values.size(); ++k)
                    committed = std::max(committed, values[k]);
                commits += static_cast<int>(values.size()) - 1;
            }
            if (fs::exists(data + "/SaveData") && goldId >= 0) {
                Saved s = ReadCoins(data + "/SaveData", goldId);
                if (!s.parses) ++torn;
                if (s.coins < committed) ++behind;
                if (s.parses && !s.keepsNewer) ++lostNewer;
            }
            for (const char* name : {"/config/prefs.json", "/config/prefs.json.bak"})
                settingsTorn += SettingsTorn(data + name);
            int left = Temporaries(data);
            leftTemporaries += left > 0;
            maxLeft = std::max(maxLeft, left);
        }
    }
    // One more start, left to run: it must find the lock free and clear every temporary.
    int fds[2];
    if (::pipe(fds) == 0) {
        pid_t child = ::fork();
        if (child == 0) {
            ::close(fds[0]);
            PlayAndSave(data, fds[1]);
        }
        ::close(fds[1]);
        int first = 0;
        bool started = ::read(fds[0], &first, sizeof first) == static_cast<ssize_t>(sizeof first);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(fds[0]);
        if (!started) state.SkipWithError("the last start did not get going");
    }
    const int leftAtEnd = Temporaries(data) > 1 ? Temporaries(data) : 0;  // its own may be there
    fs::remove_all(data);

    std::fprintf(stderr,
                 "save soak: %d kills (seed %u; %d while playing), %d saves seen, %d coins "
                 "committed, torn %d, behind %d, newer member lost %d, settings torn %d, "
                 "refused starts %d, kills leaving a temporary %d, most left %d\n",
                 kills, seed, playingKills, commits, committed, torn, behind, lostNewer,
                 settingsTorn, refusedStarts, leftTemporaries, maxLeft);
    state.counters["kills"] = kills;
    state.counters["saves_seen"] = commits;
    state.counters["coins_committed"] = committed;
    state.counters["torn"] = torn;
    state.counters["behind"] = behind;
    state.counters["newer_member_lost"] = lostNewer;
    state.counters["settings_torn"] = settingsTorn;
    state.counters["refused_starts"] = refusedStarts;
    state.counters["kills_leaving_tmp"] = leftTemporaries;
    state.counters["max_tmp_left"] = maxLeft;
    state.counters["seed"] = seed;
    // A start clears what the kill before it left, so temporaries never pile up.
    if (torn || behind || lostNewer || settingsTorn || refusedStarts || leftAtEnd || maxLeft > 1 ||
        goldId < 0)
        state.SkipWithError("progress was lost, torn or the folder stayed locked");
}
BENCHMARK(BM_KillDuringSaves)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
