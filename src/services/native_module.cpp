#include "services/native_module.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <random>

#include "core/client.h"
#include "core/client_config.h"
#include "core/settings_store.h"
#include "engine/app.h"
#include "engine/codec.h"
#include "engine/log.h"
#include "engine/time.h"
#include "services/login_module.h"

namespace GameClient {

using CorePlugin::Security::PlayerPrefsAES;

namespace {

// Replies and events both pass through here, so the handlers of both have to cope with a null
// object.
JObjectPtr ParseReply(const std::string& content) {
    // A text that is not an object reaches the handler as none.
    return JObject::OptParse(content, nullptr);
}

// GetDeviceID treats this id like an empty answer and replaces it with PlatformDeviceIdentifier.
constexpr const char* kZeroId = "00000000-0000-0000-0000-000000000000";

}  // namespace

// ---- NativeDelegate -------------------------------------------------------------------------

int NativeDelegate::WrapCallback(NativeHandler handler) {
    // An empty handler uses up no number and nothing is stored under -1, so a reply sent to -1 is
    // dropped in OnCallback. Counting starts from 0 with the increment first: the first handler
    // gets 1, the second 2.
    if (!handler) return -1;
    ++cbID;
    cbList[cbID] = std::move(handler);
    return cbID;
}

// An unknown id is ignored, and so is a second reply to the same id, because the first one removes
// the entry.
void NativeDelegate::OnCallback(int id, const std::string& content) {
    auto it = cbList.find(id);
    if (it == cbList.end()) return;
    // The handler has to be moved out before the erase, which destroys the map entry and
    // invalidates the iterator.
    NativeHandler handler = std::move(it->second);
    cbList.erase(it);
    queue_.push_back({Engine::Time::frameCount(), std::move(handler), content});
}

void NativeDelegate::OnEvent(const std::string& evt, const std::string& content) {
    auto it = evtList.find(evt);
    if (it == evtList.end() || it->second.empty()) return;
    // A handler that registers or removes others changes only later events.
    std::vector<NativeEventHandler> handlers = it->second;
    // The text is parsed again for each handler instead of one parsed object being passed along.
    for (const auto& h : handlers) h(ParseReply(content));
}

// There is no check for duplicates: a handler registered twice runs twice for each event and needs
// two RemoveEvent calls.
void NativeDelegate::RegisterEvent(const std::string& evt, NativeEventHandler handler) {
    evtList[evt].push_back(std::move(handler));
}

void NativeDelegate::RemoveEvent(const std::string& evt, const NativeEventHandler& handler) {
    auto it = evtList.find(evt);
    if (it == evtList.end()) return;
    auto& list = it->second;
    // Searching from the back removes the latest of several equal registrations. With [A, B, A]
    // and A to remove, pos refers to index 2; base() of a reverse iterator lies one element
    // further on, so std::next is needed to erase index 2 and not step past the end.
    auto pos = std::find(list.rbegin(), list.rend(), handler);
    if (pos != list.rend()) list.erase(std::next(pos).base());
}

// Replies stamped with an earlier frame run now and the others wait. In frame 7, a reply queued in
// frame 6 runs, while one queued in frame 7 stays until frame 8.
void NativeDelegate::RunDue(long frame) {
    if (queue_.empty()) return;
    std::vector<Reply> due;
    // The partition has to be stable so that replies are handled in the order they arrived.
    auto split = std::stable_partition(queue_.begin(), queue_.end(),
                                       [&](const Reply& r) { return r.frame < frame; });
    due.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(split));
    // The due replies leave queue_ before any handler runs. A handler may call the native side and
    // get an answer at once, which appends to queue_; looping over queue_ itself would then break
    // its iterators.
    queue_.erase(queue_.begin(), split);
    for (auto& r : due) {
        // A handler that throws is logged and the remaining due replies still run; they are
        // already out of the queue and would otherwise be lost.
        try {
            r.handler(ParseReply(r.content));
        } catch (const std::exception& e) {
            Engine::Log::Error("[Native] callback failed: {}", e.what());
        }
    }
}

