#include "core/client.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <utility>

#include <fmt/format.h>

#include "core/cache_file.h"
#include "engine/app.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/resources.h"
#include "engine/wall_clock.h"

namespace GameClient {

using CorePlugin::Data::CacheFile;
using Engine::Log;

namespace {

constexpr const char* kSaveFile = "SaveData";
constexpr const char* kBackupFile = "SaveData.bak";

// Lives in a function-local static, so it can be set before a Client exists and outlasts a restart
// of the host.
std::function<void(Client&)>& ModuleFactory() {
    static std::function<void(Client&)> factory;
    return factory;
}

std::function<void(Client&)>& ModuleList() {
    static std::function<void(Client&)> list;
    return list;
}

// `e` must not be null, as rethrowing a null exception_ptr is undefined; FinishStartUp tests it
// before calling.
std::string ExceptionText(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown exception";
    }
}

// Null stands both for no text and for text that does not parse; a caller that needs to tell them
// apart must look at `text` itself.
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
    // Keeps the host across scene loads, which is why RestartGame has to destroy it separately.
    Engine::GameObject::DontDestroyOnLoad(object);
    Client* client = object->AddComponent<Client>();
    ins_ = client;
    return client;
}

Client::Client() : Config(ClientConfig::Load()) {}

Client::~Client() {
    // Also reached through OnDestroy; ShutDown does its work only once, so the order of the two
    // does not matter.
    ShutDown();
}

void Client::SetModuleFactoryForTests(std::function<void(Client&)> factory) {
    ModuleFactory() = std::move(factory);
}

void Client::SetModuleList(std::function<void(Client&)> list) {
    ModuleList() = std::move(list);
}

void Client::AddModules() {
    if (auto& list = ModuleList())
        list(*this);
    else
        Log::Error("The host has no module list");
}

// ---- start-up ---------------------------------------------------------------------------

void Client::Init(std::function<void(std::exception_ptr)> onDone) {
    Log::Info("客户端开始初始化");
    // The list is filled only while empty, so a repeated Init does not add the modules twice. A
    // factory set for tests takes the place of the normal list.
    if (modList.empty()) {
        if (auto& factory = ModuleFactory())
            factory(*this);
        else
            AddModules();
    }
    // A call during start-up or after it starts nothing, and its onDone is not kept.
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
            if (data->find_first_not_of(" \t\r\n") == std::string::npos)
                throw std::runtime_error("the file is empty");
            db_->Load(*data);
        } catch (const std::exception& e) {
            // Part of the app, so this is a build fault; start-up still finishes and the app
            // ends the run with the reason.
            Log::Error("The Data asset does not load: {}", e.what());
            ReportDataFault(std::string("it does not load: ") + e.what());
        }
    } else {
        Log::Error("The Data asset is missing; starting without data tables");
        ReportDataFault("the file is missing");
    }

    if (int stale = CacheFile::RemoveStaleTemporaries())
        Log::Info("[Save Data] removed {} temporary file(s) left by an interrupted save", stale);

    saveKeys_.clear();
    for (auto& module : modList)
        if (std::string key = module->ToJsonKey(); !key.empty())
            saveKeys_.push_back(std::move(key));
    SaveDocument doc = ReadSaveDocument(saveKeys_);
    saveJson_ = doc.json;
    savedText_ = std::move(doc.savedText);
    if (!doc.unreadable.empty()) {
        Log::Error("[Save Data] {}{} can't be read ({}); nothing will be written this run",
                   CacheFile::RootDir(), kSaveFile, doc.unreadable);
        if (savingBlocked_.empty()) TellPlayer(kTextSaveUnreadable);
        BlockSaving(kSaveFile + std::string(" can't be read: ") + doc.unreadable);
    } else if (doc.fromBackup) {
        TellPlayer(kTextSaveRestored);
    }
    initIndex_ = 0;
    waitingForModule_ = false;
    InitNextModules();
}

void Client::ReportDataFault(const std::string& what) {
    Log::Error("[Save Data] the packaged data is damaged ({}); nothing will be saved this run",
               what);
    if (dataFault_.empty()) {
        std::string file = Engine::Resources::Resolve("Data", {".txt", ".json", ".bytes"});
        if (file.empty()) file = Engine::Paths::AssetsDir() + "/Data.txt";
        dataFault_ = file + ": " + what;
    }
    if (savingBlocked_.empty()) TellPlayer(kTextDataDamaged);
    BlockSaving("the packaged data is damaged: " + what);
}

