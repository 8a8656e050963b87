#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/client_modules.h"
#include "core/cache_file.h"
#include "core/client.h"
#include "core/core_fixture.h"
#include "core/timers.h"
#include "core/word_filter_module.h"
#include "engine/app.h"
#include "engine/paths.h"
#include "engine/resources.h"
#include "json/json.h"
#include "level/level_module.h"
#include "meta/daily_sign_module.h"
#include "meta/item_module.h"
#include "meta/lucky_turn_module.h"
#include "meta/player_module.h"
#include "meta/wallpaper_module.h"
#include "support/test_clock.h"

namespace {

using namespace GameClient;
using CorePlugin::Data::Json::JArray;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JTokenPtr;

class ClientModulesTest : public CoreTest::CoreFixture {
protected:
    void SetUp() override { App::InstallClientModules(); }
    void TearDown() override {
        // The module list is static state of Client, so without this reset it would carry over
        // into the next test.
        Client::SetModuleList(nullptr);
        CoreFixture::TearDown();
    }

    // One run of the game's modules on the data folder: start-up, `play`, a save, shut-down.
    // Returns the text keys the player was told.
    std::vector<std::string> RunOnce(const std::function<void(Client&)>& play = {}) {
        Client* c = Client::Create();
        std::vector<std::string> told;
        c->tellPlayer = [&](const std::string& key) { told.push_back(key); };
        c->Init();
        app.Step(2);
        EXPECT_TRUE(Client::IsInited());
        if (play) play(*c);
        c->SaveData();
        EXPECT_EQ(c->SavingBlocked(), "");
        c->Destroy();
        app.Step(1);
        return told;
    }