void NativeModule::AndroidDelegate::onCallback(int id, const std::string& content) {
    if (target_) target_->OnCallback(id, content);
}

void NativeModule::AndroidDelegate::onEvent(const std::string& evt, const std::string& content) {
    if (target_) target_->OnEvent(evt, content);
}

void NativeModule::CallbackPump::Update() {
    // Destroy sets target to null, so an Update that still comes afterwards does nothing instead
    // of reaching a freed delegate.
    if (target) target->RunDue(Engine::Time::frameCount());
}

// ---- NativeModule ---------------------------------------------------------------------------

const std::map<std::string, int> NativeModule::funcIdMap = {
    {"ins", 0},
    {"setCallback", 1},
    {"reportEvent", 2},
    {"getChannelName", 3},
    {"getPkgType", 4},
    {"getDeviceID", 5},
    {"getDeviceInfo", 6},
    {"init", 10},
    {"login", 11},
    {"logout", 12},
    {"order", 13},
    {"openUserCenter", 15},
    {"quit", 16},
    {"openWebView", 17},
    {"review", 18},
    {"moreGame", 19},
    {"initAds", 20},
    {"isVideoAdsReady", 21},
    {"showVideoAds", 22},
    {"hideBannerAds", 25},
    {"showNativeAds", 26},
    {"hideNativeAds", 27},
    {"showFloatAds", 28},
    {"hideFloatAds", 29},
    {"initLeaderboard", 30},
    {"showLeaderboard", 31},
    {"reportLeaderboard", 32},
    {"share", 33},
    {"vibrator", 34},
    {"connectSNS", 35},
    {"localNotification", 36},
    {"cleanNotification", 37},
    {"updatePrice", 38},
    {"home", 39},
    {"showBoxAds", 41},
    {"hideBoxAds", 42},
    {"cameraScan", 43},
    {"savePhoto", 44},
    {"checkCloudArchive", 45},
    {"uploadCloudArchive", 46},
    {"downloadCloudArchive", 47},
};

// Without a running App no pump is created, and queued replies then wait until something else
// calls RunDue. The pump holds only a raw pointer; nativeDelegate stays owned by this module.
NativeModule::NativeModule() : nativeDelegate(std::make_unique<NativeDelegate>()) {
    if (auto* app = Engine::App::TryIns()) {
        Engine::GameObject* go = app->Scenes().Persistent().CreateObject("NativeCallbacks");
        auto* pump = go->AddComponent<CallbackPump>();
        pump->target = nativeDelegate.get();
        pump_ = pump;
    }
}

// Repeating Destroy after an explicit call is harmless, since pump_ and androidDelegate_ are empty
// by then. nativeDelegate still exists here because members are destroyed after this body.
NativeModule::~NativeModule() {
    Destroy();
}

// Init hands its receiver to the bridge set at that moment, so a bridge installed later does not
// get the receiver of a module already started.
void NativeModule::Install(NativeBridge* bridge) {
    ins = bridge;
}

void NativeModule::Destroy() {
    if (auto* pump = pump_.Get()) {
        // The pointer is cleared before the object is destroyed, so the pump cannot use the
        // delegate in between.
        pump->target = nullptr;
        Engine::GameObject::Destroy(pump->gameObject());
    }
    pump_.Reset();
    if (androidDelegate_) {
        // The native side outlives this host; it must not call into a freed delegate.
        if (ins && currentDelegate_ == androidDelegate_.get()) {
            // Call throws NativeError when the bridge has no name for "setCallback". Destroy also
            // runs from the destructor, where an escaping exception would end the program.
            try {
                // The cast selects the receiver alternative of NativeArg; a bare nullptr could
                // also be taken as a std::string.
                Call("setCallback", {static_cast<NativeReceiver*>(nullptr)});
            } catch (const std::exception&) {
            }
        }
        // If a newer module has already run Init, currentDelegate_ points to its delegate. The old
        // module then neither sends the null receiver nor resets this pointer, which would cut off
        // the new one.
        if (currentDelegate_ == androidDelegate_.get()) currentDelegate_ = nullptr;
        androidDelegate_.reset();
    }
}

