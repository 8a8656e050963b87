/*
 * Carries out the game's native calls on a desktop or in a web page: adverts, a test store, a
 * rating prompt, accounts, reminders and links. Call picks the handler by method name; some
 * results are returned directly, others go to the receiver through Reply with the caller's
 * callback id, and news nobody asked for goes through SendEvent. Views are overlay objects under
 * one root made on demand, which also carries the once-a-second reminder check. HTTP callbacks and
 * the store outlive a call, so they test the shared alive flag before they touch the
 * DesktopNative. The device id, event log and reminders are kept in files, the account in the
 * encrypted preferences.
 */
#include "platform/desktop_native.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#ifdef TT_HAVE_LIBNOTIFY
#include <libnotify/notify.h>

#include "engine/dynamic_library.h"
#endif

#include "core/cache_file.h"
#include "core/client.h"
#include "core/settings_store.h"
#include "engine/app.h"
#include "engine/button.h"
#include "engine/canvas.h"
#include "engine/codec.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/rect_transform.h"
#include "engine/renderer.h"
#include "engine/text.h"
#include "engine/time.h"
#include "engine/wall_clock.h"
#include "services/native_module.h"
#include "ui/localized_dict.h"
#include "ui/ui_kit.h"

extern char** environ;

namespace Platform {

using CorePlugin::Data::CacheFile;
using CorePlugin::Data::Json::JArray;
using CorePlugin::Data::Json::JArrayPtr;
using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JTokenPtr;
using GameClient::NativeArgAt;
using GameClient::NativeMap;

namespace {

#ifdef TT_HAVE_LIBNOTIFY
// libnotify (and the GLib object system it brings) is opened for the first reminder shown, not
// at start: a player who never sees one never maps it.
struct Libnotify {
    // The pointer types are taken from the library's own declarations, so a call through them is
    // checked against the real signatures.
    decltype(&notify_init) init = nullptr;
    decltype(&notify_uninit) uninit = nullptr;
    decltype(&notify_notification_new) notification_new = nullptr;
    decltype(&notify_notification_show) notification_show = nullptr;
    decltype(&g_error_free) error_free = nullptr;
    decltype(&g_object_unref) object_unref = nullptr;
};

// The static initialiser runs once, so a library that failed to load is not tried again and
// callers keep getting null. The library object and the table are static too, because the returned
// pointer must outlive the lambda.
const Libnotify* TheLibnotify() {
    static const Libnotify* lib = []() -> const Libnotify* {
        static Engine::DynamicLibrary so("libnotify.so.4", "[Desktop] reminders");
        static Libnotify l;
        so.Get(l.init, "notify_init");
        so.Get(l.uninit, "notify_uninit");
        so.Get(l.notification_new, "notify_notification_new");
        so.Get(l.notification_show, "notify_notification_show");
        so.Get(l.error_free, "g_error_free");
        so.Get(l.object_unref, "g_object_unref");
        return so.ok() ? &l : nullptr;
    }();
    return lib;
}
#endif

// Milliseconds on the game's clock, which reminder times are compared with; payments take their
// time from UnixNow instead.
int64_t NowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               Engine::WallClock::Now().time_since_epoch())
        .count();
}

// Declared ahead because the video countdown uses it before its definition among the views.
std::string CountdownText(float remaining);

// Two 64-bit random numbers written as 32 hex digits in groups of 8, 4, 4, 4 and 12. The first
// holds the version digit, the second the variant bits.
std::string RandomId() {
    std::random_device rd;
    std::mt19937_64 gen((static_cast<uint64_t>(rd()) << 32) ^ rd());
    uint64_t a = gen(), b = gen();
    // A version-4 style identifier.
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    // The top two bits become 10, so the fourth group starts with 8, 9, a or b.
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // Padding to 16 digits each keeps the cuts below in place: a number with leading zeros would
    // otherwise shift every later group.
    std::string hex = fmt::format("{:016x}{:016x}", a, b);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
           hex.substr(16, 4) + "-" + hex.substr(20, 12);
}

}  // namespace

// Values in the configuration file win over the options passed in; a missing key leaves the option
// as it is.
DesktopNative::DesktopNative(DesktopOptions options) : options_(std::move(options)) {
    JObjectPtr config = NativeConfig();
    options_.videoSeconds = config["VideoAdsSeconds"]->OptFloat(options_.videoSeconds);
    options_.videoReady = config["VideoAdsReady"]->OptBool(options_.videoReady);
}

// The alive flag drops first, so that a pending HTTP callback, or a store overlay answering from
// its OnDestroy, no longer calls into this object while it goes away.
DesktopNative::~DesktopNative() {
    *alive_ = false;
    if (auto* root = root_.Get()) Engine::GameObject::Destroy(root);
    Reap();
#ifdef TT_HAVE_LIBNOTIFY
    // notifyReady_ is set only after a successful init through the library, so the pointer cannot
    // be null here.
    if (notifyReady_) TheLibnotify()->uninit();
#endif
}

// A search by value through the name-to-id map; an unknown id gives an empty name.
std::string DesktopNative::GetFunc(int funcId) {
    for (const auto& [key, id] : GameClient::NativeModule::funcIdMap)
        if (id == funcId) return key;
    return {};
}

// The data directory is tried before the assets, so a file there replaces the shipped one as a
// whole; a file that does not parse is logged and the next place is tried. The file is read afresh
// at each call, so callers get an object of their own to change and later edits to the file are
// seen.
JObjectPtr DesktopNative::NativeConfig() const {
    for (const std::string& dir : {Engine::Paths::DataDir(), Engine::Paths::AssetsDir()}) {
        std::ifstream in(dir + "/" + kConfigFile, std::ios::binary);
        if (!in) continue;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        JObjectPtr obj = JObject::OptParse(text, nullptr);
        if (obj) return WithService(obj);
        Engine::Log::Warning("[Desktop] {} is not a JSON object", kConfigFile);
    }
    return WithService(JObject::New());
}