void Client::BlockSaving(const std::string& why) {
    // The first reason stays; later ones do not replace it.
    if (savingBlocked_.empty()) savingBlocked_ = why;
}

void Client::TellPlayer(const std::string& textKey) {
    if (!Inited) {
        // Before start-up ends the notices are queued by key, each key once, and FinishStartUp
        // delivers them.
        if (std::find(pendingNotices_.begin(), pendingNotices_.end(), textKey) ==
            pendingNotices_.end())
            pendingNotices_.push_back(textKey);
        return;
    }
    if (tellPlayer)
        tellPlayer(textKey);
    else
        Log::Info("[客户端] notice for the player: {}", textKey);
}

// Starts modules strictly one at a time. One that calls back inside Init lets the loop below carry
// on; one that calls back later finds the loop ended and starts it anew from its callback. So many
// immediate modules do not nest calls on the stack.
void Client::InitNextModules() {
    if (inInitLoop_) return;  // a module called back from inside its Init: the loop goes on
    inInitLoop_ = true;
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{inInitLoop_};

    while (initIndex_ < modList.size() && !waitingForModule_) {
        const size_t index = initIndex_;
        // Set before Init is called, because the callback may run inside it and must find the flag
        // to clear.
        waitingForModule_ = true;
        auto called = std::make_shared<bool>(false);
        auto cb = [this, life = Life(), index, called] {
            // A second call of the same callback, or one that arrives after the host is gone, does
            // nothing. Life() is tested before `this` is touched.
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
    // Every module has taken its member: a save asked for meanwhile is written now, and the
    // file read at start is the copy to fall back on, unless something could not be restored.
    if (saveWanted_) {
        // Cleared first. SaveData now passes its own guard although Inited is still false, since
        // initIndex_ has reached the end of the list.
        saveWanted_ = false;
        SaveData();
    }
    // savedText_ is set only when SaveData itself was read and found good. A run that began from
    // the backup or from nothing therefore leaves SaveData.bak as it was.
    if (savingBlocked_.empty() && savedText_) {
        try {
            CacheFile::Save(kBackupFile, *savedText_);
        } catch (const std::exception& e) {
            // A failed backup is no reason to stop: the main save is untouched by it.
            Log::Warning("[Save Data] backup not refreshed: {}", e.what());
        }
    }
    savedText_.reset();
    for (auto& module : modList) module->Ready();
    if (exception)
        Log::Error("[客户端]初始化异常: {}", ExceptionText(exception));
    else
        Log::Info("[客户端]初始化完成");
    // Set after the Ready calls, so a notice raised in Ready still joins the queue, and a Save()
    // made there is dropped.
    Inited = true;
    startUpRunning_ = false;
    // Moved out before the call, so the callback runs once. It receives null unless an exception
    // was recorded, such as a failed save above.
    if (auto done = std::move(onDone_)) done(exception);
    // After the first screen has opened, so the player sees them.
    for (const std::string& key : std::exchange(pendingNotices_, {})) TellPlayer(key);
}

namespace {

// "SaveData.<what>-20240305-101112", with "-2", "-3"... when that name is taken.
std::string DatedName(const std::string& what) {
    std::tm now = Engine::WallClock::ToLocal(Engine::WallClock::Now());
    const std::string base =
        fmt::format("{}.{}-{:04}{:02}{:02}-{:02}{:02}{:02}", kSaveFile, what, now.tm_year + 1900,
                    now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
    std::string name = base;
    for (int n = 2; CacheFile::IsFileExist(name); ++n) name = fmt::format("{}-{}", base, n);
    return name;
}

// Writes `text` under a new dated name, unless an earlier run kept the same text already.
// Returns the name; throws when it can't be written.
std::string KeepAside(const std::string& what, const std::string& text) {
    namespace fs = std::filesystem;
    const std::string prefix = std::string(kSaveFile) + "." + what + "-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(CacheFile::RootDir(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && CacheFile::Read(name) == text) return name;
    }
    std::string name = DatedName(what);
    CacheFile::Save(name, text);
    return name;
}

// Whether this version reads the node: it, or something below it, was looked up.
bool Understood(const JToken& node) {
    if (node.LookedUp()) return true;
    if (auto obj = node.GetObject())
        for (const auto& [name, child] : *obj)
            if (Understood(*child)) return true;
    if (auto arr = node.GetArray())
        for (const JTokenPtr& child : *arr)
            if (Understood(*child)) return true;
    return false;
}

void CarryUnread(JObject& written, const JObject& read);

// Where both nodes are objects, or both arrays, the unread parts of `read` go into `written`.
void CarryUnreadInto(const JTokenPtr& written, const JTokenPtr& read);

// Arrays go element by element: objects at the same place carry their unread members; the
// length and everything else is what was written.
void CarryUnread(const JArray& written, const JArray& read) {
    auto w = written.begin();
    for (auto r = read.begin(); r != read.end() && w != written.end(); ++r, ++w)
        CarryUnreadInto(*w, *r);
}

// Members of `read` that no module looked up go into `written` where it has none; where both
// hold an object (or an array) under one key, the same one level down.
void CarryUnread(JObject& written, const JObject& read) {
    if (&written == &read) return;
    for (const auto& [name, node] : read) {
        if (written.ContainsKey(name))
            CarryUnreadInto(written[name], node);
        else if (!Understood(*node))
            written.Add(name, node);
    }
}

void CarryUnreadInto(const JTokenPtr& written, const JTokenPtr& read) {
    if (JObjectPtr w = written->GetObject(), r = read->GetObject(); w && r)
        CarryUnread(*w, *r);
    else if (JArrayPtr wa = written->GetArray(), ra = read->GetArray(); wa && ra)
        CarryUnread(*wa, *ra);
}

// The document when `text` is a JSON object whose members for `keys` are objects (or absent);
// otherwise null and `why`.
JObjectPtr ParseGood(const std::optional<std::string>& text, const std::vector<std::string>& keys,
                     std::string& why) {
    JObjectPtr json = ParseObject(text);
    if (!json) {
        why = "it does not parse as a JSON object";
        return nullptr;
    }
    // A missing key is fine, as a newly added module has no member yet. One member of the wrong
    // kind rejects the whole document, so modules never start from a partly usable save.
    for (const std::string& key : keys) {
        if (json->ContainsKey(key) && !json[key]->IsObject()) {
            why = fmt::format("its member \"{}\" is not an object", key);
            return nullptr;
        }
    }
    return json;
}

// The reason for a rejected backup is dropped; callers only need to know whether there is one to
// use.
JObjectPtr ReadBackup(const std::vector<std::string>& keys) {
    std::string why;
    return ParseGood(CacheFile::Read(kBackupFile), keys, why);
}

}  // namespace

Client::SaveDocument Client::ReadSaveDocument(const std::vector<std::string>& keys) {
    SaveDocument doc;
    std::string error;
    std::optional<std::string> text = CacheFile::ReadChecked(kSaveFile, error);
    if (!error.empty()) {
        // There but not readable: not a first launch. Play on from the backup when it can be
        // read; the caller writes nothing either way.
        doc.unreadable = error;
        JObjectPtr backup = ReadBackup(keys);
        doc.json = backup ? backup : JObject::New();
        return doc;
    }
    if (!text) {
        // A first launch, unless a backup is left from an earlier one.
        JObjectPtr backup = CacheFile::IsFileExist(kBackupFile) ? ReadBackup(keys) : nullptr;
        if (backup) Log::Warning("[Save Data] SaveData is missing; starting from SaveData.bak");
        doc.json = backup ? backup : JObject::New();
        doc.fromBackup = backup != nullptr;
        return doc;
    }

    std::string why;
    if (JObjectPtr json = ParseGood(text, keys, why)) {
        doc.json = json;
        doc.savedText = std::move(text);
        return doc;
    }

    // Unreadable (cut short, overwritten, members of the wrong kind...): keep it aside, never
    // delete it.
    std::string aside = DatedName("corrupt");
    bool moved = CacheFile::Rename(kSaveFile, aside);

    JObjectPtr backup = ReadBackup(keys);
    Log::Warning("[Save Data] SaveData is not usable: {}; {}; {}", why,
                 moved ? "kept as " + aside : std::string("could not be moved aside"),
                 backup ? "using SaveData.bak" : "starting from an empty save");
    if (!moved) doc.unreadable = "it could not be moved aside";
    doc.json = backup ? backup : JObject::New();
    doc.fromBackup = backup != nullptr;
    return doc;
}

void Client::KeepSaveAsRead(const std::string& why, const std::string& textKey) {
    if (keptAsRead_) return;
    keptAsRead_ = true;
    if (!savingBlocked_.empty()) return;  // nothing will be written over it anyway
    // The text the document came from: SaveData as read, or the backup it fell back on.
    std::optional<std::string> text = savedText_;
    if (!text) text = CacheFile::Read(kBackupFile);
    if (!text) text = saveJson_ ? saveJson_->ToString() : std::string("{}");
    std::string kept;
    try {
        kept = KeepAside("kept", *text);
    } catch (const std::exception& e) {
        Log::Error(
            "[Save Data] {}; the save could not be kept as read ({}), so nothing will be "
            "written this run",
            why, e.what());
        TellPlayer(kTextSaveFailed);
        BlockSaving("the save could not be kept as read: " + std::string(e.what()));
        return;
    }
    Log::Warning("[Save Data] {}; the save as read is kept as {}", why, kept);
    TellPlayer(textKey);
}

// ---- saving -----------------------------------------------------------------------------

void Client::Save(std::function<void()>) {
    // A request before start-up has finished is dropped here, whereas a direct SaveData call is
    // remembered.
    if (Inited) SaveData();
}

Client::SaveBatch::SaveBatch(Client* client) : client_(client) {
    if (!client_) return;
    open_ = true;
    if (client_->saveBatches_++ == 0) client_->batchSaveWanted_ = false;
}

Client::SaveBatch::~SaveBatch() {
    try {
        Close();
    } catch (const std::exception& e) {
        // A destructor must not throw; the next save writes what this one could not.
        Log::Error("[Save Data] {}", e.what());
    }
}

bool Client::SaveBatch::Close() {
    if (!open_) return false;
    open_ = false;
    if (--client_->saveBatches_ > 0 || !client_->batchSaveWanted_) return false;
    client_->batchSaveWanted_ = false;
    client_->SaveData();
    return client_->lastSaveWritten_;
}

void Client::SaveData() {
    lastSaveWritten_ = false;
    if (saveBatches_ > 0) {
        batchSaveWanted_ = true;
        return;
    }
    if (!Inited && initIndex_ < modList.size()) {
        // Some modules have not taken their members yet: writing now would store their
        // defaults over the player's progress. Written once they all have.
        saveWanted_ = true;
        return;
    }
    JObjectPtr json = JObject::New();
    for (auto& module : modList) {
        std::string key = module->ToJsonKey();
        if (key.empty()) continue;
        if (JObjectPtr value = module->ToJsonValue()) json->Add(key, value);
    }
    if (!savingBlocked_.empty()) return;  // said once at start-up
    if (saveJson_) {
        // A newer version's members come through: top-level ones no module here owns whole,
        // inside a module's value whatever the module did not look up.
        for (const auto& [key, node] : *saveJson_) {
            const bool owned =
                std::find(saveKeys_.begin(), saveKeys_.end(), key) != saveKeys_.end();
            if (!owned && !json->ContainsKey(key))
                json->Add(key, node);
            else if (owned && json->ContainsKey(key))
                CarryUnreadInto(json[key], node);
        }
    }
    try {
        CacheFile::Save(kSaveFile, json->ToString());
        lastSaveWritten_ = true;
        Log::Info("[Save Data]");
        if (!saveFailures_.empty()) Log::Info("[Save Data] saving works again");
        saveFailures_.clear();
        toldSaveFailure_ = false;
    } catch (const std::exception& e) {
        exception = std::current_exception();
        // Once per cause, not once per save; the next save tries again.
        if (saveFailures_.insert(e.what()).second)
            Log::Error("[Save Data] SaveData not written: {}", e.what());
        if (!toldSaveFailure_) {
            toldSaveFailure_ = true;
            TellPlayer(kTextSaveFailed);
        }
    }
}

// ---- app state --------------------------------------------------------------------------

void Client::OnApplicationPause(bool paused) {
    if (!IsInited()) return;
    // The modules first: the reminders are scheduled on the way out and cleared on the way back.
    for (auto& module : modList) module->OnApplicationPause(paused);
    if (!paused && Inited) SaveData();
}

void Client::RestartGame() {
    auto& scenes = Engine::App::Ins().Scenes();
    // The roots of the loaded scenes go first, while the host they may use still exists.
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
    // Cleared only if it still points here, so a host that shuts down late does not wipe out its
    // successor.
    if (ins_ == this) ins_ = nullptr;
}

}  // namespace GameClient
