#pragma once
// The only way the game talks to the native side of the app: operations resolved by key to the
// native method name, callback ids for one-shot replies and named events.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/base_module.h"
#include "core/delegate.h"
#include "engine/object.h"
#include "services/native_bridge.h"

namespace GameClient {

class ClientConfig;

using NativeHandler = std::function<void(const JObjectPtr&)>;
using NativeEventHandler = Delegate<const JObjectPtr&>;

class NativeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class NativeDelegate {
public:
    std::map<std::string, std::vector<NativeEventHandler>> evtList;
    std::map<int, NativeHandler> cbList;
    int cbID = 0;

    // -1 without a handler.
    int WrapCallback(NativeHandler handler);
    // The entry goes at once; its handler runs on the next frame (RunDue).
    void OnCallback(int id, const std::string& content);
    // Handlers run at once, in registration order.
    void OnEvent(const std::string& evt, const std::string& content);
    void RegisterEvent(const std::string& evt, NativeEventHandler handler);
    void RemoveEvent(const std::string& evt, const NativeEventHandler& handler);

    // Runs the replies that arrived before the current frame.
    void RunDue(long frame);
    [[nodiscard]] size_t QueuedReplies() const { return queue_.size(); }

private:
    struct Reply {
        long frame;
        NativeHandler handler;
        std::string content;
    };
    std::vector<Reply> queue_;
};

class NativeModule : public BaseModule {
public:
    // The object the native side calls back.
    class AndroidDelegate final : public NativeReceiver {
    public:
        explicit AndroidDelegate(NativeDelegate* target) : target_(target) {}
        void onCallback(int id, const std::string& content) override;
        void onEvent(const std::string& evt, const std::string& content) override;

    private:
        NativeDelegate* target_;
    };

    // Drives the deferred replies from the frame loop.
    class CallbackPump final : public Engine::Component {
    public:
        NativeDelegate* target = nullptr;
        void Update() override;
    };

    static const std::map<std::string, int> funcIdMap;

    NativeModule();
    ~NativeModule() override;

    // The native side of this process (not owned); null until the platform installs one.
    static void Install(NativeBridge* bridge);
    [[nodiscard]] static NativeBridge* GetJavaIns() { return ins; }
    // Forgets the cached device id (a new process starts without one).
    static void ResetDeviceIdCache() { _deviceID.clear(); }

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override;
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }

    // The native method name behind a key; throws NativeError with the two texts.
    [[nodiscard]] std::string getFunc(const std::string& key) const;
    int WrapCallback(NativeHandler handler) {
        return nativeDelegate->WrapCallback(std::move(handler));
    }

    std::string GetPkgType();
    std::string GetChannelName();
    std::string GetDeviceID();
    JObjectPtr GetDeviceInfo();
    void ReportEvent(const std::string& actionId, const JObjectPtr& parameters);
    void InitAds();
    bool IsVideoAdsReady(const std::string& placement);
    void ShowVideoAds(const std::string& placement, NativeHandler start, NativeHandler finish);
    void HideBannerAds();
    void ShowBoxAds(const std::string& placement, const std::string& info);
    void HideBoxAds();
    void ShowFloatAds(const std::string& placement, const std::string& info);
    void HideFloatAds();
    void ShowNativeAds(const std::string& placement, const std::string& info);
    void HideNativeAds();
    void Login(const JObjectPtr& ext, NativeHandler cb);
    void Logout();
    void OpenUserCenter();
    void Order(const JObjectPtr& info, NativeHandler cb);
    void UpdatePrice(const JObjectPtr& info);
    void LocalNotification(const std::string& title, const std::string& message, int64_t time,
                           bool isRepeatDay);
    void CleanNotification();
    void OpenNativeView(const std::string& url);
    void Review();
    void MoreGame();
    void Quit();
    void Home();
    void InitLeaderboard();
    void ShowLeaderboard(const std::string& id);
    void ReportLeaderboard(const std::string& id, const std::string& score);
    void Share(const std::string& text, const std::string& imagePath, const std::string& url);
    void Vibrator(int duration, int amplitude);
    void ConnectSNS(const std::string& snsName, NativeHandler cb);
    void CameraScan(NativeHandler cb);
    void SavePhoto(NativeHandler cb, const std::string& fileName, const std::string& imageBase64);
    void CheckCloudArchive(const std::string& fileName, NativeHandler cb);
    void UploadCloudArchive(const std::string& fileName, NativeHandler cb);
    void DownloadCloudArchive(const std::string& fileName, NativeHandler cb);

    // Answered locally.
    void RequestTracking(const NativeHandler& cb);
    void RegisterEvent(const std::string& evt, NativeEventHandler handler) {
        nativeDelegate->RegisterEvent(evt, std::move(handler));
    }
    void RemoveEvent(const std::string& evt, const NativeEventHandler& handler) {
        nativeDelegate->RemoveEvent(evt, handler);
    }
    void OnEvent(const std::string& evt, const std::string& content) {
        nativeDelegate->OnEvent(evt, content);
    }

    // Where the QR-code dialog opens a link in TV builds; the dialog sets it when it exists.
    static inline std::function<void(const std::string& url)> QRCodeDialogShow;

    std::unique_ptr<NativeDelegate> nativeDelegate;

    // The platform's own identifier for the device (never the all-zero id).
    [[nodiscard]] static std::string PlatformDeviceIdentifier();
    // Converts a parameter map as the native side receives it.
    [[nodiscard]] static NativeMap ToNativeMap(const JObjectPtr& parameters);

private:
    NativeResult Call(const std::string& key, NativeArgs args = {});
    std::string CallText(const std::string& key, NativeArgs args = {});
    void OnConfigUpdate(const JObjectPtr& config);

    static inline NativeBridge* ins = nullptr;
    // The delegate the native side holds now (a restart hands over a new one before or after
    // the old host is gone).
    static inline AndroidDelegate* currentDelegate_ = nullptr;
    static inline std::string _deviceID;
    std::unique_ptr<AndroidDelegate> androidDelegate_;
    Engine::Ref<CallbackPump> pump_;
};

// On phones the back key leaves the game; elsewhere there is no back key to watch.
class NativeBackPress final : public Engine::Component {
public:
    // The platform reports a released back key here.
    static inline std::function<bool()> BackKeyReleased;
    void Update() override;
};

}  // namespace GameClient