// With a service address given, its URLs replace those in the file, while BrioAppID is filled in
// only when the file has no string for it. Trailing slashes are cut first, so that appending a
// path does not double them. Without an address the configuration passes through unchanged.
JObjectPtr DesktopNative::WithService(JObjectPtr config) const {
    std::string url = options_.serviceUrl;
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (url.empty()) return config;
    // One service answers every protocol: game service, adverts, accounts and their pages.
    for (const char* key : {"OrbitURL", "BrioAdURL", "BRPassURL", "BRPassWebURL"})
        config->Set(key, url);
    config->Set("PayURL", url + "/pay/notify");
    if (!config["BrioAppID"]->IsString()) config->Set("BrioAppID", "tiletrio");
    return config;
}

// Handlers read a missing callback id as -1, so a negative id means that nobody waits. Replies
// before setCallback are dropped.
void DesktopNative::Reply(int id, const std::string& content) {
    if (receiver_ && id >= 0) receiver_->onCallback(id, content);
}

void DesktopNative::SendEvent(const std::string& evt, const std::string& content) {
    if (receiver_) receiver_->onEvent(evt, content);
}

// Dispatches by exact method name. An empty result means that there is nothing to return now;
// handlers that take a callback id answer through Reply, sometimes long after this call. Finished
// browser processes are collected first.
NativeResult DesktopNative::Call(const std::string& method, const NativeArgs& args) {
    Reap();
    if (method == "setCallback") {
        // Replies and events go to this pointer from now on, so it has to stay valid until another
        // setCallback; calling without an argument turns them off.
        receiver_ = NativeArgAt<NativeReceiver*>(args, 0, nullptr);
        return {};
    }
    if (method == "init") return Init(args);
    if (method == "getPkgType") return NativeConfig()["PkgType"]->OptString("desktop");
    if (method == "getChannelName") return NativeConfig()["Channel"]->OptString("desktop");
    if (method == "getDeviceID") return DeviceId();
    if (method == "getDeviceInfo") return DeviceInfo();
    if (method == "reportEvent") {
        ReportEvent(args);
        return {};
    }
    if (method == "initAds") return {};
    if (method == "isVideoAdsReady") return options_.videoReady;
    if (method == "showVideoAds") {
        ShowVideo(args);
        return {};
    }
    if (method == "showBoxAds" || method == "showFloatAds" || method == "showNativeAds") {
        // Drops the four letters of "show" and the three of "Ads": "showFloatAds" has 12
        // characters, so 5 are kept from position 4, giving "Float". The hide calls cut the same
        // way and so arrive at the same slot key.
        ShowSlot(method.substr(4, method.size() - 7), args);
        return {};
    }
    if (method == "hideBoxAds" || method == "hideFloatAds" || method == "hideNativeAds") {
        HideSlot(method.substr(4, method.size() - 7));
        return {};
    }
    if (method == "hideBannerAds") {
        HideSlot("Banner");
        return {};
    }
    if (method == "order") {
        Order(args);
        return {};
    }
    if (method == "updatePrice") {
        UpdatePrice(args);
        return {};
    }
    if (method == "localNotification") {
        LocalNotification(args);
        return {};
    }
    if (method == "cleanNotification") {
        CleanNotification();
        return {};
    }
    if (method == "openWebView") {
        OpenLink(NativeArgAt<std::string>(args, 0));
        return {};
    }
    if (method == "moreGame") {
        OpenConfigured("MoreGameURL", false);
        return {};
    }
    if (method == "review") {
        Review();
        return {};
    }
    if (method == "openUserCenter") {
        OpenUserCenter();
        return {};
    }
    if (method == "quit") {
        Quit();
        return {};
    }
    if (method == "login") {
        Login(args);
        return {};
    }
    if (method == "logout") {
        Logout();
        return {};
    }
    if (method == "connectSNS" || method == "checkCloudArchive" || method == "uploadCloudArchive" ||
        method == "downloadCloudArchive") {
        // Refused at once so that the caller's callback still runs. These methods carry the
        // callback id as their second argument, the camera and photo ones below as their first.
        Reply(NativeArgAt<int32_t>(args, 1, -1), R"({"Status":false})");
        return {};
    }
    if (method == "cameraScan" || method == "savePhoto") {
        Reply(NativeArgAt<int32_t>(args, 0, -1), R"({"Status":false})");
        return {};
    }
    Engine::Log::Debug("[Desktop] {} has nothing to do here", method);
    return {};
}

NativeResult DesktopNative::Init(const NativeArgs& args) {
    JObjectPtr config = NativeConfig();
    // The test store sells unless the configuration says there is none. A page has no store
    // to pay in: there it sells only when the configuration says so.
    if (!config["SupportIAP"]->IsBool()) config->Set("SupportIAP", !options_.page);
    // A page has no store of its own to rate the game in either: without a store page to open,
    // the rating prompt is not offered.
    if (options_.page && config["ReviewURL"]->OptString().empty())
        config->Set("SupportReview", false);
    auto reply = JObject::New({{"Config", config}, {"LoginData", JObject::New()}});
    OverlayRoot();  // starts the reminder pump
    // The receiver is called from inside Init, before the caller has its return value.
    Reply(NativeArgAt<int32_t>(args, 0, -1), reply->ToString());
    return {};
}

// The device id is the key to the device's paid orders (the service hands them to whoever
// names it), so only the player's own account may read the file.
std::string DesktopNative::DeviceId() {
    std::string id;
    if (CacheFile::Read(kDeviceIdFile, id)) {
        // A line end or a space in the file would otherwise become part of the id. A file with
        // nothing else in it counts as having no id.
        std::erase_if(id, [](char c) { return c == '\n' || c == '\r' || c == ' '; });
        if (!id.empty()) {
            if (!CacheFile::MakePrivate(kDeviceIdFile))
                Engine::Log::Warning("[Desktop] {} stays readable by others", kDeviceIdFile);
            return id;
        }
    }
    // If saving fails the new id is still returned, but it is not kept in memory, so the next call
    // would make another.
    id = RandomId();
    try {
        CacheFile::SavePrivate(kDeviceIdFile, id);
    } catch (const std::exception& e) {
        Engine::Log::Warning("[Desktop] device id not kept: {}", e.what());
    }
    return id;
}

