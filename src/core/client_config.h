#pragma once
// Every tunable value of the game: built-in defaults, the packaged build settings ("ClientConfig",
// read once), then three documents merged at run time. Lookups by key go remote configuration
// -> game service -> Android side; fields are re-read after every merge.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace GameClient {

using CorePlugin::Data::Json::JArrayPtr;
using CorePlugin::Data::Json::JObjectPtr;
using CorePlugin::Data::Json::JTokenPtr;

// Fixed names used with the Android side.
struct Defines {
    static constexpr const char* SettingUDID = "UDID";
    static constexpr const char* LogoutEvent = "User.Logout";
    static constexpr const char* IAPUpdateEvent = "IAP.Update";
    static constexpr const char* IAPResultEvent = "IAP.Result";
    static constexpr const char* ConfigUpdateEvent = "Config.Update";
    static constexpr const char* ShareAssetsImage = "AssetImage";
    static constexpr const char* ShareMarketUrl = "MarketURL";
};

class ClientConfig {
public:
    // Build settings (asset).
    std::string Version;
    int VersionCode = 0;
    bool TVMode = false;
    std::string OrbitAppID;

    // Run-time settings (merged documents).
    bool SupportIAP = false;
    bool SupportCDKey = false;
    bool SupportMoreGame = false;
    bool SupportQRCode = false;
    bool SupportReview = true;
    int Rate_Star_UI = 0;
    int rate_open = 2;
    int is_level = 3;
    int is_time = 180;
    int fail_button_wait = 3;
    int back_rune_unlock = 3;
    int seek_rune_unlock = 5;
    int transform_rune_unlock = 8;
    int game_rev_gift = 45;
    int extra_chance_coin = 100;
    int Time_Pack_Open = 4;
    int64_t Time_Pack_left_time = 172800;
    int PiggyBankWatchAdsTimes = 3;
    int Background_number = 0;
    std::string TypeName = "test";
    bool UseBrio = false;
    std::string BrioAppID;
    JArrayPtr AdHideTime;  // null until a document gives one
    // Endpoints of the game-service client, refreshed on every update (hooks below).
    std::string CheckUpdateURL;
    std::string FeedbackURL;

    JObjectPtr NativeConfig;
    JObjectPtr ServerConfig;
    JObjectPtr ThirdConfig;

    // Links to services that come up later; each is optional.
    struct Hooks {
        // Analytics user properties ("Is_Time", "Is_Level"); set by the analytics module.
        std::function<void(const std::string& name, const std::string& value)> SetUserProperty;
        // The game-service client's endpoint properties.
        std::function<std::string()> CheckUpdateURL;
        std::function<std::string()> FeedbackURL;
    } hooks;

    ClientConfig();

    // Defaults, then the decrypted "ClientConfig" asset (an unreadable asset gives {}).
    [[nodiscard]] static std::unique_ptr<ClientConfig> Load();
    // The four build settings. The game-service client calls UpdateServerConfig itself when its
    // configuration arrives.
    void Set(const JObjectPtr& data);

    // ThirdConfig's value if valid, else ServerConfig's if valid, else NativeConfig's (possibly a
    // JNone).
    [[nodiscard]] JTokenPtr operator[](std::string_view name) const;

    // Null documents change nothing.
    void UpdateNativeConfig(const JObjectPtr& config);
    void UpdateServerConfig(const JObjectPtr& config);
    void UpdateThirdConfig(const JObjectPtr& config);

    // The asset's text -> JSON text (Base64, DES-CBC, PKCS#7 with the "DESKey" resource);
    // nothing when it does not decode.
    [[nodiscard]] static std::optional<std::string> DecryptAsset(std::string_view text);

private:
    void ReRead();
};

}  // namespace GameClient