    Engine::App app;
};

// Every member in `expected` is in `actual` with the same value, at any depth.
void ExpectHolds(const JTokenPtr& actual, const JTokenPtr& expected, const std::string& path) {
    if (expected->IsObject()) {
        ASSERT_TRUE(actual->IsObject()) << path;
        for (const auto& [name, node] : *expected->AsObject())
            ExpectHolds(actual[name], node, path + "/" + name);
    } else if (expected->IsArray()) {
        ASSERT_TRUE(actual->IsArray()) << path;
        ASSERT_EQ(actual->Count(), expected->Count()) << path;
        for (int i = 0; i < expected->Count(); ++i)
            ExpectHolds(actual[i], expected[i], path + "/" + std::to_string(i));
    } else {
        EXPECT_EQ(actual->ToJsonText(), expected->ToJsonText()) << path;
    }
}

TEST_F(ClientModulesTest, RealModulesStartAndWordFilterLoadsItsList) {
    Client* c = Client::Create();
    c->Init();
    app.Step(2);
    ASSERT_TRUE(Client::IsInited());
    ASSERT_NE(c->Event, nullptr);
    ASSERT_NE(c->WordFilter, nullptr);
    // modList follows the table's order of the fields that are filled.
    const std::vector<void*> fields = {c->Native,    c->Event, c->Ads,          c->Analytcs,
                                       c->Login,     c->IAP,   c->Notification, c->WordFilter,
                                       c->Player,    c->Game,  c->Level,        c->Sign,
                                       c->LuckyTurn, c->Item,  c->Bag,          c->WallPaper};
    std::vector<void*> expected;
    for (void* f : fields)
        if (f) expected.push_back(f);
    std::vector<void*> actual;
    // dynamic_cast to void* gives the start of the complete object, so a module held through its
    // base can be compared with the typed field.
    for (auto& m : c->modList) actual.push_back(dynamic_cast<void*>(m.get()));
    EXPECT_EQ(actual, expected);
    auto text = Engine::Resources::LoadText("WordFilter");
    ASSERT_TRUE(text);
    EXPECT_EQ(c->WordFilter->filterWords, WordFilterModule::Split(*text));
    // Without this, two empty lists would satisfy the comparison above.
    EXPECT_FALSE(c->WordFilter->filterWords.empty());
}

// The real modules on damaged copies of the packaged data: each says what is wrong and where
// (the file, then the table and row), which the app ends the run with; the save of a player at
// level 57 comes through untouched. An intact copy shows the same run does rewrite it.
TEST_F(ClientModulesTest, DamagedPackagedDataSaysWhereAndLeavesBothSaveFilesAlone) {
    namespace fs = std::filesystem;
    auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string source = Engine::Paths::AssetsDir();
    const std::string dataText = readAll(source + "/Data.txt");
    ASSERT_FALSE(dataText.empty());
    const JObjectPtr intact = JObject::Parse(dataText);
    auto edited = [&](const std::function<void(const JObjectPtr&)>& edit) {
        JObjectPtr d = intact->Copy();
        edit(d);
        return d->ToString();
    };
    std::string garbage;
    for (int i = 0; i < 3000; ++i) garbage += static_cast<char>((i * 37 + 11) % 256);
    struct Case {
        const char* what;
        std::optional<std::string> data;  // none: Data.txt missing
        const char* fault;                // after "<file>: "; none for intact data
    };
    const Case cases[] = {
        {"intact", dataText, nullptr},
        {"missing", std::nullopt, "the file is missing"},
        {"empty", std::string(), "it does not load: the file is empty"},
        {"truncated", dataText.substr(0, dataText.size() / 2),
         "it does not load: JSON parse error at line 1, column"},
        {"garbage", garbage,
         "it does not load: JSON parse error at line 1, column 1 (offset 0): expected a value"},
        {"wrong type", std::string(R"([{"Level":1}])"),
         "it does not load: the data tables are not a JSON object"},
        {"columns reversed", edited([](const JObjectPtr& d) {
             auto names = JArray::New();
             const auto old = d["Level"]["Columes"]->AsArray()->Nodes();
             for (auto it = old.rbegin(); it != old.rend(); ++it) names->Add((*it)->AsString());
             d["Level"]->AsObject()->Add("Columes", names);
         }),
         R"(the "Level" or "Floor" table: "Level" row 1: "Level" is not a level number)"},
        {"a table cut short",
         edited([](const JObjectPtr& d) { d["Item"]->AsObject()->Remove("Values"); }),
         R"(it does not load: table "Item": it lacks "Columes" or "Values")"},
        {"an unknown floor",
         edited([](const JObjectPtr& d) { d["Level"]["Values"][2]->AsArray()->Set(3, "9999"); }),
         R"(the "Level" or "Floor" table: "Level" row 3 (level 3): )"},
        {"Item table missing", edited([](const JObjectPtr& d) { d->Remove("Item"); }),
         R"(the "Item" table is missing)"},
        {"WallPaper table missing", edited([](const JObjectPtr& d) { d->Remove("WallPaper"); }),
         R"(the "WallPaper" table is missing)"},
    };
    const std::string save =
        R"({"ModLevel":{"LevelInfo":{"1":{"Stars":3},"56":{"Stars":2}},"UnlockMaxLevel":57}})";
    const std::string backup = R"({"ModLevel":{"UnlockMaxLevel":50}})";
    int n = 0;
    for (const auto& k : cases) {
        const std::string run = dir + "/damaged" + std::to_string(n++);
        fs::create_directories(run + "/assets");
        for (const auto& e : fs::directory_iterator(source))
            if (e.is_regular_file() && e.path().filename() != "Data.txt")
                fs::copy_file(e.path(), run + "/assets/" + e.path().filename().string());
        if (k.data) std::ofstream(run + "/assets/Data.txt", std::ios::binary) << *k.data;
        Engine::Paths::Configure(run + "/assets", run + "/data");
        fs::create_directories(run + "/data");
        std::ofstream(run + "/data/SaveData", std::ios::binary) << save;
        std::ofstream(run + "/data/SaveData.bak", std::ios::binary) << backup;

        Client* c = Client::Create();
        std::vector<std::string> told;
        c->tellPlayer = [&](const std::string& key) { told.push_back(key); };
        c->Init();
        app.Step(2);
        ASSERT_TRUE(Client::IsInited()) << k.what;
        c->SaveData();
        const std::string saveAfter = readAll(run + "/data/SaveData");
        const std::string backupAfter = readAll(run + "/data/SaveData.bak");
        if (k.fault) {
            EXPECT_EQ(saveAfter, save) << k.what;
            EXPECT_EQ(backupAfter, backup) << k.what;
            EXPECT_EQ(told, std::vector<std::string>{Client::kTextDataDamaged}) << k.what;
            const std::string said = run + "/assets/Data.txt: " + k.fault;
            EXPECT_EQ(c->DataFault().substr(0, said.size()), said) << k.what;
        } else {
            EXPECT_EQ(c->DataFault(), "");
            EXPECT_NE(saveAfter, save) << "the intact run rewrites the save";
            EXPECT_EQ(JObject::Parse(saveAfter)["ModLevel"]["UnlockMaxLevel"]->OptInt(0), 57);
            EXPECT_EQ(backupAfter, save) << "and backs up the file it read";
            EXPECT_TRUE(told.empty());
        }
        c->Destroy();
        app.Step(1);
    }
}

}  // namespace