std::string DesktopNative::DeviceInfo() {
    auto info = JObject::New();
    utsname u{};
    info->Add("OS", "Linux");
    info->Add("Version", uname(&u) == 0 ? std::string(u.release) : std::string());
    // Without a valid renderer the reference size is reported instead of the real screen.
    Engine::Vec2 screen{Engine::Renderer::kReferenceWidth, Engine::Renderer::kReferenceHeight};
    if (auto* r = Engine::Renderer::Ins(); r && r->valid()) screen = r->ScreenSize();
    info->Add("ScreenWidth", static_cast<int>(screen.x));
    info->Add("ScreenHeight", static_cast<int>(screen.y));
    info->Add("CPUCount", static_cast<int>(std::thread::hardware_concurrency()));
    // sysconf gives -1 for a value it cannot tell, and the memory is then reported as 0. Otherwise
    // 4194304 pages of 4096 bytes make 16384 MB.
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    info->Add("MemoryMB", pages > 0 && pageSize > 0
                              ? static_cast<int64_t>(pages) * pageSize / (1024 * 1024)
                              : int64_t{0});
    // LC_ALL outranks LANG, as it does in the C library; a variable set to nothing counts as not
    // set.
    const char* lang = std::getenv("LC_ALL");
    if (!lang || !*lang) lang = std::getenv("LANG");
    info->Add("Locale", lang && *lang ? std::string(lang) : std::string("C"));
    return info->ToString();
}

// Appends one JSON object per line to the analytics file, so earlier events are never rewritten.
// The time is in whole seconds.
void DesktopNative::ReportEvent(const NativeArgs& args) {
    auto params = JObject::New();
    for (const auto& [key, value] : NativeArgAt<NativeMap>(args, 1)) {
        // Strings are tried first; any other value has to hold a double, or std::get throws.
        if (const auto* s = std::get_if<std::string>(&value))
            params->Add(key, *s);
        else
            params->Add(key, std::get<double>(value));
    }
    auto line = JObject::New({{"event", NativeArgAt<std::string>(args, 0)},
                              {"params", params},
                              {"time", NowMillis() / 1000}});
    std::string path = CacheFile::RootDir() + kAnalyticsFile;
    std::ofstream out(path, std::ios::app | std::ios::binary);
    out << line->ToString() << '\n';
    // One check is enough: a stream that failed to open stays failed through the write.
    if (!out) Engine::Log::Warning("[Desktop] {} not written", kAnalyticsFile);
}

// ---- ads ------------------------------------------------------------------------------------

void DesktopNative::ShowVideo(const NativeArgs& args) {
    // Two callbacks: the first says that the video has started, the second carries its outcome. A
    // video that cannot start answers only the second, with a false status.
    int startId = NativeArgAt<int32_t>(args, 1, -1);
    int finishId = NativeArgAt<int32_t>(args, 2, -1);
    Engine::GameObject* root = OverlayRoot();
    if (!root || video_) {
        // Nothing to show it in, or one is running: the video does not play.
        Reply(finishId, R"({"Status":false})");
        return;
    }
    Engine::GameObject* go = root->AddChild("VideoAd");
    auto* overlay = go->AddComponent<VideoAdOverlay>();
    overlay->owner = this;
    overlay->finishId = finishId;
    // Set before BuildView, which already writes the first countdown text from it.
    overlay->remaining = options_.videoSeconds;
    go->AddComponent<OverlayBackKey>()->onBack = [overlay] { overlay->Close(); };
    overlay->BuildView();
    video_ = overlay;
    // Sent last, so a receiver that calls back at once finds the video already registered as
    // running.
    Reply(startId, "{}");
}

// Takes the frame's time off the countdown and rewrites its label. Once finished it does nothing,
// since the object may get another update before it is gone.
void VideoAdOverlay::Update() {
    if (done_) return;
    remaining -= Engine::Time::unscaledDeltaTime();
    if (auto* label = label_.Get())
        if (auto* text = label->GetComponent<Engine::Text>())
            text->SetText(CountdownText(remaining));
    // The one place that reports a watched video; the close button and the back key both end in
    // Close, which reports false.
    if (remaining <= 0) Finish(true);
}

void VideoAdOverlay::Close() {
    Finish(false);
}

// The countdown, the close button and the back key can all end the video, and done_ lets just the
// first through. It is set before the reply, because the receiver may act on the overlay while it
// handles the answer.
void VideoAdOverlay::Finish(bool watched) {
    if (done_) return;
    done_ = true;
    if (owner) owner->Reply(finishId, watched ? R"({"Status":true})" : R"({"Status":false})");
    Engine::GameObject::Destroy(gameObject());
}

// Reads "left|top|width|height", as in "0|0.9|1|0.1". It is true only when all four fields are
// good; after a false the array may be partly filled and should not be used.
bool DesktopNative::ParseCornerInfo(const std::string& info, float out[4]) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = info.find('|', start);
        // The first three fields must end in a separator and the fourth must not: "0|0|1" stops at
        // the third field, "0|0|1|1|" at the fourth.
        if ((end == std::string::npos) != (i == 3)) return false;
        if (end == std::string::npos) end = info.size();
        auto [p, ec] = std::from_chars(info.data() + start, info.data() + end, out[i]);
        // The number has to fill its field, so "0.5x" is refused. The range test is written as a
        // negation so that NaN, which fails both comparisons, is refused as well.
        if (ec != std::errc() || p != info.data() + end || !(out[i] >= -1 && out[i] <= 2))
            return false;
        start = end + 1;
    }
    return true;
}

