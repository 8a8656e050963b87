#include "core/client.h"

#include <ctime>

#include <fmt/format.h>

#include "core/cache_file.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/wall_clock.h"
#include "services/notification_module.h"

namespace GameClient {

using CorePlugin::Data::CacheFile;
using Engine::Log;

namespace {

constexpr const char* kSaveFile = "SaveData";
constexpr const char* kBackupFile = "SaveData.bak";

std::function<void(Client&)>& ModuleFactory() {
    static std::function<void(Client&)> factory;
    return factory;
}

std::string ExceptionText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

JObjectPtr ParseObject(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    try {
        return JObject::Parse(*text);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

// ---- creation -------------------------------------------------------------------------

Client* Client::Create() {
    auto& scenes = Engine::App::Ins().Scenes();
    Engine::GameObject* object = scenes.Active().CreateObject("Client");
    Engine::GameObject::DontDestroyOnLoad(object);
    Client* client = object->AddComponent<Client>();
    ins_ = client;
    return client;
}

Client::Client() : Config(ClientConfig::Load()) {}

Client::~Client() {
    ShutDown();
}

void Client::SetModuleFactoryForTests(std::function<void(Client&)> factory) {
    ModuleFactory() = std::move(factory);
}

// ---- start-up ---------------------------------------------------------------------------

void Client::Init(std::function<void(std::exception_ptr)> onDone) {
    Log::Info("客户端开始初始化");
    if (modList.empty()) {
        if (auto& factory = ModuleFactory())
            factory(*this);
        else
            AddModules();
    }
    if (!Inited && !startUpRunning_) {
        startUpRunning_ = true;
        onDone_ = std::move(onDone);
        StartCoroutine(StartUp());
    }
}

Engine::Routine Client::StartUp() {
    co_await Engine::WaitForNextFrame();
    exception = nullptr;

    db_ = std::make_unique<JsonLiteDB>();
    if (auto data = Engine::Resources::LoadText("Data")) {
        try {
            db_->Load(*data);
        } catch (const std::exception& e) {
            // Part of the app, so this is a build fault; start-up still finishes.
            Log::Error("The Data asset does not load: {}", e.what());
        }
    } else {
        Log::Error("The Data asset is missing; starting without data tables");
    }

    saveJson_ = ReadSaveDocument();
    initIndex_ = 0;
    waitingForModule_ = false;
    InitNextModules();
}

void Client::InitNextModules() {
    if (inInitLoop_) return;  // a module called back from inside its Init: the loop goes on
    inInitLoop_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inInitLoop_};

    while (initIndex_ < modList.size() && !waitingForModule_) {
        const size_t index = initIndex_;
        waitingForModule_ = true;
        auto called = std::make_shared<bool>(false);
        auto cb = [this, life = Life(), index, called] {
            if (*called || life.expired()) return;
            *called = true;
            if (index != initIndex_) return;
            waitingForModule_ = false;
            ++initIndex_;
            InitNextModules();
        };
        modList[index]->Init(*db_, saveJson_, cb);
    }
    if (initIndex_ == modList.size() && !waitingForModule_ && !Inited) {
        inInitLoop_ = false;
        FinishStartUp();
    }
}

void Client::FinishStartUp() {
    for (auto& module : modList) module->Ready();
    if (exception)
        Log::Error("[客户端]初始化异常: {}", ExceptionText(exception));
    else
        Log::Info("[客户端]初始化完成");
    Inited = true;
    startUpRunning_ = false;
    if (auto done = std::move(onDone_)) done(exception);
}

JObjectPtr Client::ReadSaveDocument() {
    auto text = CacheFile::Read(kSaveFile);
    if (!text) return JObject::New();  // first launch

    if (JObjectPtr json = ParseObject(text)) {
        // The save just read is good: keep it as the copy to fall back on.
        try {
            CacheFile::Save(kBackupFile, *text);
        } catch (const std::exception& e) {
            Log::Warning("[Save Data] backup not refreshed: {}", e.what());
        }
        return json;
    }

    // Unreadable (cut short, overwritten...): keep it aside, never delete it.
    std::tm now = Engine::WallClock::ToLocal(Engine::WallClock::Now());
    std::string aside =
        fmt::format("SaveData.corrupt-{:04}{:02}{:02}-{:02}{:02}{:02}", now.tm_year + 1900,
                    now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    for (int n = 2; CacheFile::IsFileExist(aside); ++n)
        aside = fmt::format("{}-{}", aside.substr(0, 32), n);
    bool moved = CacheFile::Rename(kSaveFile, aside);

    JObjectPtr backup = ParseObject(CacheFile::Read(kBackupFile));
    Log::Warning("[Save Data] SaveData does not parse; {}; {}",
                 moved ? "kept as " + aside : std::string("could not be moved aside"),
                 backup ? "using SaveData.bak" : "starting from an empty save");
    return backup ? backup : JObject::New();
}

// ---- saving -----------------------------------------------------------------------------

void Client::Save(std::function<void()>) {
    if (Inited) SaveData();
}

void Client::SaveData() {
    JObjectPtr json = JObject::New();
    for (auto& module : modList) {
        std::string key = module->ToJsonKey();
        if (key.empty()) continue;
        if (JObjectPtr value = module->ToJsonValue()) json->Add(key, value);
    }
    try {
        CacheFile::Save(kSaveFile, json->ToString());
        Log::Info("[Save Data]");
    } catch (...) {
        exception = std::current_exception();
    }
}

// ---- app state --------------------------------------------------------------------------

void Client::OnApplicationPause(bool paused) {
    if (!IsInited()) return;
    if (paused) {
        if (Notification) Notification->Register();
    } else {
        if (Notification) Notification->Clean();
        if (Inited) SaveData();
    }
}

void Client::RestartGame() {
    auto& scenes = Engine::App::Ins().Scenes();
    for (Engine::Scene* scene : scenes.Loaded()) scene->DestroyAllRoots();
    Destroy();
    scenes.LoadScene("Menu");
}

void Client::Destroy() {
    if (gameObject()) Engine::GameObject::Destroy(gameObject());
}

void Client::OnDestroy() {
    ShutDown();
}

void Client::ShutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    for (auto& module : modList) module->Destroy();
    if (ins_ == this) ins_ = nullptr;
}

}  // namespace GameClient