namespace {

// A save written by a newer version: members this one does not read sit at the top, inside
// the modules' values, beside entries this version reads, and in arrays of objects. Two runs
// later (the second refreshes the backup from the first's save) both files still hold every
// one of them, and the members this version reads still follow the play.
TEST_F(ClientModulesTest, ASaveFromANewerVersionKeepsWhatThisOneDoesNotRead) {
    const std::string newer = R"({
        "ModQuest": {"Chapter": 4, "Done": [{"id": 1, "at": 1700000000}, {"id": 2}]},
        "ModGame": {"IsFirstPraise": false, "Season": {"Pass": true, "Tier": 12},
                    "Events": [{"id": "spring", "score": 40}]},
        "ModLevel": {"UnlockMaxLevel": 3, "LevelInfo": {"1": {"Stars": 3, "BestTime": 41.5},
                                                        "2": {"Stars": 1, "Tries": [3, 4]}},
                     "Hard": {"1": {"Stars": 2}}},
        "ModBag": {"1": {"ID": 1, "Amount": 900, "Locked": 10},
                   "9001": {"ID": 9001, "Amount": 3}},
        "ModWallPaper": {"NowIndex": 0, "Favourites": [1001]}
    })";
    const JObjectPtr unread = JObject::Parse(R"({
        "ModQuest": {"Chapter": 4, "Done": [{"id": 1, "at": 1700000000}, {"id": 2}]},
        "ModGame": {"Season": {"Pass": true, "Tier": 12}, "Events": [{"id": "spring", "score": 40}]},
        "ModLevel": {"LevelInfo": {"1": {"BestTime": 41.5}, "2": {"Tries": [3, 4]}},
                     "Hard": {"1": {"Stars": 2}}},
        "ModBag": {"1": {"Locked": 10}, "9001": {"ID": 9001, "Amount": 3}},
        "ModWallPaper": {"Favourites": [1001]}
    })");
    WriteFile("SaveData", newer);

    std::vector<std::string> told;
    for (int run = 1; run <= 2; ++run) {
        auto heard = RunOnce([](Client& c) {
            if (auto* info = c.Level->GetLevelInfo(3)) info->StarsCount = 2;
        });
        told.insert(told.end(), heard.begin(), heard.end());
        for (const char* file : {"SaveData", "SaveData.bak"}) {
            SCOPED_TRACE(std::string(file) + " after run " + std::to_string(run));
            const JObjectPtr saved = JObject::Parse(File(file));
            ASSERT_TRUE(saved);
            ExpectHolds(saved, unread, "");
        }
        const JObjectPtr saved = JObject::Parse(File("SaveData"));
        EXPECT_EQ(saved["ModLevel"]["LevelInfo"]["3"]["Stars"]->OptInt(0), 2) << "the play";
        EXPECT_EQ(saved["ModLevel"]["LevelInfo"]["1"]["Stars"]->OptInt(0), 3);
        EXPECT_EQ(saved["ModBag"]["1"]["Amount"]->OptInt(0), 900);
    }
    EXPECT_TRUE(told.empty()) << "nothing is lost, so there is nothing to tell";
}

// Progress past the table's last level (a newer version's save, most likely): the save as read
// is kept once under a dated name, the player is told once, the level is clamped to the table
// and saving goes on; the stars of the levels past the end stay in the save.
TEST_F(ClientModulesTest, ASaveBeyondTheLastLevelIsKeptOnceAndPlaysOnFromTheLast) {
    namespace fs = std::filesystem;
    const std::string save =
        R"({"ModLevel":{"LevelInfo":{"1":{"Stars":3},"99998":{"Stars":2}},"UnlockMaxLevel":99999}})";
    WriteFile("SaveData", save);
    auto kept = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind("SaveData.kept-", 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    };
    int levels = 0;
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto told = RunOnce([&](Client& c) {
            levels = c.Level->LevelCount();
            EXPECT_EQ(c.Level->UnlockMaxLevel, levels);
        });
        EXPECT_EQ(told, run == 1 ? std::vector<std::string>{LevelModule::kTextBeyondLastLevel}
                                 : std::vector<std::string>{});
        const auto copies = kept();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(File(copies[0]), save);
        const JObjectPtr saved = JObject::Parse(File("SaveData"));
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved["ModLevel"]["UnlockMaxLevel"]->OptInt(0), levels);
        EXPECT_EQ(saved["ModLevel"]["LevelInfo"]["99998"]["Stars"]->OptInt(0), 2);
    }
    ASSERT_GT(levels, 1);
    EXPECT_LT(levels, 99999);

    // A copy that can't be written: nothing is written over the save either.
    fs::remove_all(dir);
    fs::create_directories(dir);
    WriteFile("SaveData", save);
    CorePlugin::Data::CacheFile::SetWriteForTests([](int, const char*, size_t) -> long {
        errno = ENOSPC;
        return -1;
    });
    Client* c = Client::Create();
    std::vector<std::string> told;
    c->tellPlayer = [&](const std::string& key) { told.push_back(key); };
    c->Init();
    app.Step(2);
    c->SaveData();
    CorePlugin::Data::CacheFile::SetWriteForTests(nullptr);
    c->SaveData();
    EXPECT_NE(c->SavingBlocked(), "");
    EXPECT_EQ(told, std::vector<std::string>{Client::kTextSaveFailed});
    EXPECT_EQ(File("SaveData"), save);
    EXPECT_TRUE(kept().empty());
    c->Destroy();
    app.Step(1);
}