void DesktopNative::ShowSlot(const std::string& kind, const NativeArgs& args) {
    float rect[4];
    if (!ParseCornerInfo(NativeArgAt<std::string>(args, 1), rect)) {
        Engine::Log::Warning("[Desktop] {} slot: bad layout", kind);
        return;
    }
    // Comes after the layout check, so a bad layout leaves the advert on screen; a good one
    // replaces the slot of the same kind.
    HideSlot(kind);
    Engine::GameObject* root = OverlayRoot();
    if (!root) return;
    Engine::GameObject* go = root->AddChild(kind + "Ad");
    auto* slot = go->AddComponent<AdSlotOverlay>();
    slot->kind = kind;
    slot->left = rect[0];
    slot->top = rect[1];
    slot->width = rect[2];
    slot->height = rect[3];
    slot->BuildView();
    slots_[kind] = go;
}

void DesktopNative::HideSlot(const std::string& kind) {
    auto it = slots_.find(kind);
    if (it == slots_.end()) return;
    // The object may be gone already; the entry is erased either way.
    if (auto* go = it->second.Get()) Engine::GameObject::Destroy(go);
    slots_.erase(it);
}

// ---- back key -------------------------------------------------------------------------------

void OverlayBackKey::OnEnable() {
    // The back key reaches listeners before any component's update; the first overlay to take
    // it answers it, the rest of the frame sees none.
    listener_ = Engine::Input::AddBackKeyListener([this] {
        // An overlay waiting to be destroyed leaves the key alone, so the one below it can answer.
        if (!Engine::Input::BackKeyReleased() || gameObject()->IsDestroying()) return;
        // Taken before onBack runs, since onBack may open or close other overlays and they must
        // not see the same key press.
        Engine::Input::TakeBackKey();
        if (onBack) onBack();
    });
}

// The listener holds a pointer to this component, so it must not stay registered once the overlay
// is switched off.
void OverlayBackKey::OnDisable() {
    Engine::Input::RemoveBackKeyListener(listener_);
    listener_ = -1;
}

// ---- store ----------------------------------------------------------------------------------

void DesktopNative::Review() {
    if (options_.page && NativeConfig()["ReviewURL"]->OptString().empty()) {
        Engine::Log::Info("[Desktop] no ReviewURL set: no rating prompt in the page");
        return;
    }
    Engine::GameObject* root = OverlayRoot();
    if (!root) return;
    // A prompt still open is replaced, so that a repeated request does not stack two.
    if (Engine::GameObject* old = root->Find("Review")) Engine::GameObject::Destroy(old);
    Engine::GameObject* go = root->AddChild("Review");
    auto* review = go->AddComponent<ReviewOverlay>();
    review->owner = this;
    go->AddComponent<OverlayBackKey>()->onBack = [review] { review->Later(); };
    review->BuildView();
}

// Opens the rating page and closes the prompt. Later closes it without opening anything, and
// neither sends a reply.
void ReviewOverlay::Rate() {
    if (owner) owner->OpenReviewPage();
    Engine::GameObject::Destroy(gameObject());
}

void ReviewOverlay::Later() {
    Engine::GameObject::Destroy(gameObject());
}

void DesktopNative::Order(const NativeArgs& args) {
    Engine::GameObject* root = OverlayRoot();
    int id = NativeArgAt<int32_t>(args, 1, -1);
    if (!root) {
        Reply(id, "null");  // no store to show: nothing can be paid
        return;
    }
    // One store on screen: an older one still open is cancelled.
    if (Engine::GameObject* old = root->Find("TestStore")) {
        // Answered by hand before the destruction, so the older order's callback has run before
        // the new store is built; the answer from OnDestroy then does nothing.
        if (auto* open = old->GetComponent<StoreOverlay>()) open->Answer("null");
        Engine::GameObject::Destroy(old);
    }
    Engine::GameObject* go = root->AddChild("TestStore");
    auto* store = go->AddComponent<StoreOverlay>();
    store->owner = this;
    // The store may be destroyed together with the DesktopNative, and its OnDestroy needs to know
    // whether owner can still be called.
    store->alive = alive_;
    store->callbackId = id;
    store->order = JObject::OptParse(NativeArgAt<std::string>(args, 0));
    go->AddComponent<OverlayBackKey>()->onBack = [store] { store->Cancel(); };
    store->BuildView();
    ++orders_;
}

// Builds the JSON body that tells the service of a payment, and its signature. Without a secret or
// an order both strings are empty, which the caller takes as a sign not to send.
std::pair<std::string, std::string> DesktopNative::PayNotification(const JObjectPtr& order,
                                                                   const std::string& txnId,
                                                                   int64_t unixTime,
                                                                   const std::string& secret) {
    if (secret.empty() || !order) return {};
    // The unit price is rounded to cents before it is multiplied. 19.99 * 100 falls just below
    // 1999 in floating point, and truncating would lose a cent; rounded, two of them make 3998. A
    // count below 1 is taken as 1.
    int64_t cents = std::llround(order["usPrice"]->OptDouble(0) * 100.0) *
                    std::max<int64_t>(1, order["count"]->OptLong(1));
    std::string body = JObject::New({{"orderId", order["orderId"]->OptString()},
                                     {"txnId", txnId},
                                     {"amount", cents},
                                     {"currency", "USD"},
                                     {"time", unixTime}})
                           ->ToString();
    // The signature covers these exact bytes, so the body has to be sent as it is, not written out
    // again from JSON.
    return {body, Engine::Codec::HmacSha256Hex(secret, body)};
}

namespace {
// True Unix time: the payment provider's clock, not the game's.
int64_t UnixNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
}  // namespace

