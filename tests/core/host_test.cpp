/*
 * Checks the client host from start-up to shutdown: modules initialised in turn, data tables, save
 * files, pausing and what happens when reading or writing fails. Fake modules write each
 * life-cycle call to a journal and keep the document and tables they were given. A test adds
 * fakes, StartHost hands them to the host through the module factory and steps the app, and the
 * test then looks at the journal, the log and the files on disk. Static test hooks replace single
 * write or rename calls to bring about disk errors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "core/client.h"
#include "core/event_bus.h"
#include "core/word_filter_module.h"
#include "core_fixture.h"
#include "engine/app.h"
#include "engine/resources.h"
#include "json/json.h"

namespace {

using namespace GameClient;
using CorePlugin::Data::CacheFile;
using CorePlugin::Data::Json::JArray;
using CorePlugin::Data::Json::JObject;

// A module that records what the host does with it.
struct FakeModule : BaseModule {
    FakeModule(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    std::string name;
    std::vector<std::string>& journal;
    // An empty key or a null value keeps this module out of the save file.
    std::string key;
    JObjectPtr value;
    bool deferInit = false;
    bool throwOnSave = false;
    // Holds the host's callback when `deferInit` is set; start-up stays at this module until the
    // test calls it.
    std::function<void()> pendingCb;
    JObjectPtr seenJson;
    const JsonLiteDB* seenDb = nullptr;
    std::function<void()> duringInit;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override {
        journal.push_back(name + ".Init");
        seenJson = json;
        seenDb = &db;
        // Runs after the document and tables are recorded and before the callback, so a hook can
        // read `seenJson` while the host is still starting.
        if (duringInit) duringInit();
        if (deferInit)
            pendingCb = cb;
        else
            cb();
    }
    void Ready() override { journal.push_back(name + ".Ready"); }
    void Destroy() override { journal.push_back(name + ".Destroy"); }
    std::string ToJsonKey() override { return key; }
    JObjectPtr ToJsonValue() override {
        if (throwOnSave) throw std::runtime_error("module failed");
        return value;
    }
};

class HostTest : public CoreTest::CoreFixture {
protected:
    void TearDown() override {
        // The factory captures the fixture, so it must not outlive this test.
        Client::SetModuleFactoryForTests(nullptr);
        CoreFixture::TearDown();
    }

    // Installs the fakes as the host's module list.
    FakeModule& Add(std::string name) {
        fakes.push_back(std::make_unique<FakeModule>(std::move(name), journal));
        // The reference stays good when the pointer moves into the host's list, since the fake
        // itself does not move. It ends when the host drops the module.
        return *fakes.back();
    }
    void UseFakes() {
        Client::SetModuleFactoryForTests([this](Client& c) {
            // Ownership passes to the host here. The emptied list lets a test add new fakes for a
            // second host.
            for (auto& f : fakes) c.modList.push_back(std::move(f));
            fakes.clear();
        });
    }
    Client* StartHost() {
        UseFakes();
        Client* c = Client::Create();
        c->Init([this](std::exception_ptr e) {
            done = true;
            doneError = e;
        });
        // Start-up runs while the app steps, so callers can check its result as soon as this
        // returns, unless a module defers.
        app.Step(2);
        return c;
    }

    std::vector<std::string> journal;  // outlives the app, whose tear-down destroys modules
    std::vector<std::unique_ptr<FakeModule>> fakes;
    Engine::App app;
    bool done = false;
    std::exception_ptr doneError;
};

TEST_F(HostTest, WithoutAModuleListTheHostStartsEmptyAndSaysSo) {
    // No factory is set here, so nothing fills the module list.
    Client* c = Client::Create();
    c->Init();
    app.Step(2);
    EXPECT_TRUE(Client::IsInited());
    EXPECT_TRUE(c->modList.empty());
    EXPECT_TRUE(Logged("The host has no module list", Engine::LogLevel::Error));
}

TEST_F(HostTest, ModulesStartOneAfterAnotherAndAreReadyAfterAll) {
    Add("A");
    FakeModule& b = Add("B");
    b.deferInit = true;
    Add("C");
    Client* c = StartHost();

    EXPECT_EQ(journal, (std::vector<std::string>{"A.Init", "B.Init"}));
    EXPECT_FALSE(c->Inited);
    EXPECT_FALSE(Client::IsInited());
    EXPECT_FALSE(done);
    app.Step(5);
    EXPECT_EQ(journal.size(), 2u) << "a module that has not called back holds the rest";

    // B finishes late, and only then does C start. Ready is held back until the last Init is done,
    // so no Ready comes between the Inits.
    auto cb = b.pendingCb;
    cb();
    cb();  // a second call is ignored
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Init", "B.Init", "C.Init", "A.Ready", "B.Ready",
                                                 "C.Ready"}));
    EXPECT_TRUE(Client::IsInited());
    EXPECT_TRUE(done);
    EXPECT_FALSE(doneError);
    EXPECT_TRUE(Logged("客户端开始初始化", Engine::LogLevel::Info));
    EXPECT_TRUE(Logged("[客户端]初始化完成", Engine::LogLevel::Info));
}

TEST_F(HostTest, FirstLaunchGivesEveryModuleAnEmptyDocumentAndSavedDocumentsComeBack) {
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.value = JObject::New({{"Level", 4}});
    Client* c = StartHost();
    ASSERT_TRUE(c->Inited);
    ASSERT_TRUE(a.seenJson);
    // With no save file the module gets an empty document, not a null one.
    EXPECT_EQ(a.seenJson->Count(), 0);
    EXPECT_FALSE(Exists("SaveData"));
    c->SaveData();
    ASSERT_TRUE(Exists("SaveData"));

    // A second run reads what the first wrote.
    c->Destroy();
    // The client instance is gone only after the app has stepped; a new host is created after
    // that.
    app.Step(1);
    EXPECT_EQ(Client::Ins(), nullptr);
    // This fake has no key; it only reads what the first run saved.
    FakeModule& again = Add("A");
    StartHost();
    ASSERT_TRUE(Client::IsInited());
    EXPECT_EQ(again.seenJson["ModA"]["Level"]->OptInt(0), 4);
}

TEST_F(HostTest, SaveDataWritesKeyedValuesInModuleOrder) {
    struct Case {
        std::string key;
        bool hasValue;
    };
    const std::vector<Case> cases = {
        {"ModB", true}, {"", true}, {"ModNull", false}, {"ModA", true}, {"", false}};
    // Each value carries its module's index, so a value saved under the wrong key would show: ModB
    // must hold 0 and ModA 3.
    int n = 0;
    for (auto& k : cases) {
        FakeModule& m = Add("M" + std::to_string(n));
        m.key = k.key;
        if (k.hasValue) m.value = JObject::New({{"n", n}});
        ++n;
    }
    Client* c = StartHost();
    c->SaveData();

    auto saved = JObject::Parse(File("SaveData"));
    ASSERT_TRUE(saved);
    std::vector<std::string> expectedKeys;
    for (size_t i = 0; i < cases.size(); ++i) {
        // A module needs both a key and a value to be saved, which leaves ModB and ModA, in list
        // order rather than sorted.
        if (cases[i].key.empty() || !cases[i].hasValue) continue;
        expectedKeys.push_back(cases[i].key);
        EXPECT_EQ(saved[cases[i].key]["n"]->OptInt(-1), static_cast<int>(i));
    }
    EXPECT_EQ(saved->Keys(), expectedKeys);
    EXPECT_TRUE(Logged("[Save Data]", Engine::LogLevel::Info));

    // A second save replaces the whole file.
    c->modList[0] = std::make_unique<FakeModule>("X", journal);
    // The new first module has no key, so ModB has no owner in this save and must be gone from the
    // file.
    c->SaveData();
    saved = JObject::Parse(File("SaveData"));
    EXPECT_FALSE(saved->ContainsKey("ModB"));
    EXPECT_TRUE(saved->ContainsKey("ModA"));
}

TEST_F(HostTest, FailuresLeaveThePreviousSaveFile) {
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.value = JObject::New({{"v", 1}});
    FakeModule& b = Add("B");
    b.key = "ModB";
    b.value = JObject::New({{"v", 2}});
    Client* c = StartHost();
    c->SaveData();
    const std::string before = File("SaveData");
    // The new value makes any write that does get through visible as a changed file.
    a.value = JObject::New({{"v", 3}});

    // A module that throws: the exception reaches the caller.
    b.throwOnSave = true;
    // B throws while the document is being put together, before SaveData has been touched, so even
    // A's new value stays off the disk.
    EXPECT_THROW(c->SaveData(), std::runtime_error);
    EXPECT_EQ(File("SaveData"), before);
    b.throwOnSave = false;

    // A write that fails half-way: kept in `exception`, the caller goes on.
    CacheFile::SetWriteForTests([](int fd, const char* data, size_t size) -> long {
        // Stores half of what it is offered and reports a full disk once 4 bytes or fewer are
        // offered: of 32 bytes, 16 are taken. The error thus comes after some data was written,
        // which would spoil the old save if it were written in place.
        if (size > 4) return ::write(fd, data, size / 2);
        errno = ENOSPC;
        return -1;
    });
    EXPECT_NO_THROW(c->SaveData());
    EXPECT_TRUE(c->exception);
    EXPECT_EQ(File("SaveData"), before);
}

TEST_F(HostTest, WriteFailureDuringStartUpReachesOnDone) {
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.value = JObject::New();
    a.duringInit = [] {
        CacheFile::SetWriteForTests([](int, const char*, size_t) -> long {
            errno = EIO;
            return -1;
        });
        // Asks for a save while the host is still starting. The write error must not get lost: it
        // is handed to the callback given to Init.
        Client::Ins()->SaveData();
    };
    StartHost();
    ASSERT_TRUE(done);
    EXPECT_TRUE(doneError);
    EXPECT_FALSE(Logged("[客户端]初始化完成", Engine::LogLevel::Info));
    // The failed save keeps the completion line out of the log, but the host still counts as
    // started.
    EXPECT_TRUE(Client::IsInited());
}

TEST_F(HostTest, PauseAndResume) {
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.value = JObject::New();
    a.deferInit = true;
    Client* c = StartHost();

    // Before start-up has finished nothing is saved.
    app.SendApplicationPause(true);
    app.SendApplicationPause(false);
    // Neither coming back from a pause nor an explicit Save may write while a module is still
    // starting, as the document would be incomplete.
    c->Save();
    EXPECT_FALSE(Exists("SaveData"));

    a.pendingCb();
    ASSERT_TRUE(Client::IsInited());
    app.SendApplicationPause(true);
    EXPECT_FALSE(Exists("SaveData")) << "going to the background does not save";
    app.SendApplicationPause(false);
    EXPECT_TRUE(Exists("SaveData")) << "coming back saves";
}

TEST_F(HostTest, DestroyShutsModulesDownInOrder) {
    Add("A");
    Add("B");
    Client* c = StartHost();
    // Drops the start-up entries so that only the shutdown order is compared.
    journal.clear();
    c->Destroy();
    app.Step(1);
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Destroy", "B.Destroy"}));
    EXPECT_EQ(Client::Ins(), nullptr);
    EXPECT_FALSE(Client::IsInited());
}

TEST_F(HostTest, DataTablesComeFromTheDataAssetAndAMissingOneIsNotFatal) {
    namespace fs = std::filesystem;
    const std::string assets = dir + "/assets";
    struct Case {
        const char* data;    // the asset's text, or none
        const char* logged;  // the error start-up reports, or none
    };
    const Case cases[] = {
        {nullptr, "Data asset is missing"},
        {R"({"Item":{"Columes":["ID"],"Values":[[7]]}})", nullptr},
        {R"({"Item":{"Columes":["ID"]}})", "Data asset does not load"},
    };
    int n = 0;
    for (auto& k : cases) {
        fs::remove_all(assets);
        fs::create_directories(assets);
        if (k.data) std::ofstream(assets + "/Data.txt") << k.data;
        // Each case gets a data folder of its own, so no save carries over. The counter goes up
        // here, so the failure messages below number the cases from 1.
        Engine::Paths::Configure(assets, dir + "/data" + std::to_string(n++));
        log.clear();
        FakeModule& a = Add("A");
        Client* c = StartHost();
        ASSERT_TRUE(c->Inited) << n;
        ASSERT_NE(a.seenDb, nullptr);
        const auto* table = (*a.seenDb)["Item"];
        // The table is there exactly when no error is expected. An asset with a table lacking its
        // values counts as not loaded, yet the host starts in all three cases.
        EXPECT_EQ(table != nullptr, k.logged == nullptr) << n;
        if (table) {
            EXPECT_EQ(table->GetValue(0, 0)->OptInt(0), 7);
        }
        if (k.logged) {
            EXPECT_TRUE(Logged(k.logged, Engine::LogLevel::Error)) << n;
        }
        c->Destroy();
        app.Step(1);
    }
}

// Start-up on prepared save files: what the modules get, and both files byte for byte after
// start-up and a save.
TEST_F(HostTest, StartUpKeepsProgressItCannotTrust) {
    // The numbers tell where a value came from: 7 is the save, 6 the backup and 99 what is played
    // after start-up.
    const std::string good = R"({"ModA":{"v":7}})";
    const std::string older = R"({"ModA":{"v":6}})";
    // One row is a prepared folder and its expected outcome. With a good save, the module sees 7,
    // the save then holds 99 and the old save becomes the backup. With a member of the wrong kind,
    // the module sees 6 from the backup, and the backup keeps 6 instead of taking over the bad
    // file.
    struct Case {
        const char* what;
        std::optional<std::string> save;  // none: a folder stands in its place
        std::string backup;
        bool dataFault;           // a module finds the packaged tables damaged
        int seen;                 // ModA.v the module gets
        // Empty also means that saving is blocked for the run, so the 99 must not reach the disk.
        std::string saveAfter;    // SaveData after start-up and one save ("" = unchanged)
        std::string backupAfter;  // SaveData.bak after them
        std::vector<std::string> told;
        bool asideFails = false;  // a damaged SaveData can't be moved aside
    };
    const std::string played = R"({"ModA":{"v":99}})";
    const Case cases[] = {
        {"good save", good, older, false, 7, played, good, {}},
        {"member of the wrong kind",
         std::string(R"({"ModA":"x"})"),
         older,
         false,
         6,
         played,
         older,
         {Client::kTextSaveRestored}},
        {"damaged packaged data", good, older, true, 7, "", older, {Client::kTextDataDamaged}},
        {"save not readable",
         std::nullopt,
         older,
         false,
         6,
         "",
         older,
         {Client::kTextSaveUnreadable}},
        {"cut short and can't be moved aside",
         std::string(R"({"ModA":{"v":)"),
         older,
         false,
         6,
         "",
         older,
         {Client::kTextSaveUnreadable},
         true},
    };
    int n = 0;
    for (const auto& k : cases) {
        const std::string data = dir + "/run" + std::to_string(n++);
        Engine::Paths::Configure({}, data);
        std::filesystem::create_directories(data);
        // A folder under the file's name makes the save unreadable without depending on file
        // permissions.
        if (k.save)
            std::ofstream(data + "/SaveData", std::ios::binary) << *k.save;
        else
            std::filesystem::create_directory(data + "/SaveData");
        std::ofstream(data + "/SaveData.bak", std::ios::binary) << k.backup;
        log.clear();

        FakeModule& a = Add("A");
        a.key = "ModA";
        if (k.dataFault) a.duringInit = [] { Client::Ins()->ReportDataFault("Level table cut"); };
        CacheFile::SetRenameForTests([&k](const char* from, const char* to) {
            // Fails only the move that sets a damaged save aside; other renames go through. The
            // damaged file then has to stay where it is, so the host must not save over it.
            if (k.asideFails && std::string(to).find(".corrupt-") != std::string::npos) {
                errno = EACCES;
                return -1;
            }
            return ::rename(from, to);
        });
        std::vector<std::string> told;
        bool toldBeforeDone = false;
        UseFakes();
        Client* c = Client::Create();
        c->tellPlayer = [&](const std::string& key) {
            told.push_back(key);
            // Becomes true if a message arrives while `done` is still false, and stays true.
            toldBeforeDone = toldBeforeDone || !done;
        };
        // The member is still true from the round before, which would hide a message that came too
        // early.
        done = false;
        c->Init([this](std::exception_ptr) { done = true; });
        app.Step(2);
        ASSERT_TRUE(Client::IsInited()) << k.what;
        EXPECT_EQ(a.seenJson["ModA"]["v"]->OptInt(-1), k.seen) << k.what;
        // Set only after start-up, so this value gets to disk through the save below and not
        // through an earlier one.
        a.value = JObject::Parse(played)["ModA"]->OptObject();
        c->SaveData();

        auto read = [&](const char* name) {
            std::ifstream in(data + "/" + name, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        // Three outcomes: the save is byte for byte as prepared, it holds the played value, or the
        // folder is still in its place.
        if (k.save && k.saveAfter.empty()) {
            EXPECT_EQ(read("SaveData"), *k.save) << k.what;
        } else if (!k.saveAfter.empty()) {
            EXPECT_EQ(read("SaveData"), k.saveAfter) << k.what;
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(data + "/SaveData")) << k.what;
        }
        EXPECT_EQ(read("SaveData.bak"), k.backupAfter) << k.what;
        EXPECT_EQ(told, k.told) << k.what;
        EXPECT_FALSE(toldBeforeDone) << k.what << ": told before the first screen";
        // Saving is blocked in exactly the cases where SaveData must stay unchanged.
        EXPECT_EQ(c->SavingBlocked().empty(), k.saveAfter != "") << k.what;
        if (!k.save) {
            EXPECT_TRUE(
                Logged(data + "/SaveData can't be read (it is a folder)", Engine::LogLevel::Error))
                << k.what;
        }
        // The host's callback refers to locals of this round, so the host has to go before they
        // do.
        c->Destroy();
        app.Step(1);
    }
}

// What the modules do not look up in the save comes back with every save, at any depth; what
// they read and leave out (a member they dropped on purpose) stays out.
TEST_F(HostTest, SavesCarryWhatNoModuleReads) {
    WriteFile("SaveData", R"({"ModA":{"known":1,"gone":5,"extra":{"deep":[1,{"z":2}]},
        "list":[{"k":1,"x":"new"},{"k":2}],"nested":{"k":3,"y":true}},
        "ModNew":{"v":[{"a":1}]},"ModNull":{"v":1}})");
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.duringInit = [&a] {
        // These lookups decide what is carried over. `known`, `gone`, `k` and the nested `k` are
        // read and so belong to the module; `extra`, `x` and `y` are not touched.
        const JTokenPtr m = a.seenJson["ModA"];
        (void)m["known"]->OptInt(0);
        (void)m["gone"]->OptInt(0);
        for (const JTokenPtr& e : *m["list"]->OptArray()) (void)e["k"]->OptInt(0);
        (void)m["nested"]["k"]->OptInt(0);
        a.value =
            JObject::Parse(R"({"known":2,"list":[{"k":1},{"k":2},{"k":3}],"nested":{"k":4}})");
    };
    FakeModule& n = Add("N");
    // The key alone claims the member, so the loaded ModNull is not carried over even though the
    // module has no value.
    n.key = "ModNull";  // writes nothing this time
    Client* c = StartHost();
    // The second save must give the same text, so carrying members over may not use them up.
    for (int save = 0; save < 2; ++save) {
        c->SaveData();
        const JObjectPtr saved = JObject::Parse(File("SaveData"));
        ASSERT_TRUE(saved);
        // `gone` was read and left out, so it stays away. Carried members follow the module's own:
        // `y` comes after `k`, and `extra` comes last. The third list entry is new and has nothing
        // to take over.
        EXPECT_EQ(
            saved["ModA"]->ToString(),
            R"({"known":2,"list":[{"k":1,"x":"new"},{"k":2},{"k":3}],"nested":{"k":4,"y":true},"extra":{"deep":[1,{"z":2}]}})");
        EXPECT_EQ(saved["ModNew"]->ToString(), R"({"v":[{"a":1}]})");
        EXPECT_FALSE(saved->ContainsKey("ModNull")) << "a module's own key is the module's";
    }
}

TEST_F(HostTest, ASaveAskedForDuringStartUpWaitsForEveryModule) {
    WriteFile("SaveData", R"({"ModB":{"v":5}})");
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.value = JObject::New({{"v", 1}});
    // B has not started at this point and has no value yet; a save made right away would have no
    // progress of B's to write.
    a.duringInit = [] { Client::Ins()->SaveData(); };
    FakeModule& b = Add("B");
    b.key = "ModB";  // has no value until its Init has read one
    b.duringInit = [&b] { b.value = b.seenJson["ModB"]->OptObject(); };
    StartHost();
    ASSERT_TRUE(Client::IsInited());
    auto saved = JObject::Parse(File("SaveData"));
    EXPECT_EQ(saved["ModB"]["v"]->OptInt(0), 5) << "B's progress was written before B had read it";
    EXPECT_EQ(saved["ModA"]["v"]->OptInt(0), 1);
}

TEST_F(HostTest, SaveFailuresAreSaidOncePerCauseAndTriedAgain) {
    FakeModule& a = Add("A");
    a.key = "ModA";
    a.value = JObject::New({{"v", 1}});
    Client* c = StartHost();
    std::vector<std::string> told;
    c->tellPlayer = [&](const std::string& key) { told.push_back(key); };
    c->SaveData();
    const std::string first = File("SaveData");
    auto failures = [&] {
        return std::count_if(log.begin(), log.end(), [](const CoreTest::LogLine& l) {
            return l.level == Engine::LogLevel::Error &&
                   l.text.find("SaveData not written") != std::string::npos;
        });
    };
    auto failWith = [](int err) {
        CacheFile::SetWriteForTests([err](int, const char*, size_t) -> long {
            errno = err;
            return -1;
        });
    };

    a.value = JObject::New({{"v", 2}});
    failWith(ENOSPC);
    // Five failures with the same cause give one log line.
    for (int i = 0; i < 5; ++i) c->SaveData();
    EXPECT_EQ(failures(), 1);
    failWith(EIO);
    c->SaveData();
    c->SaveData();
    EXPECT_EQ(failures(), 2) << "a new cause is logged once more";
    // The data folder turned into a file: no writer seam needed.
    CacheFile::SetWriteForTests(nullptr);
    // A folder can't be created below a regular file, so this is a real failure and the third
    // cause.
    const std::string asFile = dir + "/not-a-folder";
    std::ofstream(asFile) << "x";
    Engine::Paths::Configure({}, asFile + "/data");
    c->SaveData();
    c->SaveData();
    EXPECT_EQ(failures(), 3);
    // The log has one line for each of the three causes, but the player is told once for the whole
    // run of failures.
    EXPECT_EQ(told, std::vector<std::string>{Client::kTextSaveFailed});
    EXPECT_EQ(File("SaveData"), first) << "the last good file stays";

    // The next save after the cause is gone writes, and a later failure is said again.
    Engine::Paths::Configure({}, dir);
    c->SaveData();
    EXPECT_EQ(JObject::Parse(File("SaveData"))["ModA"]["v"]->OptInt(0), 2);
    EXPECT_TRUE(Logged("saving works again", Engine::LogLevel::Info));
    failWith(ENOSPC);
    c->SaveData();
    // ENOSPC was logged before, but the successful save in between ended that run of failures, so
    // it is logged again and the player gets a second message.
    EXPECT_EQ(failures(), 4);
    EXPECT_EQ(told.size(), 2u);
}

TEST(WordFilterSplit, SplitsAtEveryLineFeed) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    // The number of words is the number of line feeds plus one: two line feeds alone give three
    // empty words, and an empty text gives one. A carriage return before the line feed does not
    // stay in the word.
    const Case cases[] = {{"a\nb", {"a", "b"}},
                          {"a\r\nb\r\n", {"a", "b", ""}},
                          {"", {""}},
                          {"\n\n", {"", "", ""}},
                          {"笨蛋\nidiot", {"笨蛋", "idiot"}}};
    for (auto& c : cases) EXPECT_EQ(WordFilterModule::Split(c.text), c.words) << c.text;
}

}  // namespace