// Resolves in two steps, for example "login" to 11 and then GetFunc(11) to the method name. An
// unknown key and an id the bridge does not know both throw, with different texts.
std::string NativeModule::getFunc(const std::string& key) const {
    auto it = funcIdMap.find(key);
    if (it == funcIdMap.end()) throw NativeError("NativeFunc " + key + " not found in dict");
    std::string name = ins ? ins->GetFunc(it->second) : std::string();
    if (name.empty()) throw NativeError("NativeFunc " + key + " not found");
    return name;
}

// Even without a native side an unknown key throws, so a misspelt key shows up on such builds too.
// For known keys the empty result becomes "" in CallText and false in IsVideoAdsReady.
NativeResult NativeModule::Call(const std::string& key, NativeArgs args) {
    if (!ins) {
        // A build without a native side: every operation answers nothing.
        if (funcIdMap.find(key) == funcIdMap.end())
            throw NativeError("NativeFunc " + key + " not found in dict");
        Engine::Log::Debug("[Native] no native side for {}", key);
        return {};
    }
    return ins->Call(getFunc(key), args);
}

std::string NativeModule::CallText(const std::string& key, NativeArgs args) {
    NativeResult r = Call(key, std::move(args));
    if (auto* s = std::get_if<std::string>(&r)) return *s;
    return {};
}

void NativeModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    RegisterEvent(Defines::ConfigUpdateEvent,
                  NativeEventHandler::Of(this, &NativeModule::OnConfigUpdate));
    androidDelegate_ = std::make_unique<AndroidDelegate>(nativeDelegate.get());
    currentDelegate_ = androidDelegate_.get();
    Call("setCallback", {static_cast<NativeReceiver*>(androidDelegate_.get())});
    auto onInit = [this, cb = std::move(cb)](const JObjectPtr& reply) {
        JObjectPtr config = reply ? reply["Config"]->OptObject() : JObject::New();
        if (Client* client = Client::Ins(); client && client->Config)
            client->Config->UpdateNativeConfig(config);
        // The login record belongs to the login module (the host's Login slot).
        if (Client* client = Client::Ins(); client && client->Login)
            client->Login->LoginData = reply ? reply["LoginData"]->OptObject(nullptr) : nullptr;
        if (cb) cb();
    };
    if (!ins) {
        Engine::Log::Warning("[Native] no native side; starting with its defaults");
        onInit(JObject::New());
        return;
    }
    // Start-up waits here until the native side answers "init".
    Call("init", {WrapCallback(std::move(onInit))});
}

void NativeModule::OnConfigUpdate(const JObjectPtr& config) {
    if (Client* client = Client::Ins(); client && client->Config)
        client->Config->UpdateThirdConfig(config);
}

std::string NativeModule::GetPkgType() {
    return CallText("getPkgType");
}
std::string NativeModule::GetChannelName() {
    return CallText("getChannelName");
}

// Sources are tried in order: the value cached for the process, the stored setting, the native
// side, then the platform identifier. An id from the last two is stored, so later starts find the
// same one.
std::string NativeModule::GetDeviceID() {
    if (!_deviceID.empty()) return _deviceID;
    std::string stored;
    try {
        stored = PlayerPrefsAES::GetString(Defines::SettingUDID, "");
    } catch (const std::exception&) {
        stored.clear();
    }
    // Zero padding leaves NULs behind the stored text.
    stored.erase(std::find(stored.begin(), stored.end(), '\0'), stored.end());
    if (!stored.empty()) {
        _deviceID = stored;
        return _deviceID;
    }
    std::string id = CallText("getDeviceID");
    // Spaces go before the test, so an answer of blanks alone counts as empty and takes the
    // fallback.
    std::erase(id, ' ');
    if (id.empty() || id == kZeroId) id = PlatformDeviceIdentifier();
    // A failed write is only logged: the id still holds for this process through _deviceID, but
    // the next start has to obtain one again.
    try {
        PlayerPrefsAES::SetString(Defines::SettingUDID, id);
    } catch (const std::exception& e) {
        Engine::Log::Warning("[Native] device id not stored: {}", e.what());
    }
    _deviceID = id;
    return _deviceID;
}