// Closes the store at once and answers later. An order with an orderId is first reported to the
// service, and the game hears of success only when that request succeeds; any other order, or one
// with no PayURL, is answered as paid straight away. Setting answered_ first keeps OnDestroy from
// reporting a cancelled purchase meanwhile.
void StoreOverlay::Pay() {
    if (answered_) return;
    answered_ = true;
    // Unique across runs too: the provider books a transaction once, and two runs of the game
    // can pay within the same second.
    std::string txn = "desktop-test-" + RandomId();
    auto reply =
        JObject::New(
            {{"Status", true}, {"OrderID", txn}, {"Order", order ? order : JObject::New()}})
            ->ToString();
    // What the rest needs is copied into locals before the overlay is destroyed, because the HTTP
    // answer can come after it has gone.
    DesktopNative* native = *alive ? owner : nullptr;
    int id = callbackId;
    JObjectPtr paid = order;
    Engine::GameObject::Destroy(gameObject());
    if (!native) return;
    JObjectPtr config = native->NativeConfig();
    std::string url = config["PayURL"]->OptString();
    std::string secret = config["PaySecret"]->OptString();
    // The configuration's secret goes first; the environment is asked only when that one is empty.
    if (const char* env = std::getenv("TILETRIO_PAY_SECRET"); secret.empty() && env) secret = env;
    bool serviceOrder = paid && !paid["orderId"]->OptString().empty();
    if (!serviceOrder || url.empty()) {
        native->Reply(id, reply);
        return;
    }
    auto [body, signature] = DesktopNative::PayNotification(paid, txn, UnixNow(), secret);
    // The order is known to exist at this point, so an empty body can only mean that there is no
    // secret. The purchase is answered as failed, since nothing has been booked.
    if (body.empty()) {
        Engine::Log::Warning("[Desktop] no PaySecret: the service is not told of the payment");
        native->Reply(id, "null");
        return;
    }
    // The callback keeps a plain pointer to the DesktopNative along with the shared flag, and must
    // test the flag before using the pointer: the game may have shut down while the request was
    // under way.
    Engine::Http::Ins().PostRaw(
        url, body, {{"Content-Type", "application/json"}, {"X-Pay-Signature", signature}},
        [native, alive = native->alive(), id, reply](const Engine::HttpResponse& r) {
            if (!*alive) return;
            if (!r.ok) {
                // The provider could not book the payment: the purchase failed.
                Engine::Log::Warning("[Desktop] payment notification failed: {}", r.error);
                native->Reply(id, "null");
                return;
            }
            // As a store does once its provider has booked a payment: the purchase's own answer,
            // and the event that tells the game a paid order waits at its service.
            native->Reply(id, reply);
            native->SendEvent("IAP.Result", "{}");
        });
}

void StoreOverlay::Cancel() {
    Answer("null");
    Engine::GameObject::Destroy(gameObject());
}

// Sends at most one answer per store. answered_ is set before the reply goes out, so a receiver
// that closes the store while handling it cannot cause a second.
void StoreOverlay::Answer(const std::string& content) {
    if (answered_) return;
    answered_ = true;
    if (owner && *alive) owner->Reply(callbackId, content);
}

void StoreOverlay::OnDestroy() {
    // Gone unanswered (replaced by a newer order, or the game shut down): nothing was paid.
    Answer("null");
}

void DesktopNative::UpdatePrice(const NativeArgs& args) {
    // A real store answers with its localised prices; this one has "StorePrices" in the native
    // configuration, when any are set, for the store ids asked about.
    JObjectPtr configured = NativeConfig()["StorePrices"]->OptObject();
    JObjectPtr asked = JObject::OptParse(NativeArgAt<std::string>(args, 0));
    auto prices = JObject::New();
    // Only the ids asked about are looked up, and a configured price that is not a string is
    // skipped. Asked for two ids with a price for one, the event holds that one; with none there
    // is no event.
    for (const auto& [storeId, type] : *asked)
        if (JTokenPtr text = configured[storeId]; text->IsString()) prices->Add(storeId, text);
    if (prices->Count() > 0) SendEvent("IAP.Update", prices->ToString());
}

// ---- account --------------------------------------------------------------------------------

namespace {

// A value that cannot be read or decrypted counts as empty, which Login treats as no stored
// account.
std::string StoredText(const char* key) {
    std::string value;
    try {
        value = CorePlugin::Security::PlayerPrefsAES::GetString(key, "");
    } catch (const std::exception&) {
        value.clear();
    }
    // Text ends at the first zero byte, so padding after it does not make an empty value look
    // filled.
    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
    return value;
}

// A failure is logged by key only, as the value may be a password.
void StoreText(const char* key, const std::string& value) {
    try {
        CorePlugin::Security::PlayerPrefsAES::SetString(key, value);
    } catch (const std::exception& e) {
        Engine::Log::Warning("[Desktop] {} not stored: {}", key, e.what());
    }
}

}  // namespace

