#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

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
using CorePlugin::Data::Json::JObject;

// A module that records what the host does with it.
struct FakeModule : BaseModule {
    FakeModule(std::string n, std::vector<std::string>& j) : name(std::move(n)), journal(j) {}
    std::string name;
    std::vector<std::string>& journal;
    std::string key;
    JObjectPtr value;
    bool deferInit = false;
    bool throwOnSave = false;
    std::function<void()> pendingCb;
    JObjectPtr seenJson;
    const JsonLiteDB* seenDb = nullptr;
    std::function<void()> duringInit;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override {
        journal.push_back(name + ".Init");
        seenJson = json;
        seenDb = &db;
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
        Client::SetModuleFactoryForTests(nullptr);
        CoreFixture::TearDown();
    }

    // Installs the fakes as the host's module list.
    FakeModule& Add(std::string name) {
        fakes.push_back(std::make_unique<FakeModule>(std::move(name), journal));
        return *fakes.back();
    }
    void UseFakes() {
        Client::SetModuleFactoryForTests([this](Client& c) {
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
        app.Step(2);
        return c;
    }

    std::vector<std::string> journal;  // outlives the app, whose tear-down destroys modules
    std::vector<std::unique_ptr<FakeModule>> fakes;
    Engine::App app;
    bool done = false;
    std::exception_ptr doneError;
};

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
    EXPECT_EQ(a.seenJson->Count(), 0);
    EXPECT_FALSE(Exists("SaveData"));
    c->SaveData();
    ASSERT_TRUE(Exists("SaveData"));

    // A second run reads what the first wrote.
    c->Destroy();
    app.Step(1);
    EXPECT_EQ(Client::Ins(), nullptr);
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
        if (cases[i].key.empty() || !cases[i].hasValue) continue;
        expectedKeys.push_back(cases[i].key);
        EXPECT_EQ(saved[cases[i].key]["n"]->OptInt(-1), static_cast<int>(i));
    }
    EXPECT_EQ(saved->Keys(), expectedKeys);
    EXPECT_TRUE(Logged("[Save Data]", Engine::LogLevel::Info));

    // A second save replaces the whole file.
    c->modList[0] = std::make_unique<FakeModule>("X", journal);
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
    a.value = JObject::New({{"v", 3}});

    // A module that throws: the exception reaches the caller.
    b.throwOnSave = true;
    EXPECT_THROW(c->SaveData(), std::runtime_error);
    EXPECT_EQ(File("SaveData"), before);
    b.throwOnSave = false;

    // A write that fails half-way: kept in `exception`, the caller goes on.
    CacheFile::SetWriteForTests([](int fd, const char* data, size_t size) -> long {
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
        Client::Ins()->SaveData();
    };
    StartHost();
    ASSERT_TRUE(done);
    EXPECT_TRUE(doneError);
    EXPECT_FALSE(Logged("[客户端]初始化完成", Engine::LogLevel::Info));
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
        Engine::Paths::Configure(assets, dir + "/data" + std::to_string(n++));
        log.clear();
        FakeModule& a = Add("A");
        Client* c = StartHost();
        ASSERT_TRUE(c->Inited) << n;
        ASSERT_NE(a.seenDb, nullptr);
        const auto* table = (*a.seenDb)["Item"];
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

TEST_F(HostTest, RealModulesStartAndWordFilterLoadsItsList) {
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
    for (auto& m : c->modList) actual.push_back(dynamic_cast<void*>(m.get()));
    EXPECT_EQ(actual, expected);
    auto text = Engine::Resources::LoadText("WordFilter");
    ASSERT_TRUE(text);
    EXPECT_EQ(c->WordFilter->filterWords, WordFilterModule::Split(*text));
    EXPECT_FALSE(c->WordFilter->filterWords.empty());
}

TEST(WordFilterSplit, SplitsAtEveryLineFeed) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const Case cases[] = {{"a\nb", {"a", "b"}},
                          {"a\r\nb\r\n", {"a", "b", ""}},
                          {"", {""}},
                          {"\n\n", {"", "", ""}},
                          {"笨蛋\nidiot", {"笨蛋", "idiot"}}};
    for (auto& c : cases) EXPECT_EQ(WordFilterModule::Split(c.text), c.words) << c.text;
}

}  // namespace