std::string NativeModule::PlatformDeviceIdentifier() {
    // The machine id is not handed out as is: the game sees a digest of it.
    std::string machine;
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        if (in && std::getline(in, machine) && !machine.empty()) break;
        machine.clear();
    }
    if (machine.empty()) {
        // This value differs on every call, so it stays the same for a device only because
        // GetDeviceID stores and caches it.
        std::random_device rd;
        for (int i = 0; i < 4; ++i) machine += std::to_string(rd());
    }
    // The digest has 32 hex digits, cut below as 8+4+4+4+12. Changing the prefix would give a
    // different id to a device that has none stored.
    std::string hex = Engine::Codec::Md5Hex("TileTrio:" + machine);
    // Shaped like the ids the native side gives.
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

JObjectPtr NativeModule::GetDeviceInfo() {
    return JObject::OptParse(CallText("getDeviceInfo"));
}

// Strings stay texts even when they look like numbers: "12" is passed as text, the number 12 as
// the double 12.0. Null parameters give an empty map.
NativeMap NativeModule::ToNativeMap(const JObjectPtr& parameters) {
    NativeMap map;
    if (!parameters) return map;
    map.reserve(static_cast<size_t>(parameters->Count()));
    for (const auto& [key, node] : *parameters) {
        if (node && node->IsString()) {
            map.emplace_back(key, node->ToString());
            continue;
        }
        std::string text = node ? node->ToString() : std::string("null");
        double value = 0;
        // The number has to use up the whole text: 12.5 becomes a double, while true or a nested
        // object stays text.
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec == std::errc() && end == text.data() + text.size())
            map.emplace_back(key, value);
        else
            map.emplace_back(key, text);  // not a number: kept as its text
    }
    return map;
}

void NativeModule::ReportEvent(const std::string& actionId, const JObjectPtr& parameters) {
    Call("reportEvent", {actionId, ToNativeMap(parameters)});
}

void NativeModule::InitAds() {
    Call("initAds");
}

// Bridges may answer with a bool or a text. Only "true" and "True" count as ready; any other text
// or an empty result is false.
bool NativeModule::IsVideoAdsReady(const std::string& placement) {
    NativeResult r = Call("isVideoAdsReady", {placement});
    if (auto* b = std::get_if<bool>(&r)) return *b;
    if (auto* s = std::get_if<std::string>(&r)) return *s == "true" || *s == "True";
    return false;
}

void NativeModule::ShowVideoAds(const std::string& placement, NativeHandler start,
                                NativeHandler finish) {
    // Each handler gets its own id, so the two replies are independent: with cbID at 4 they become
    // 5 and 6. An omitted handler is sent as -1.
    int startId = WrapCallback(std::move(start));
    int finishId = WrapCallback(std::move(finish));
    Call("showVideoAds", {placement, startId, finishId});
}

void NativeModule::HideBannerAds() {
    Call("hideBannerAds");
}
void NativeModule::ShowBoxAds(const std::string& placement, const std::string& info) {
    Call("showBoxAds", {placement, info});
}
void NativeModule::HideBoxAds() {
    Call("hideBoxAds");
}
void NativeModule::ShowFloatAds(const std::string& placement, const std::string& info) {
    Call("showFloatAds", {placement, info});
}
void NativeModule::HideFloatAds() {
    Call("hideFloatAds");
}
void NativeModule::ShowNativeAds(const std::string& placement, const std::string& info) {
    Call("showNativeAds", {placement, info});
}
void NativeModule::HideNativeAds() {
    Call("hideNativeAds");
}