// Signs in with the stored name and password, or as a visitor when there are none and the caller
// allows it with autoVisitor; otherwise it refuses. Each way out replies with a Status, except
// when the DesktopNative is gone by the time the service answers.
void DesktopNative::Login(const NativeArgs& args) {
    const int id = NativeArgAt<int32_t>(args, 1, -1);
    JObjectPtr ext = JObject::OptParse(NativeArgAt<std::string>(args, 0), JObject::New());
    JObjectPtr config = NativeConfig();
    std::string base = config["BRPassURL"]->OptString();
    while (!base.empty() && base.back() == '/') base.pop_back();
    const std::string appId = config["BrioAppID"]->OptString();
    // Captures the id by value because the HTTP callback takes a copy along and uses it after
    // Login has returned. It also uses this, so the callback checks the alive flag before calling
    // it.
    auto refuse = [this, id](const std::string& msg) {
        Reply(id, JObject::New({{"Status", false}, {"msg", msg}})->ToString());
    };
    // The password travels only over https (plain http only to this machine).
    if (base.empty() || !Engine::Http::IsSecureUrl(base + "/")) {
        refuse("no account service");
        return;
    }
    std::string name = StoredText(kAccountName), password = StoredText(kAccountPassword);
    // The fallback is worked out before OptString is called, so DeviceId runs, and may create its
    // file, even when the caller names a device.
    const std::string device = ext["deviceid"]->OptString(DeviceId());
    Engine::HttpRequest::Fields form;
    std::string path;
    // Both halves are needed; a name without a password falls through to the visitor login.
    if (!name.empty() && !password.empty()) {
        path = "/ucenter/user/login_with_username";
        form = {{"username", name}, {"pwd", password}};
    } else if (ext["autoVisitor"]->OptBool(false)) {
        path = "/ucenter/user/login_with_visitor";
    } else {
        refuse("no account on this device");
        return;
    }
    form.insert(form.end(), {{"appid", appId}, {"device", device}, {"version", "1000000"}});
    // The captured flag is checked before anything else, since both the reply and the token fields
    // belong to this object.
    Engine::Http::Ins().PostForm(
        base + path, form,
        [this, alive = alive(), id, appId, refuse](const Engine::HttpResponse& r) {
            if (!*alive) return;
            JObjectPtr reply = r.ok ? JObject::OptParse(r.body, nullptr) : nullptr;
            // Only code 0 is a success. An answer without a code reads as -1 and is refused, and
            // an answer that is not JSON is reported as a network error.
            if (!reply || reply["code"]->OptInt(-1) != 0) {
                refuse(reply ? reply["msg"]->OptString("login refused") : "network error");
                return;
            }
            JObjectPtr data = reply["data"]->OptObject(JObject::New());
            // A visitor account is stored as well, so the next login with both values present
            // signs in to the same account by name instead of asking for a visitor again.
            StoreText(kAccountName, data["username"]->OptString());
            StoreText(kAccountPassword, data["password"]->OptString());
            // Token and open id stay in memory for OpenUserCenter; after a restart they are empty
            // until the next login.
            token_ = data["token"]->OptString();
            openId_ = data["open_id"]->OptString();
            Reply(id, JObject::New({{"Status", true},
                                    {"type", "brio"},
                                    {"appid", appId},
                                    {"openid", openId_},
                                    {"token", token_},
                                    {"username", data["username"]->OptString()}})
                          ->ToString());
        },
        20.0f);
}

// Opens the signed-in account page when there is an address for it and a token, else the page set
// under UserCenterURL. The quiet flag there keeps a refused link from being logged a second time.
void DesktopNative::OpenUserCenter() {
    JObjectPtr config = NativeConfig();
    std::string base = config["BRPassWebURL"]->OptString();
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty() || token_.empty()) {
        OpenConfigured("UserCenterURL", true);
        return;
    }
    // The whole object travels as one URL-encoded query parameter named data.
    auto data = JObject::New({{"appid", config["BrioAppID"]->OptString()},
                              {"device", DeviceId()},
                              {"openid", openId_},
                              {"token", token_},
                              {"username", StoredText(kAccountName)},
                              {"redirect", false}});
    std::string url =
        base + "/user/my.html?" + Engine::Http::UrlEncode({{"data", data->ToString()}});
    // It carries the token: never in the log, only over https (or to this machine).
    if (Engine::Http::IsSecureUrl(url)) OpenLink(url);
}

// Forgets the account on this device and raises User.Logout at the end, when nothing of it is left
// in memory. The keys are deleted in separate try blocks, so a failure on the first does not leave
// the password behind.
void DesktopNative::Logout() {
    for (const char* key : {kAccountName, kAccountPassword}) {
        try {
            CorePlugin::Security::PlayerPrefsAES::DeleteKey(key);
        } catch (const std::exception&) {
        }
    }
    token_.clear();
    openId_.clear();
    SendEvent("User.Logout", "{}");
}

// ---- reminders ------------------------------------------------------------------------------

JArrayPtr DesktopNative::Reminders() const {
    std::string text;
    // No file, unreadable JSON and JSON that is not an array all give an empty list, so callers
    // never get null.
    if (!CacheFile::Read(kRemindersFile, text)) return JArray::New();
    JTokenPtr token = CorePlugin::Data::Json::JToken::OptParse(text, nullptr);
    return token && token->IsArray() ? token->AsArray() : JArray::New();
}

// Replaces the whole file, so a caller has to pass the reminders that stay as well as the changed
// ones.
void DesktopNative::WriteReminders(const JArrayPtr& list) {
    try {
        CacheFile::Save(kRemindersFile, list->ToString());
    } catch (const std::exception& e) {
        Engine::Log::Warning("[Desktop] reminders not written: {}", e.what());
    }
}

// Adds to the saved list without looking for an equal entry, so scheduling the same reminder twice
// shows it twice unless CleanNotification comes in between. The time is in milliseconds, as
// ShowDue compares it with NowMillis.
void DesktopNative::LocalNotification(const NativeArgs& args) {
    JArrayPtr list = Reminders();
    list->Add(JObject::New({{"title", NativeArgAt<std::string>(args, 0)},
                            {"message", NativeArgAt<std::string>(args, 1)},
                            {"time", NativeArgAt<int64_t>(args, 2)},
                            {"repeatDay", NativeArgAt<bool>(args, 3)}}));
    WriteReminders(list);
}

void DesktopNative::CleanNotification() {
    if (CacheFile::IsFileExist(kRemindersFile)) CacheFile::DeleteFile(kRemindersFile);
}

