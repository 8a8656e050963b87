/*
 * Records session events in numbered JSON files and uploads them oldest first, one batch at a
 * time. Init resumes or replaces the saved session, and AddLog appends to the current file, whose
 * contents logList mirrors in memory. While isSendingLog is set, new entries go to a separate
 * pending list, so the file being uploaded stays unchanged until OnUploadReply has trimmed or
 * deleted it and merged the pending entries. OrbitCenterBehaviour drives uploads, heartbeats and
 * the regular session save from its Update. State is static and shared without locks, so calls
 * belong on the main loop.
 */
#include "services/orbit_center.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "core/cache_file.h"
#include "engine/app.h"
#include "engine/codec.h"
#include "engine/http.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/time.h"
#include "engine/wall_clock.h"

namespace CorePlugin::OrbitCenter {

using Data::CacheFile;
using Data::Json::JArray;
using Data::Json::JObject;
using Data::Json::JToken;

namespace {

constexpr const char* kSessionFile = "orbit/session";
constexpr const char* kEventDir = "orbit/event";
constexpr const char* kPendingFile = "orbit/event/pending";
constexpr const char* kParamFile = "orbit/param";
constexpr const char* kConfigFile = "orbit/config";
constexpr const char* kAlivePref = "OrbitCenter.LastAlive";

// Two 64-bit random numbers, each padded to 16 hex digits, give a fixed length of 32. The
// generator is seeded once per process.
std::string NewGuid() {
    static std::mt19937_64 gen{std::random_device{}()};
    uint64_t a = gen(), b = gen();
    return fmt::format("{:016x}{:016x}", a, b);
}

// Accepts only names that are a whole non-negative number. Eighteen digits are sure to fit an
// int64_t; "pending" and "123.bad" fail because the parse has to reach the end of the name.
bool ParseId(const std::string& name, int64_t& out) {
    if (name.empty() || name.size() > 18) return false;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), out);
    return ec == std::errc() && end == name.data() + name.size() && out >= 0;
}

// Gives an empty array on failure, never null. A file that can't be read at all still counts as
// readable; the flag turns false only when there is text that isn't a JSON array, which lets
// SendLogs tell a damaged file from an empty one.
JArrayPtr ReadArray(const std::string& file, bool* readable = nullptr) {
    std::string text;
    if (readable) *readable = true;
    if (!CacheFile::Read(file, text)) return JArray::New();
    JTokenPtr token = JToken::OptParse(text, nullptr);
    if (token && token->IsArray()) return token->AsArray();
    if (readable) *readable = false;
    return JArray::New();
}

// A folder that can't be written fails every write the same way (the session is rewritten every
// few seconds): each cause is said once.
std::set<std::string>& SaidWriteFailures() {
    static std::set<std::string> said;
    return said;
}

void SayWriteFailure(const char* what, const std::exception& e) {
    // The exception text alone is the key, so the same cause met by a different kind of write is
    // not logged again.
    if (SaidWriteFailures().insert(e.what()).second)
        Engine::Log::Error("[OrbitCenter] {} failed: {}", what, e.what());
}

bool ContainsOpen(const JArrayPtr& batch) {
    for (const auto& entry : *batch)
        if (entry && entry->IsObject() && entry["type"]->OptString() == "open") return true;
    return false;
}

}  // namespace

// ---- files and helpers ----------------------------------------------------------------------

int64_t OrbitCenter::Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               Engine::WallClock::Now().time_since_epoch())
        .count();
}

void OrbitCenter::Debug(const std::string& text) {
    if (LogEnabled) Engine::Log::Debug("[OrbitCenter] {}", text);
}

std::string OrbitCenter::EventFile(int64_t id) {
    return std::string(kEventDir) + "/" + std::to_string(id);
}