void NativeModule::Login(const JObjectPtr& ext, NativeHandler cb) {
    // A null object is sent as "{}", so the native side receives an object text in either case;
    // Order and UpdatePrice do the same.
    std::string text = ext ? ext->ToString() : std::string("{}");
    Call("login", {text, WrapCallback(std::move(cb))});
}
void NativeModule::Logout() {
    Call("logout");
}
void NativeModule::OpenUserCenter() {
    Call("openUserCenter");
}
void NativeModule::Order(const JObjectPtr& info, NativeHandler cb) {
    std::string text = info ? info->ToString() : std::string("{}");
    Call("order", {text, WrapCallback(std::move(cb))});
}
void NativeModule::UpdatePrice(const JObjectPtr& info) {
    Call("updatePrice", {info ? info->ToString() : std::string("{}")});
}
void NativeModule::LocalNotification(const std::string& title, const std::string& message,
                                     int64_t time, bool isRepeatDay) {
    // The argument types matter: time travels as int64_t and isRepeatDay as bool, and NativeArgAt
    // gives its default when asked for another type.
    Call("localNotification", {title, message, time, isRepeatDay});
}
void NativeModule::CleanNotification() {
    Call("cleanNotification");
}

// In TV mode the link goes to the code dialog, and without that dialog it is not opened at all.
// When the client or its config does not exist yet, the web view is used.
void NativeModule::OpenNativeView(const std::string& url) {
    Client* client = Client::Ins();
    if (client && client->Config && client->Config->TVMode) {
        // Links may carry the player's ids; they are never written to the log.
        if (QRCodeDialogShow)
            QRCodeDialogShow(url);
        else
            Engine::Log::Info("[Native] QRCodeDialog.Show (the code dialog is not available)");
        return;
    }
    Call("openWebView", {url});
}

void NativeModule::Review() {
    Call("review");
}
void NativeModule::MoreGame() {
    Call("moreGame");
}
void NativeModule::Quit() {
    Call("quit");
}
void NativeModule::Home() {
    Call("home");
}
void NativeModule::InitLeaderboard() {
    Call("initLeaderboard");
}
void NativeModule::ShowLeaderboard(const std::string& id) {
    Call("showLeaderboard", {id});
}
void NativeModule::ReportLeaderboard(const std::string& id, const std::string& score) {
    Call("reportLeaderboard", {id, score});
}
void NativeModule::Share(const std::string& text, const std::string& imagePath,
                         const std::string& url) {
    Call("share", {text, imagePath, url});
}
void NativeModule::Vibrator(int duration, int amplitude) {
    Call("vibrator", {duration, amplitude});
}
void NativeModule::ConnectSNS(const std::string& snsName, NativeHandler cb) {
    Call("connectSNS", {snsName, WrapCallback(std::move(cb))});
}
void NativeModule::CameraScan(NativeHandler cb) {
    Call("cameraScan", {WrapCallback(std::move(cb))});
}
void NativeModule::SavePhoto(NativeHandler cb, const std::string& fileName,
                             const std::string& imageBase64) {
    // Arguments are read by position. The callback id comes first here, whereas the cloud archive
    // calls pass it after the file name.
    Call("savePhoto", {WrapCallback(std::move(cb)), fileName, imageBase64});
}
void NativeModule::CheckCloudArchive(const std::string& fileName, NativeHandler cb) {
    Call("checkCloudArchive", {fileName, WrapCallback(std::move(cb))});
}
void NativeModule::UploadCloudArchive(const std::string& fileName, NativeHandler cb) {
    Call("uploadCloudArchive", {fileName, WrapCallback(std::move(cb))});
}
void NativeModule::DownloadCloudArchive(const std::string& fileName, NativeHandler cb) {
    Call("downloadCloudArchive", {fileName, WrapCallback(std::move(cb))});
}

// The handler runs before this returns, without a callback id or the wait for the next frame, and
// always gets Status true.
void NativeModule::RequestTracking(const NativeHandler& cb) {
    if (cb) cb(JObject::New({{"Status", true}}));
}

// Until the platform sets BackKeyReleased this does nothing; afterwards it is asked on each
// Update, and a true answer leads to Quit if the client has its native module.
void NativeBackPress::Update() {
    if (!BackKeyReleased || !BackKeyReleased()) return;
    if (Client* client = Client::Ins(); client && client->Native) client->Native->Quit();
}

}  // namespace GameClient