// Shows the reminders whose time has come and rebuilds the list from the rest. Since the list
// lives in a file, those that fell due while the game was closed are shown on the first check of
// the next run.
void DesktopNative::ShowDue(int64_t nowMillis) {
    JArrayPtr list = Reminders();
    if (list->Count() == 0) return;
    auto keep = JArray::New();
    bool changed = false;
    for (const auto& r : *list) {
        int64_t time = r["time"]->OptLong(0);
        if (time > nowMillis) {
            keep->Add(r);
            continue;
        }
        changed = true;
        Notify(r["title"]->OptString(), r["message"]->OptString());
        // A daily reminder missed several times is shown once: if it was due two and a half days
        // ago, three steps of 86400000 ms put it half a day ahead.
        if (r["repeatDay"]->OptBool(false)) {
            // Daily: the next time of day still ahead.
            while (time <= nowMillis) time += 86400000;
            // A copy gets the new time, so the list being walked is left as it is.
            auto next = r->OptObject()->Copy();
            next->Add("time", time);
            keep->Add(next);
        }
    }
    // This runs about once a second, so the file is written only when a reminder was due.
    if (changed) WriteReminders(keep);
}

// Shows a desktop notification where libnotify works, and otherwise writes the reminder to the
// log, so it leaves a trace either way.
void DesktopNative::Notify(const std::string& title, const std::string& message) {
#ifdef TT_HAVE_LIBNOTIFY
    const Libnotify* lib = TheLibnotify();
    // Initialised with the first reminder; after a failure the next reminder tries again.
    // notifyReady_ can be true only when lib is not null, which the calls below rely on.
    if (!notifyReady_ && lib) notifyReady_ = lib->init("Tile Trio");
    if (notifyReady_) {
        NotifyNotification* n = lib->notification_new(title.c_str(), message.c_str(), nullptr);
        // On failure the library allocates an error that the caller has to free; the notification
        // object is released whether it was shown or not.
        GError* error = nullptr;
        bool shown = lib->notification_show(n, &error);
        if (error) lib->error_free(error);
        lib->object_unref(n);
        if (shown) return;
    }
#endif
    Engine::Log::Info("[Desktop] reminder: {} - {}", title, message);
}

// Gathers frame time and acts about once a second, because ShowDue reads a file. Reaping here as
// well clears a finished browser process even when the game makes no native calls for a long time.
void ReminderPump::Update() {
    timer_ += Engine::Time::unscaledDeltaTime();
    if (timer_ < 1.0f || !owner) return;
    timer_ = 0;
    owner->Reap();
    owner->ShowDue(NowMillis());
}

// ---- links and quitting ---------------------------------------------------------------------

bool DesktopNative::OpenLink(const std::string& url) {
    if (!Engine::Http::IsWebUrl(url)) {
        Engine::Log::Warning("[Desktop] refused to open a link that is not http or https");
        return false;
    }
#ifdef __EMSCRIPTEN__
    // In the page a link opens in a new tab, without a handle back to the game.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"  // EM_ASM's $0
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener,noreferrer"); }, url.c_str());
#pragma clang diagnostic pop
    return true;
#else
    // The address is passed as an argument of its own and no shell is involved, so characters such
    // as & or ; in it have no special meaning.
    std::vector<char*> argv = {const_cast<char*>(options_.browser.c_str()),
                               const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, options_.browser.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        Engine::Log::Warning("[Desktop] could not start {}: {}", options_.browser, rc);
        return false;
    }
    // The game does not wait for the browser; the pid is kept for Reap, as an ended child stays a
    // zombie until someone waits for it.
    children_.push_back(pid);
    return true;
#endif
}