// The daily features across runs of the game's modules: a spin the last run left owing (the app
// stopped while the wheel turned) is paid once, at the first start; a sign-in is kept; what a
// newer version wrote beside their members stays.
TEST_F(ClientModulesTest, AnOwedSpinIsPaidOnceAndTheDailyProgressStays) {
    TestSupport::ClockGuard clock{Engine::WallClock::FromLocal(2026, 5, 4, 15, 0, 0)};
    const int64_t yesterday = SUtility::Stamp_Today_00_00_00() - 3600;
    WriteFile("SaveData", R"({"ModDailySign":{"LastSignTime":)" + std::to_string(yesterday) +
                              R"(,"DayNum":3,"Streak":{"Best":9}},
        "ModLuckyTurn":{"TodayTurnTimes":2,"LastTurnTime":5,"UpgradeTimes":1,
                        "OwedTurn":{"Index":2,"UpgradeTimes":1.5},"Jackpot":[1,2]}})");
    int coins = 0;
    RunOnce([&](Client& c) {
        const int start = c.Item->FindItemByType(ItemType::Gold)->InitAmount;
        EXPECT_EQ(c.Player->Coin(), start + 2250) << "1.5 x sector 2, once";
        EXPECT_EQ(c.LuckyTurn->TurnsLeft(), 3);
        ASSERT_NE(c.Sign->Sign(false), nullptr);
        coins = c.Player->Coin();
    });
    auto saved = JObject::Parse(File("SaveData"));
    EXPECT_EQ(saved["ModDailySign"]["DayNum"]->OptInt(0), 4);
    EXPECT_EQ(saved["ModDailySign"]["Streak"]["Best"]->OptInt(0), 9) << "a newer version's";
    EXPECT_EQ(saved["ModLuckyTurn"]["TodayTurnTimes"]->OptInt(0), 2);
    EXPECT_EQ(saved["ModLuckyTurn"]["Jackpot"]->Count(), 2) << "a newer version's";
    EXPECT_FALSE(saved["ModLuckyTurn"]->AsObject()->ContainsKey("OwedTurn")) << "paid, so not owed";
    RunOnce([&](Client& c) {
        EXPECT_EQ(c.Player->Coin(), coins) << "nothing paid a second time";
        EXPECT_FALSE(c.Sign->IsCanSign());
    });
}

}  // namespace

namespace {

// Coins spent and what they bought reach the save file in one write, so a kill between the two
// changes can lose neither the coins alone nor the goods alone.
TEST_F(ClientModulesTest, APurchaseReachesTheSaveFileInOneWrite) {
    TestSupport::ClockGuard clock{Engine::WallClock::FromLocal(2026, 5, 4, 15, 0, 0)};
    int writes = 0;
    CorePlugin::Data::CacheFile::SetRenameForTests([&](const char* from, const char* to) {
        if (std::string_view(to).ends_with("/SaveData")) ++writes;
        return ::rename(from, to);
    });
    struct Case {
        const char* name;
        std::function<bool(Client&)> buy;
    };
    const Case cases[] = {
        {"a wallpaper for coins",
         [](Client& c) {
             for (auto& info : c.WallPaper->Infos)
                 if (!info->IsUnlock() && info->Data->currencyType == CurrencyType::Coin)
                     return info->Unlock();
             return false;
         }},
        {"a prop for coins",
         [](Client& c) { return c.Player->BuyProp(ItemType::PropMagic, 2, true); }},
        {"the wheel's multiplier", [](Client& c) { return c.LuckyTurn->Upgrade(); }},
        {"the day's sign-in", [](Client& c) { return c.Sign->Sign(false) != nullptr; }},
    };
    RunOnce([&](Client& c) {
        c.Player->AddCoin(5000, false);
        for (const Case& k : cases) {
            writes = 0;
            EXPECT_TRUE(k.buy(c)) << k.name;
            EXPECT_EQ(writes, 1) << k.name;
        }
    });
    CorePlugin::Data::CacheFile::SetRenameForTests(nullptr);
}

}  // namespace