// Ascending order is relied on elsewhere: GetNextLogFileName does a binary search, SendLogs takes
// the front as the oldest file, LoadSaved takes the back as the newest, and CheckLogFull stops at
// the current one. A missing folder gives an empty list, since the error code overload doesn't
// throw.
std::vector<int64_t> OrbitCenter::EventFileIds() {
    std::vector<int64_t> ids;
    std::error_code ec;
    std::filesystem::path dir = CacheFile::RootDir() + kEventDir;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        int64_t id = 0;
        if (e.is_regular_file(ec) && ParseId(e.path().filename().string(), id)) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

void OrbitCenter::WriteList(const std::string& file, const JArrayPtr& list) {
    try {
        CacheFile::Save(file, list->ToString());
    } catch (const std::exception& e) {
        // The previous file stays whole; the entries are still in memory for the next write.
        SayWriteFailure("write", e);
    }
}

std::string OrbitCenter::GetNextLogFileName() {
    int64_t id = Now();
    std::vector<int64_t> ids = EventFileIds();
    // Ids are creation times in seconds, so two files made in the same second would collide: with
    // 1000 and 1001 taken, a call at 1000 gives 1002. The current name is tested as well because
    // it may have been chosen before its file was first written.
    while (std::binary_search(ids.begin(), ids.end(), id) ||
           (!curLogFile.empty() && curLogFile == EventFile(id)))
        ++id;
    return EventFile(id);
}

void OrbitCenter::WriteSession(int64_t last) {
    auto obj = JObject::New({{"se", sessionID}, {"start", sessionStart}, {"last", last}});
    try {
        CacheFile::Save(kSessionFile, obj->ToString());
    } catch (const std::exception& e) {
        SayWriteFailure("session write", e);
    }
}

// A null logList is also the sign by which a late upload reply knows that its state is gone.
// ServerURL, LogEnabled and RequestTimeout keep their values.
void OrbitCenter::Reset() {
    if (auto* b = behaviour_.Get()) Engine::GameObject::Destroy(b->gameObject());
    behaviour_.Reset();
    OnConfigInited = nullptr;
    Config = nullptr;
    AppConfig = nullptr;
    CurUid.clear();
    isValid = false;
    sessionID.clear();
    sessionStart = 0;
    hbInterval = 0;
    isSendingLog = false;
    pendingList = nullptr;
    logList = nullptr;
    curLogFile.clear();
    lastSendLog = 0;
    appIdMissingSaid = false;
    SaidWriteFailures().clear();
}

// ---- start ----------------------------------------------------------------------------------

void OrbitCenter::LoadSaved() {
    std::error_code ec;
    std::filesystem::create_directories(CacheFile::RootDir() + kEventDir, ec);
    std::string text;
    if (CacheFile::Read(kParamFile, text))
        hbInterval = std::max(0, JObject::OptParse(text)["hbInterval"]->OptInt(0));
    Config = CacheFile::Read(kConfigFile, text) ? JObject::OptParse(text) : JObject::New();
    logList = JArray::New();
    pendingList = JArray::New();
    std::vector<int64_t> ids = EventFileIds();
    if (!ids.empty()) {
        JArrayPtr newest = ReadArray(EventFile(ids.back()));
        // Carries on with the newest file while it has room, so that a restart doesn't leave a
        // trail of nearly empty files. With 50 entries or more it is left for upload and a new
        // name is chosen.
        if (newest->Count() < LOG_BATCH_LIMIT) {
            curLogFile = EventFile(ids.back());
            logList = newest;
        }
    }
    if (curLogFile.empty()) curLogFile = GetNextLogFileName();
    // Entries are found here when the last process ended during an upload. MergePendingLog returns
    // early on an empty list and leaves the file, which is why it is deleted here too.
    if (CacheFile::IsFileExist(kPendingFile)) {
        pendingList = ReadArray(kPendingFile);
        MergePendingLog();
        CacheFile::DeleteFile(kPendingFile);
    }
}

// Runs at start and again on each return from the background. The files are loaded only when no
// configuration or list is held yet, so a resume during an upload doesn't replace the lists in
// memory.
void OrbitCenter::Init(IOrbitConfig* config) {
    if (!AppConfig || !logList) LoadSaved();
    AppConfig = config;
    isValid = true;

    std::string text;
    JObjectPtr session =
        CacheFile::Read(kSessionFile, text) ? JObject::OptParse(text) : JObject::New();
    std::string se = session["se"]->OptString();
    int64_t now = Now();
    if (se.empty()) {
        NewSession();
    } else {
        int64_t start = session["start"]->OptLong(0);
        int64_t last = session["last"]->OptLong(0);
        // Stored times that contradict each other, or a clock set back since the last save, give
        // no usable closing time, so the new session starts without a close entry for the old one.
        if (last < start || now < last) {
            // With last at 1000, a start at 1030 continues the session, while one at 1031 closes
            // it. The close entry carries 1000, the last time the session was known to be alive,
            // not the present time.
            NewSession();
        } else if (now - last > SESSION_INTERVAL) {
            AddLog(JObject::New({{"type", "close"}, {"sid", se}, {"time", last}}));
            NewSession();
        } else {
            sessionID = se;
            sessionStart = start;
            WriteSession(now);
        }
    }

    // Created once and kept by later calls. Without a running app no object is made, and the next
    // Init tries again.
    if (!behaviour_) {
        if (auto* app = Engine::App::TryIns()) {
            Engine::GameObject* go = app->Scenes().Persistent().CreateObject("OrbitCenter");
            behaviour_ = go->AddComponent<OrbitCenterBehaviour>();
        }
    }
    // Reports the cached configuration right away; OnUploadReply calls the same handler again when
    // the service answers.
    if (OnConfigInited) OnConfigInited(Config);
}

void OrbitCenter::NewSession() {
    sessionID = NewGuid();
    sessionStart = Now();
    WriteSession(sessionStart);
    auto open = JObject::New({{"type", "open"}, {"sid", sessionID}, {"time", sessionStart}});
    // The uid is added only when an account is already known; otherwise the later login entry
    // supplies it under the same sid.
    if (!CurUid.empty()) open->Add("uid", CurUid);
    AddLog(open);
}

void OrbitCenter::SetAccount(const std::string& id, const std::string& name) {
    if (id == CurUid) return;
    // The first login stays in the running session. Only a change from one account to another
    // closes it and opens a new one, so the login entry below gets the new sid.
    if (!CurUid.empty()) {
        AddLog(JObject::New({{"type", "close"}, {"sid", sessionID}, {"time", Now()}}));
        NewSession();
    }
    CurUid = id;
    AddLog(JObject::New(
        {{"type", "login"}, {"time", Now()}, {"sid", sessionID}, {"uid", id}, {"name", name}}));
}

// ---- the event files ------------------------------------------------------------------------

void OrbitCenter::AddLog(const JObjectPtr& entry) {
    if (!logList) LoadSaved();
    // The reply will delete the uploading file or rewrite it from the remainder, and an entry
    // added to it meanwhile would be lost. The pending list is written at once so that it outlives
    // the process.
    if (isSendingLog) {
        pendingList->Add(entry);
        WriteList(kPendingFile, pendingList);
        return;
    }
    CheckLogFull();
    logList->Add(entry);
    WriteList(curLogFile, logList);
}

// Rotates only once the list has reached the limit, so old files are also cleared only at that
// moment. Callers must use logList and curLogFile after this call, as both may have been replaced.
void OrbitCenter::CheckLogFull() {
    if (logList->Count() < LOG_BATCH_LIMIT) return;
    int64_t now = Now();
    for (int64_t id : EventFileIds()) {
        // Ids ascend, so this leaves the current file and any later ones alone whatever their age.
        if (EventFile(id) == curLogFile) break;
        // The id doubles as the creation time, so the age needs no file attributes.
        if (now - id > LOG_RETENTION) {
            Debug(fmt::format("dropping old event file {}", id));
            CacheFile::DeleteFile(EventFile(id));
        }
    }
    curLogFile = GetNextLogFileName();
    logList = JArray::New();
}

void OrbitCenter::MergePendingLog() {
    if (!pendingList || pendingList->Count() == 0) return;
    // Checked once for the whole merge, so a list may grow past the limit: 49 entries plus 10
    // pending make 59. SendLogs splits such a file.
    CheckLogFull();
    for (const auto& entry : *pendingList) logList->Add(entry);
    pendingList = JArray::New();
    WriteList(curLogFile, logList);
    CacheFile::DeleteFile(kPendingFile);
}

// ---- upload ---------------------------------------------------------------------------------

void OrbitCenter::SendLogs() {
    if (isSendingLog || !logList) return;
    std::vector<int64_t> ids = EventFileIds();
    if (ids.empty()) return;
    isSendingLog = true;
    int64_t id = ids.front();
    std::string file = EventFile(id);
    bool readable = true;
    JArrayPtr entries = ReadArray(file, &readable);
    if (!readable) {
        // Kept aside for a person to look at; it never blocks the files behind it.
        Engine::Log::Error("[OrbitCenter] unreadable event file {} set aside", id);
        // The new name no longer parses as an id, so EventFileIds skips it and the next attempt
        // moves on to the following file.
        CacheFile::Rename(file, file + ".bad");
        isSendingLog = false;
        return;
    }
    if (entries->Count() == 0) {
        // An empty older file would stay at the front and hold up the rest. The current one is
        // kept, as AddLog still writes to it.
        if (file != curLogFile) CacheFile::DeleteFile(file);
        isSendingLog = false;
        return;
    }
    JArrayPtr batch = entries;
    JArrayPtr remainder;
    // From 59 entries the first 50 are sent and the other 9 travel with the callback, to be
    // written back as the file's new contents.
    if (entries->Count() > LOG_BATCH_LIMIT) {
        batch = JArray::New();
        remainder = JArray::New();
        int i = 0;
        for (const auto& e : *entries) (i++ < LOG_BATCH_LIMIT ? batch : remainder)->Add(e);
    }
    auto body = JObject::New({{"logs", batch}, {"time", Now()}});
    // Application and device details go only with a batch that opens a session; other batches are
    // sent without them, even when no app id is set.
    if (ContainsOpen(batch)) {
        std::string appId = AppConfig ? AppConfig->AppID() : std::string();
        if (appId.empty()) {
            // Tried again every second until an id is set: said once, not once a second.
            if (!appIdMissingSaid) Engine::Log::Error("[OrbitCenter] Report failed: AppID is null");
            appIdMissingSaid = true;
            isSendingLog = false;
            return;
        }
        body->Add("appId", appId);
        body->Add("pkgType", AppConfig->PkgType());
        body->Add("pkgVersion", AppConfig->PkgVersion());
        body->Add("udid", AppConfig->UDID());
        JObjectPtr info = AppConfig->DeviceInfo();
        body->Add("info", info ? JTokenPtr(info) : JTokenPtr(JObject::New()));
    }
    Debug(fmt::format("upload {} entries of {}", batch->Count(), id));
    RequestAPI("Report.Upload", body,
               [file, id, remainder](const std::optional<std::string>& netErr,
                                     const std::optional<std::string>& err, const JTokenPtr& ret) {
                   OnUploadReply(file, id, remainder, netErr, err, ret);
               });
}

// A transport error keeps the file for another try. A service error is only logged and the batch
// is then removed as after a success, so one refused batch can't block those behind it. The file
// and logList must be settled before MergePendingLog, which appends to them.
void OrbitCenter::OnUploadReply(const std::string& file, int64_t, JArrayPtr remainder,
                                const std::optional<std::string>& netErr,
                                const std::optional<std::string>& err, const JTokenPtr& ret) {
    if (!logList) return;  // reset meanwhile
    if (netErr) {
        Engine::Log::Error("[OrbitCenter] Report failed: {}", *netErr);
        isSendingLog = false;
        MergePendingLog();
        return;
    }
    if (err) Engine::Log::Error("[OrbitCenter] Report error: {}", *err);
    if (remainder && remainder->Count() > 0) {
        WriteList(file, remainder);
        // The list in memory has to follow the file, or the next AddLog would write the uploaded
        // entries back.
        if (file == curLogFile) logList = remainder;
    } else {
        CacheFile::DeleteFile(file);
        if (file == curLogFile) {
            logList = JArray::New();
            curLogFile = GetNextLogFileName();
        }
    }
    isSendingLog = false;
    MergePendingLog();

    if (ret && ret->IsObject()) {
        // The present interval is the fallback, so a reply without hbTime changes nothing. A
        // negative value is stored as 0, which stops the heartbeat in Update.
        int hb = ret["hbTime"]->OptInt(hbInterval);
        if (hb != hbInterval) {
            hbInterval = std::max(0, hb);
            try {
                CacheFile::Save(kParamFile, JObject::New({{"hbInterval", hbInterval}})->ToString());
            } catch (const std::exception& e) {
                SayWriteFailure("write", e);
            }
        }
        if (JObjectPtr config = ret["config"]->GetObject()) {
            Config = config;
            try {
                CacheFile::Save(kConfigFile, config->ToString());
            } catch (const std::exception& e) {
                SayWriteFailure("write", e);
            }
        }
        // Called for any reply with an object payload, even if it brought no new configuration;
        // Config is then the one already held.
        if (OnConfigInited) OnConfigInited(Config);
    }
}

// The empty callback drops the answer, so a failed heartbeat is neither logged nor repeated before
// the next interval.
void OrbitCenter::SendHeartbeat() {
    RequestAPI("Report.Alive", JObject::New({{"sessionId", sessionID}}),
               [](const auto&, const auto&, const auto&) {});
}

// ---- requests -------------------------------------------------------------------------------

std::string OrbitCenter::ApiPath(const std::string& api) {
    std::string path = "/api/";
    // "Report.Upload" becomes "/api/report/upload". The cast to unsigned char is needed because
    // std::tolower is undefined for negative values.
    for (char c : api)
        path += c == '.' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

// Wraps the parameters as {"P": ...} and sends them deflated. The reply must be an object with a
// numeric "E": 0 hands its "P" to the callback, while 7, for example, arrives as the service error
// "7". A null params is sent as an empty object.
void OrbitCenter::RequestAPI(const std::string& api, const JTokenPtr& params,
                             ApiCallback callback) {
    auto body = JObject::New({{"P", params ? params : JTokenPtr(JObject::New())}});
    std::string url = ServerURL.empty() ? std::string() : ServerURL + ApiPath(api);
    std::string packed = Engine::Codec::Deflate(body->ToString());
    Engine::Http::Ins().PostRaw(
        url, std::move(packed),
        {{"Content-Type", "application/json"}, {"Content-Encoding", "deflate"}},
        [callback = std::move(callback)](const Engine::HttpResponse& r) {
            // Calling an empty std::function would throw, so a request without a callback ends
            // here.
            if (!callback) return;
            if (!r.ok) {
                callback(r.error.empty() ? std::string("Request failed") : r.error, std::nullopt,
                         nullptr);
                return;
            }
            JTokenPtr reply = JToken::OptParse(r.body, nullptr);
            if (!reply || !reply->IsObject() || !reply["E"]->IsNumber()) {
                callback(std::nullopt, std::string("Response format error!"), nullptr);
                return;
            }
            int64_t e = reply["E"]->OptLong(0);
            if (e != 0) {
                callback(std::nullopt, std::to_string(e), nullptr);
                return;
            }
            callback(std::nullopt, std::nullopt, reply["P"]);
        },
        RequestTimeout);
}

std::string OrbitCenter::CheckUpdateURL() {
    return ServerURL.empty() ? std::string() : ServerURL + "/api/update/check";
}

std::string OrbitCenter::FeedBackURL() {
    if (ServerURL.empty()) return {};
    Engine::HttpRequest::Fields query;
    if (AppConfig) {
        query.emplace_back("appId", AppConfig->AppID());
        query.emplace_back("udid", AppConfig->UDID());
    }
    // Sent even when empty, that is, before any login.
    query.emplace_back("uid", CurUid);
    return ServerURL + "/feedback?" + Engine::Http::UrlEncode(query);
}

// ---- the scene object -----------------------------------------------------------------------

void OrbitCenter::MarkAlive() {
    int64_t now = Now();
    try {
        Engine::Prefs::SetString(kAlivePref, std::to_string(now));
    } catch (const std::exception& e) {
        Engine::Log::Error("[OrbitCenter] {}", e.what());
    }
    // Skipped without a session, since an empty id would overwrite the saved one. The time written
    // here is the "last" that Init compares on return.
    if (!sessionID.empty()) WriteSession(now);
}

// Three independent timers: a check for uploads every second, the heartbeat at the interval set by
// the service, and a session save every five seconds that also runs without a server address.
void OrbitCenterBehaviour::Update() {
    float dt = Engine::Time::unscaledDeltaTime();
    // No address means no network: uploads and heartbeats wait.
    if (!OrbitCenter::ServerURL.empty()) {
        checkSendLogTimer += dt;
        if (checkSendLogTimer >= 1.0f) {
            checkSendLogTimer = 0;
            int64_t now = OrbitCenter::Now();
            if (!OrbitCenter::isSendingLog &&
                now - OrbitCenter::lastSendLog > OrbitCenter::LOG_SEND_INTERVAL) {
                OrbitCenter::SendLogs();
                // Only a request that went out starts the waiting time, so after an empty or
                // unreadable file the next one is tried at the following check.
                if (OrbitCenter::isSendingLog) OrbitCenter::lastSendLog = now;
            }
        }
        if (OrbitCenter::hbInterval > 0) {
            heartbeatTimer += dt;
            if (heartbeatTimer >= static_cast<float>(OrbitCenter::hbInterval)) {
                heartbeatTimer = 0;
                OrbitCenter::SendHeartbeat();
            }
        }
    }
    setAliveTimer += dt;
    if (setAliveTimer >= 5.0f) {
        setAliveTimer = 0;
        // Keeps the saved time fresh in case the process ends without notice; a later close entry
        // is then only some seconds early.
        if (!OrbitCenter::sessionID.empty()) OrbitCenter::WriteSession(OrbitCenter::Now());
    }
}

// Leaving saves the time and returning runs Init against it: 20 seconds away continue the session,
// 45 end it and open another. Before the first Init there is no configuration, so a return does
// nothing.
void OrbitCenterBehaviour::OnApplicationPause(bool paused) {
    if (paused)
        OrbitCenter::MarkAlive();
    else if (OrbitCenter::AppConfig)
        OrbitCenter::Init(OrbitCenter::AppConfig);
}

void OrbitCenterBehaviour::OnApplicationQuit() {
    OrbitCenter::MarkAlive();
}

void OrbitCenterBehaviour::OnDestroy() {
    OrbitCenter::MarkAlive();
}

}  // namespace CorePlugin::OrbitCenter