// With WNOHANG, waitpid returns 0 while the child still runs, its pid once it has ended and -1
// when there is no such child. Only the running ones stay in the list.
void DesktopNative::Reap() {
    std::erase_if(children_, [](pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

void DesktopNative::OpenConfigured(const char* key, bool quiet) {
    std::string url = NativeConfig()[key]->OptString();
    if (url.empty()) {
        Engine::Log::Info("[Desktop] no {} set", key);
        return;
    }
    // The user-centre address is never written to the log, not even when refused.
    if (!OpenLink(url) && !quiet) Engine::Log::Debug("[Desktop] {} refused", key);
}

// The pause notice goes out before the save, so that anything the game changes on being paused is
// saved too. Without an App there is nothing to quit.
void DesktopNative::Quit() {
    Engine::App* app = Engine::App::TryIns();
    if (!app) return;
    app->SendApplicationPause(true);
    if (GameClient::Client::IsInited()) GameClient::Client::Ins()->SaveData();
    app->Quit(0);
}

// Gives the object that holds the overlays, made on first use in the persistent scene and made
// again if it has been destroyed. The reminder pump sits on it, so no reminder is shown until
// something has called this; Init does. Null without an App, which callers must handle.
Engine::GameObject* DesktopNative::OverlayRoot() {
    Engine::App* app = Engine::App::TryIns();
    if (!app) return nullptr;
    if (!root_) {
        Engine::GameObject* root = app->Scenes().Persistent().CreateObject("DesktopNative");
        root_ = root;
        root->AddComponent<ReminderPump>()->owner = this;
    }
    return root_.Get();
}

// ---- views ----------------------------------------------------------------------------------

namespace {

namespace Kit = CoreUI::Kit;

// Each overlay is its own canvas above every screen of the game.
Engine::GameObject* OverlayCanvas(Engine::GameObject* go, int order) {
    // The canvas fills its parent and sorts by its own order, not by its place among the other
    // objects.
    Engine::RectTransform::Of(go)->Stretch();
    auto* canvas = go->AddComponent<Engine::Canvas>();
    canvas->SetOverrideSorting(true);
    canvas->SetSortingOrder(order);
    return go;
}

// Advert slots sort below the video, store and rating windows, so a slot never covers a window's
// buttons.
constexpr int kSlotOrder = 30000;
constexpr int kModalOrder = 32000;

// Rounds up, so 4.2 seconds left reads 5 and 0 appears only when the time is over. The last frame
// can pass below zero, which the max hides.
std::string CountdownText(float remaining) {
    return LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_VIDEO_COUNTDOWN",
                            static_cast<int>(std::ceil(std::max(0.0f, remaining))));
}

}  // namespace

void VideoAdOverlay::BuildView() {
    Engine::GameObject* go = OverlayCanvas(gameObject(), kModalOrder);
    // The dim backdrop takes every pointer, so the game below cannot be played meanwhile.
    Kit::FlatImage(Kit::WindowFill(go, "Backdrop"), Engine::Color::Hex(0x101018, 0.92f));
    Engine::GameObject* card = Kit::Panel(go, "Advert", {0, 80}, {860, 900});
    Kit::Label(card, "Title", LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_VIDEO_TITLE"), 96,
               Kit::Palette::Brown, {0, 250}, {760, 140});
    Kit::Label(card, "Note", LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_VIDEO_NOTE"), 40,
               Kit::Palette::Brown, {0, 100}, {760, 120});
    Engine::Text* countdown = Kit::Label(card, "Countdown", CountdownText(remaining), 56,
                                         Kit::Palette::Mint, {0, -60}, {760, 100});
    // Kept so that Update can find the label; until this is set, the countdown runs without
    // showing.
    label_ = countdown->gameObject();
    // In the card's corner, as adverts have it: not where the button that started the video
    // was, so a double tap on that button does not close the video at once.
    Engine::Button* close = Kit::MakeButton(card, "Close", Kit::ButtonStyle::Red,
                                            LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_CLOSE"), false,
                                            {250, 370}, {300, 110}, 40);
    close->onClick().AddListener([this] { Close(); });
}

void ReviewOverlay::BuildView() {
    Engine::GameObject* go = OverlayCanvas(gameObject(), kModalOrder);
    Kit::FlatImage(Kit::WindowFill(go, "Backdrop"), Kit::Palette::Dim);
    Engine::GameObject* card = Kit::Panel(go, "Card", {0, 0}, {820, 620});
    Kit::Label(card, "Title", LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_REVIEW_TITLE"), 60,
               Kit::Palette::Brown, {0, 190}, {760, 100});
    Kit::Label(card, "Stars", "\u2605\u2605\u2605\u2605\u2605", 80, Kit::Palette::Yellow, {0, 60},
               {760, 110});
    Kit::Label(card, "Note", LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_REVIEW_NOTE"), 40,
               Kit::Palette::Brown, {0, -50}, {760, 70});
    Kit::MakeButton(card, "Rate", Kit::ButtonStyle::Green,
                    LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_REVIEW_RATE"), false, {-180, -190},
                    {320, 130})
        ->onClick()
        .AddListener([this] { Rate(); });
    Kit::MakeButton(card, "Later", Kit::ButtonStyle::Grey,
                    LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_REVIEW_LATER"), false, {180, -190},
                    {320, 130})
        ->onClick()
        .AddListener([this] { Later(); });
}

void StoreOverlay::BuildView() {
    Engine::GameObject* go = OverlayCanvas(gameObject(), kModalOrder);
    Kit::FlatImage(Kit::WindowFill(go, "Backdrop"), Kit::Palette::Dim);
    Engine::GameObject* card = Kit::Panel(go, "Store", {0, 0}, {860, 760});
    Kit::Label(card, "Title", LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_STORE_TITLE"), 64,
               Kit::Palette::Brown, {0, 260}, {760, 100});
    // An order without a name shows its id.
    std::string name = order ? order["name"]->OptString(order["id"]->OptString()) : "";
    Kit::Label(card, "Product", name, 52, Kit::Palette::Brown, {0, 140}, {760, 80});
    Kit::Label(card, "Desc", order ? order["desc"]->OptString() : "", 36, Kit::Palette::Brown,
               {0, 75}, {760, 60});
    // The test store charges in dollars (the payment notification's currency).
    const int64_t cents =
        std::max<int64_t>(0, std::llround((order ? order["usPrice"]->OptDouble(0) : 0) * 100.0)) *
        (order ? std::max(1, order["count"]->OptInt(1)) : 1);
    // The cents are padded to two digits, so 5 cents read $0.05; at 0.99 each, two pieces make 198
    // cents, shown as $1.98. The rounding is that of PayNotification, so for a price that is not
    // negative the amount shown is the amount reported.
    Kit::Label(card, "Price", fmt::format("${}.{:02}", cents / 100, cents % 100), 60,
               Kit::Palette::Mint, {0, 10}, {760, 90});
    Kit::MakeButton(card, "Pay", Kit::ButtonStyle::Green,
                    LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_STORE_PAY"), false, {-190, -220},
                    {330, 130})
        ->onClick()
        .AddListener([this] { Pay(); });
    Kit::MakeButton(card, "Cancel", Kit::ButtonStyle::Grey,
                    LocalizedUtil::T("PLATFORM_DESKTOPNATIVE_STORE_CANCEL"), false, {190, -220},
                    {330, 130})
        ->onClick()
        .AddListener([this] { Cancel(); });
}

void AdSlotOverlay::BuildView() {
    Engine::GameObject* go = OverlayCanvas(gameObject(), kSlotOrder);
    Engine::GameObject* box = go->AddChild("Slot");
    auto* rt = Engine::RectTransform::Of(box);
    // The layout text measures the top from the top; anchors measure from the bottom.
    rt->SetAnchors({left, 1 - top - height}, {left + width, 1 - top});
    // With no extra size and no offset, the box is exactly the area between the anchors. Left 0,
    // top 0.9, width 1 and height 0.1 give anchors from (0, 0) to (1, 0.1), a strip along the
    // bottom edge.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    Engine::Image* image = Kit::FlatImage(box, Engine::Color::Hex(0x6FB7EA, 0.85f));
    // Neither the image nor the label takes the pointer, so the game under the slot can still be
    // played.
    image->SetRaycastTarget(false);
    Engine::Text* label =
        Kit::Label(box, "Label", "Ad: " + kind, 40, Kit::Palette::White, {0, 0}, {400, 80});
    Engine::RectTransform::Of(label->gameObject())->Stretch();
    label->SetRaycastTarget(false);
}

}  // namespace Platform
