/*
 * Runs the game's real module list in two ways: one start checks the order of the modules and the
 * loaded word list, and a series of starts on variants of the packaged data checks what start-up
 * and saving do to a player's files. The fixture installs the module list before a test and
 * removes it afterwards, and its Engine::App steps the client after Init. Each data variant gets
 * its own folder, so no case sees another's files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/client_modules.h"
#include "core/client.h"
#include "core/core_fixture.h"
#include "core/word_filter_module.h"
#include "engine/app.h"
#include "engine/paths.h"
#include "engine/resources.h"
#include "json/json.h"

namespace {

using namespace GameClient;
using CorePlugin::Data::Json::JArray;
using CorePlugin::Data::Json::JObject;

class ClientModulesTest : public CoreTest::CoreFixture {
protected:
    void SetUp() override { App::InstallClientModules(); }
    void TearDown() override {
        // The module list is static state of Client, so without this reset it would carry over
        // into the next test.
        Client::SetModuleList(nullptr);
        CoreFixture::TearDown();
    }

    Engine::App app;
};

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

// The real modules on a damaged copy of the packaged data: the save of a player at level 57
// must come through untouched, and an intact copy shows the same run does rewrite it.
TEST_F(ClientModulesTest, DamagedPackagedDataLeavesBothSaveFilesAlone) {
    namespace fs = std::filesystem;
    // A file that cannot be opened reads as an empty string, so the check on dataText also catches
    // an absent source file.
    auto readAll = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Copied now, because Configure later points the assets path at each case's own folder.
    const std::string source = Engine::Paths::AssetsDir();
    const std::string dataText = readAll(source + "/Data.txt");
    ASSERT_FALSE(dataText.empty());
    const JObjectPtr intact = JObject::Parse(dataText);
    auto without = [&](const char* table) {
        JObjectPtr d = intact->Copy();
        d->Remove(table);
        return d->ToString();
    };
    auto levelsCut = [&] {
        JObjectPtr d = intact->Copy();
        auto rows = JArray::New();
        // Ten rows fall short of the save's UnlockMaxLevel of 57, so the table still parses but no
        // longer reaches the player's progress.
        for (const auto& row : *d["Level"]["Values"]->AsArray())
            if (rows->Count() < 10) rows->Add(row);
        d["Level"]->AsObject()->Add("Values", rows);
        return d->ToString();
    };
    struct Case {
        const char* what;
        std::optional<std::string> data;  // none: Data.txt missing
        bool damaged;
    };
    const Case cases[] = {
        {"intact", dataText, false},
        {"Data.txt missing", std::nullopt, true},
        {"Level cut to 10 rows", levelsCut(), true},
        {"Item table missing", without("Item"), true},
    };
    // Levels 57 and 50 tell the two files apart: after the intact run SaveData must hold 57 and
    // SaveData.bak the text of the old save.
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
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before Init runs.
        if (k.data) std::ofstream(run + "/assets/Data.txt", std::ios::binary) << *k.data;
        Engine::Paths::Configure(run + "/assets", run + "/data");
        fs::create_directories(run + "/data");
        std::ofstream(run + "/data/SaveData", std::ios::binary) << save;
        std::ofstream(run + "/data/SaveData.bak", std::ios::binary) << backup;

        Client* c = Client::Create();
        std::vector<std::string> told;
        // Set between Create and Init, so that a message sent during Init is caught as well.
        c->tellPlayer = [&](const std::string& key) { told.push_back(key); };
        c->Init();
        app.Step(2);
        ASSERT_TRUE(Client::IsInited()) << k.what;
        // An explicit save is the real trial: on damaged data even this call must leave both files
        // byte for byte as they were.
        c->SaveData();
        const std::string saveAfter = readAll(run + "/data/SaveData");
        const std::string backupAfter = readAll(run + "/data/SaveData.bak");
        if (k.damaged) {
            EXPECT_EQ(saveAfter, save) << k.what;
            EXPECT_EQ(backupAfter, backup) << k.what;
            EXPECT_EQ(told, std::vector<std::string>{Client::kTextDataDamaged}) << k.what;
        } else {
            EXPECT_NE(saveAfter, save) << "the intact run rewrites the save";
            EXPECT_EQ(JObject::Parse(saveAfter)["ModLevel"]["UnlockMaxLevel"]->OptInt(0), 57);
            EXPECT_EQ(backupAfter, save) << "and backs up the file it read";
            EXPECT_TRUE(told.empty());
        }
        // The tellPlayer callback refers to told, so the client has to go before this iteration
        // ends.
        c->Destroy();
        app.Step(1);
    }
}

}  // namespace
