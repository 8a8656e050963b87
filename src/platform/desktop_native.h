#pragma once
// The native side of the desktop build: start-up configuration, device id and information,
// a placeholder advert with a countdown, ad slots, a test store, reminders (libnotify when
// present), an analytics file and links opened in the system browser.
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/object.h"
#include "json/json.h"
#include "services/native_bridge.h"

namespace Platform {

using GameClient::NativeArgs;
using GameClient::NativeReceiver;
using GameClient::NativeResult;

struct DesktopOptions {
    float videoSeconds = 5.0f;         // the placeholder advert's countdown
    bool videoReady = true;            // "isVideoAdsReady"
    std::string browser = "xdg-open";  // started with the link as its only argument
    // The studio's service (tiletrio-service) for the game, adverts, accounts and payments;
    // overrides the addresses of the native configuration when set.
    std::string serviceUrl;
    // Running in a web page: no store of its own, so the rating prompt is offered only when the
    // configuration names a store page ("ReviewURL") for Rate to open.
#ifdef __EMSCRIPTEN__
    bool page = true;
#else
    bool page = false;
#endif
};

class DesktopNative;

// The back key of a modal overlay: it answers it (`onBack`) and the game under the overlay
// never sees it, as a phone's own screens over the game (a store's payment sheet, a rating
// prompt, an advert) keep the back key to themselves.
class OverlayBackKey final : public Engine::Component {
public:
    std::function<void()> onBack;
    void OnEnable() override;
    void OnDisable() override;

private:
    int listener_ = -1;
};

// The rewarded-video placeholder: counts down in real time, then answers {"Status": true};
// closed early it answers {"Status": false}.
class VideoAdOverlay final : public Engine::Component {
public:
    DesktopNative* owner = nullptr;
    int finishId = -1;
    float remaining = 5.0f;
    void Update() override;
    void Close();
    // Drawn when the toolkit is there (the window build); the logic runs without it.
    void BuildView();

private:
    void Finish(bool watched);
    bool done_ = false;
    Engine::Ref<Engine::GameObject> label_;
};

// The test store: the product, its price, Pay and Cancel. Cancel (or the overlay going away
// unanswered) answers the order with none. For an order the service created, Pay first tells the
// service's payment endpoint ("PayURL") that it was paid, signed with the shared secret
// ("PaySecret" or TILETRIO_PAY_SECRET), as a real store's payment provider does; once the
// service has booked it the order is answered and "IAP.Result" raised. A packaged product is
// answered at once.
class StoreOverlay final : public Engine::Component {
public:
    DesktopNative* owner = nullptr;
    std::shared_ptr<bool> alive = std::make_shared<bool>(false);  // the owner's
    int callbackId = -1;
    CorePlugin::Data::Json::JObjectPtr order;
    void Pay();
    void Cancel();
    // Answers the order once (later calls do nothing).
    void Answer(const std::string& content);
    void OnDestroy() override;
    void BuildView();

private:
    bool answered_ = false;
};

// The store-rating prompt: Rate opens the configured review page, Later just closes.
class ReviewOverlay final : public Engine::Component {
public:
    DesktopNative* owner = nullptr;
    void Rate();
    void Later();
    void BuildView();
};

// Labelled placeholders of the box, float and native ad slots.
class AdSlotOverlay final : public Engine::Component {
public:
    std::string kind;
    float left = 0, top = 0, width = 0, height = 0;  // fractions of the screen
    void BuildView();
};

// Due reminders shown while the game runs; the file keeps them across runs.
class ReminderPump final : public Engine::Component {
public:
    DesktopNative* owner = nullptr;
    void Update() override;

private:
    float timer_ = 0;
};

class DesktopNative final : public GameClient::NativeBridge {
public:
    explicit DesktopNative(DesktopOptions options = {});
    ~DesktopNative() override;

    std::string GetFunc(int funcId) override;
    NativeResult Call(const std::string& method, const NativeArgs& args) override;

    // Only http and https links reach the browser, through posix_spawn with an argument list.
    bool OpenLink(const std::string& url);
    // Parses "left|top|width|height"; false when it is not four numbers.
    static bool ParseCornerInfo(const std::string& info, float out[4]);

    // Files in the data folder.
    static constexpr const char* kConfigFile = "native_config.json";
    static constexpr const char* kDeviceIdFile = "device_id";
    static constexpr const char* kAnalyticsFile = "analytics.jsonl";
    static constexpr const char* kRemindersFile = "reminders.json";

    void Reply(int id, const std::string& content);
    // The signed notification of a paid order: (body, signature); nothing without a secret.
    [[nodiscard]] static std::pair<std::string, std::string> PayNotification(
        const CorePlugin::Data::Json::JObjectPtr& order, const std::string& txnId, int64_t unixTime,
        const std::string& secret);
    [[nodiscard]] std::shared_ptr<bool> alive() const { return alive_; }
    void SendEvent(const std::string& evt, const std::string& content);
    [[nodiscard]] CorePlugin::Data::Json::JArrayPtr Reminders() const;
    void ShowDue(int64_t nowMillis);
    [[nodiscard]] const DesktopOptions& options() const { return options_; }
    // Whether a rewarded video is on offer from now on (the developer option, and tests).
    void SetVideoReady(bool ready) { options_.videoReady = ready; }
    // The native configuration document ("native_config.json" in the data, else assets folder).
    [[nodiscard]] CorePlugin::Data::Json::JObjectPtr NativeConfig() const;
    // The configuration with the service's addresses filled in when one is set.
    [[nodiscard]] CorePlugin::Data::Json::JObjectPtr WithService(
        CorePlugin::Data::Json::JObjectPtr config) const;
    // The configured "ReviewURL" in the browser (the rating prompt's Rate button).
    void OpenReviewPage() { OpenConfigured("ReviewURL", false); }
    // Reaps finished browser processes.
    void Reap();

    // The account of the native "login" (the studio's account service stands in for a phone's
    // own login): its name and password in the encrypted settings, the token for this run.
    static constexpr const char* kAccountName = "Desktop_Username";
    static constexpr const char* kAccountPassword = "Desktop_Password";
    [[nodiscard]] const std::string& accountToken() const { return token_; }

private:
    NativeResult Init(const NativeArgs& args);
    std::string DeviceId();
    std::string DeviceInfo();
    void ReportEvent(const NativeArgs& args);
    void ShowVideo(const NativeArgs& args);
    void ShowSlot(const std::string& kind, const NativeArgs& args);
    void HideSlot(const std::string& kind);
    void Order(const NativeArgs& args);
    void UpdatePrice(const NativeArgs& args);
    void Review();
    void LocalNotification(const NativeArgs& args);
    void CleanNotification();
    void OpenConfigured(const char* key, bool quiet);
    void Login(const NativeArgs& args);
    void OpenUserCenter();
    void Logout();
    void Quit();
    void WriteReminders(const CorePlugin::Data::Json::JArrayPtr& list);
    void Notify(const std::string& title, const std::string& message);
    Engine::GameObject* OverlayRoot();

    DesktopOptions options_;
    NativeReceiver* receiver_ = nullptr;
    std::vector<pid_t> children_;
    Engine::Ref<Engine::GameObject> root_;
    Engine::Ref<VideoAdOverlay> video_;
    std::map<std::string, Engine::Ref<Engine::GameObject>> slots_;
    int orders_ = 0;
    std::string token_, openId_;  // the native login's, for this run
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // read by late web replies
    [[maybe_unused]] bool notifyReady_ = false;  // libnotify set up (not in the page)
};

}  // namespace Platform
