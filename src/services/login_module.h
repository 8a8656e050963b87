#pragma once
// The account login, module 5 of the host. At start-up it decides whether the studio's account
// service is used (the configuration's UseBrio, turned on by itself when an account is stored on
// the device) and, if so, logs in with the stored account before the later modules start. The
// login's wait never exceeds the request queue's 20 seconds. It also keeps the player's progress
// on the account (AccountSave).
#include <functional>
#include <memory>
#include <string>

#include "core/base_module.h"
#include "engine/object.h"
#include "services/account_save.h"
#include "services/brpass_login.h"
#include "services/native_module.h"

namespace GameClient {

class LoginModule : public BaseModule {
public:
    // Opens the account screen ("UI/BRPass") on a view; set by the screens.
    static inline std::function<void(const std::string& appId, LoginCallback onLogin,
                                     BRPassUIType type)>
        showBRPass;

    LoginModule();
    ~LoginModule() override;

    void Init(JsonLiteDB& db, const JObjectPtr& json, std::function<void()> cb) override;
    void Ready() override {}
    void Destroy() override;
    std::string ToJsonKey() override { return {}; }
    JObjectPtr ToJsonValue() override { return nullptr; }
    void OnApplicationPause(bool paused) override;

    // Through the account screen when UseBrio is on, else the native side's "login".
    void Login(bool isAuto, LoginCallback cb);
    void Logout();
    void OpenUserCenter();
    // The native side's "User.Logout".
    void DoLogout(const JObjectPtr& data);
    // A level was won: the account's copy follows within the minute.
    void AfterWin() { progress.AfterWin(); }

    [[nodiscard]] bool UseBrio() const;

    // The current login record: the native start-up reply's, then the automatic login's.
    JObjectPtr LoginData;
    AccountSave progress;

    // Drives the progress uploads from the frame loop.
    class Pump final : public Engine::Component {
    public:
        AccountSave* target = nullptr;
        void Update() override;
    };

private:
    NativeEventHandler logoutHandler_;
    Engine::Ref<Pump> pump_;
};

}  // namespace GameClient
