#pragma once
// The client of the studio's account service: the stored account (user name, password and the
// agreement flag, kept only in the encrypted settings store), the login, visitor-login, register
// and identity-binding requests (form POSTs through the request queue, 20 seconds each), and the
// addresses of the service's web pages.
//
// Secrets: the password, the token and identity numbers never reach a log line, a tip or any
// file but the encrypted settings store (the token not even that: it lives for the run). The
// service's address must be https (plain http only to 127.0.0.1), or nothing is sent.
#include <functional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace GameClient {

using CorePlugin::Data::Json::JObjectPtr;

enum class BRPassUIType : int {
    UserAgreement = 0,
    Login = 1,
    Register = 2,
    FindPassword = 3,
    BindCard = 4,
    About = 5,
};

// A showing's outcome: the login record, or null.
using LoginCallback = std::function<void(const JObjectPtr& loginData)>;

class BRPassLogin {
public:
    static constexpr const char* BRPASS_NAME = "brio";
    static constexpr const char* BRPASS_APPID = "BRPass_AppID";
    static constexpr const char* BRPASS_VERSION = "1000000";
    static constexpr const char* BRPASS_USERNAME = "BRPass_Username";
    static constexpr const char* BRPASS_PASSWORD = "BRPass_Password";
    static constexpr const char* BRPASS_USERAGREE = "BRPass_UserAgree";
    static constexpr const char* LoginTip = "本游戏适合年满6周岁以上的用户使用，请合理控制游戏时间";
    static constexpr float kTimeout = 20.0f;

    static inline std::string AppID;
    static inline std::string OpenID;
    static inline std::string Token;
    static inline bool isBindCard = false;

    static void SetAppID(const std::string& appId) { AppID = appId; }

    // Logs in with the stored account; none at once when name or password is missing.
    static void AutoLogin(LoginCallback cb);
    static void QuickLogin(LoginCallback cb);
    static void Login(const std::string& username, const std::string& password, LoginCallback cb);
    static void Register(const std::string& username, const std::string& password,
                         LoginCallback cb);
    static void BindCard(const std::string& cardName, const std::string& cardID,
                         std::function<void(bool)> cb);

    // The service's web pages ("" when no web address is configured).
    [[nodiscard]] static std::string FindPassword();
    [[nodiscard]] static std::string UserAgreement();
    [[nodiscard]] static std::string Privacy();
    // The user-centre page: the account's ids in the query member "data", escaped.
    [[nodiscard]] static std::string UserCenterURL();
    static void OpenUserCenter();
    // Opens a page of the service: in the system browser, or as a QR code in TV builds. Only
    // https pages (http only from 127.0.0.1); false when refused.
    static bool OpenPage(const std::string& url);

    // The reply of a login request -> the login record, or null (with the tip shown).
    static JObjectPtr RequestCallback(const std::string& error, const std::string& response);

    // Whether account requests can be sent at all (an address is set, and it is https or this
    // machine's).
    [[nodiscard]] static bool Available();
    // The request interface's base address ("" = none configured).
    [[nodiscard]] static std::string ServerURL();
    [[nodiscard]] static std::string WebURL();

    // The stored settings.
    [[nodiscard]] static std::string Username();
    static void SetUsername(const std::string& value);
    [[nodiscard]] static std::string Password();
    static void SetPassword(const std::string& value);
    [[nodiscard]] static bool UserAgree();
    static void SetUserAgree(bool value);
    // Forgets the stored account and the run's login (logging out, switching accounts).
    static void Forget();
    // Whether a login succeeded in this run.
    [[nodiscard]] static bool LoggedIn() { return !Token.empty(); }

    // Patterns, matched against the whole input. Name and password are the ones the service
    // checks (the password's "=-_" is a range from '=' to '_'); the identity number takes the
    // 18-character form and the service's short form of 14 characters.
    [[nodiscard]] static bool IsNewUserName(std::string_view name);
    [[nodiscard]] static bool IsNewPassword(std::string_view password);
    [[nodiscard]] static bool IsCardName(std::string_view name);
    [[nodiscard]] static bool IsCardID(std::string_view id);

    // Heard after every successful login, register or visitor login (the account's progress).
    static inline std::function<void()> onLoggedIn;

    // Forgets the run's state (a new process).
    static void Reset();

private:
    enum class Op { Visitor, Login, Register };
    static void Send(Op op, const std::string& username, const std::string& password,
                     LoginCallback cb);
    static void Debug(const std::string& op);
    static std::string DeviceID();
};

}  // namespace GameClient
