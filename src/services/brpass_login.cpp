#include "services/brpass_login.h"

#include <algorithm>
#include <regex>
#include <vector>

#include "core/client.h"
#include "core/client_config.h"
#include "core/settings_store.h"
#include "engine/http.h"
#include "engine/http_manager.h"
#include "engine/log.h"
#include "services/native_module.h"
#include "services/service_ui.h"
#include "ui/localized_dict.h"

namespace GameClient {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Data::Json::JTokenPtr;
using CorePlugin::Http::HttpManager;
using CorePlugin::Security::PlayerPrefsAES;

namespace {

constexpr const char* kTextTransport = "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK_1";
constexpr const char* kTextRefused = "GAMECLIENT_BRPASSLOGIN_REQUESTCALLBACK";

// A refusal of the account service, in the player's language: its code's own text when the
// tables have one (the service's "msg" is written in one language only), else the "msg", else
// `fallback`.
std::string RefusalText(const JObjectPtr& reply, const std::string& fallback) {
    const int code = reply["code"]->OptInt(-1);
    if (code > 0) {
        const std::string key = "GAMECLIENT_BRPASSLOGIN_REFUSED_" + std::to_string(code);
        std::string text = LocalizedUtil::T(key);
        if (text != key) return text;
    }
    JTokenPtr msg = reply["msg"];
    return msg->IsString() && !msg->AsString().empty() ? msg->AsString() : fallback;
}

std::string Setting(const char* key) {
    std::string value;
    try {
        value = PlayerPrefsAES::GetString(key, "");
    } catch (const std::exception&) {
        value.clear();
    }
    // The store's cipher padding leaves NULs behind the text.
    value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
    return value;
}

void StoreSetting(const char* key, const std::string& value) {
    try {
        PlayerPrefsAES::SetString(key, value);
    } catch (const std::exception& e) {
        // The reason names the store, never the value.
        Engine::Log::Error("[BRPass] {} not stored: {}", key, e.what());
    }
}

ClientConfig* Config() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config.get() : nullptr;
}

std::string ConfigText(const char* key) {
    ClientConfig* config = Config();
    std::string url = config ? (*config)[key]->OptString() : std::string();
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// UTF-8 to code points; false for text that is not UTF-8.
bool Decode(std::string_view s, std::vector<char32_t>& out) {
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) {
            auto cont = static_cast<unsigned char>(s[i + k]);
            if ((cont >> 6) != 2) return false;
            c = (c << 6) | (cont & 0x3F);
        }
        out.push_back(c);
        i += n;
    }
    return true;
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------

std::string BRPassLogin::Username() {
    return Setting(BRPASS_USERNAME);
}
void BRPassLogin::SetUsername(const std::string& value) {
    StoreSetting(BRPASS_USERNAME, value);
}
std::string BRPassLogin::Password() {
    return Setting(BRPASS_PASSWORD);
}
void BRPassLogin::SetPassword(const std::string& value) {
    StoreSetting(BRPASS_PASSWORD, value);
}
bool BRPassLogin::UserAgree() {
    std::string text = Setting(BRPASS_USERAGREE);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true";
}
void BRPassLogin::SetUserAgree(bool value) {
    StoreSetting(BRPASS_USERAGREE, value ? "True" : "False");
}

void BRPassLogin::Forget() {
    for (const char* key : {BRPASS_USERNAME, BRPASS_PASSWORD}) {
        try {
            PlayerPrefsAES::DeleteKey(key);
        } catch (const std::exception&) {
        }
    }
    OpenID.clear();
    Token.clear();
    isBindCard = false;
}

void BRPassLogin::Reset() {
    AppID.clear();
    OpenID.clear();
    Token.clear();
    isBindCard = false;
}

// ---- patterns -------------------------------------------------------------------------------

bool BRPassLogin::IsNewUserName(std::string_view name) {
    static const std::regex re("^[a-zA-Z0-9_]{6,16}$");
    return std::regex_match(name.begin(), name.end(), re);
}

bool BRPassLogin::IsNewPassword(std::string_view password) {
    static const std::regex re("^[A-Za-z0-9+=-_.,<>?]{6,16}$");
    return std::regex_match(password.begin(), password.end(), re);
}

bool BRPassLogin::IsCardName(std::string_view name) {
    // [\u4E00-\u9FA5\uf900-\ufa2d·s]{2,20}, counted in characters (the literal "s" is the
    // service's too).
    std::vector<char32_t> cps;
    if (!Decode(name, cps) || cps.size() < 2 || cps.size() > 20) return false;
    return std::all_of(cps.begin(), cps.end(), [](char32_t c) {
        return (c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xF900 && c <= 0xFA2D) || c == U'\u00B7' ||
               c == U's';
    });
}

bool BRPassLogin::IsCardID(std::string_view id) {
    static const std::regex re(
        "^[1-9]\\d{5}(18|19|([23]\\d))\\d{2}((0[1-9])|(10|11|12))(([0-2][1-9])|10|20|30|31)"
        "\\d{3}[0-9Xx]$|^[1-9]\\d{5}\\d{2}((0[1-9])|(10|11|12))(([0-2][1-9])|10|20|30|31)\\d{2}$");
    return std::regex_match(id.begin(), id.end(), re);
}

// ---- addresses ------------------------------------------------------------------------------

std::string BRPassLogin::ServerURL() {
    return ConfigText("BRPassURL");
}

std::string BRPassLogin::WebURL() {
    return ConfigText("BRPassWebURL");
}

bool BRPassLogin::Available() {
    std::string url = ServerURL();
    return !url.empty() && Engine::Http::IsSecureUrl(url + "/");
}

std::string BRPassLogin::FindPassword() {
    std::string base = WebURL();
    if (base.empty()) return {};
    // The reset page narrows the name to this game's accounts.
    return base + "/ucenter/user/reset_password.html?" +
           Engine::Http::UrlEncode({{"appid", AppID}});
}

std::string BRPassLogin::UserAgreement() {
    std::string base = WebURL();
    return base.empty() ? std::string() : base + "/ucenter/user/license.html";
}

std::string BRPassLogin::Privacy() {
    std::string base = WebURL();
    return base.empty() ? std::string() : base + "/ucenter/user/privacy.html";
}

std::string BRPassLogin::UserCenterURL() {
    std::string base = WebURL();
    if (base.empty()) return {};
    auto data = JObject::New({{"appid", AppID},
                              {"device", DeviceID()},
                              {"openid", OpenID},
                              {"token", Token},
                              {"username", Username()},
                              {"redirect", false}});
    // Escaped as one form value: "&", "#" or a space in a name stays inside "data".
    return base + "/user/my.html?" + Engine::Http::UrlEncode({{"data", data->ToString()}});
}

bool BRPassLogin::OpenPage(const std::string& url) {
    if (url.empty() || !Engine::Http::IsSecureUrl(url)) {
        // The address may carry the player's ids: it is never written out.
        Engine::Log::Warning("[BRPass] a page that is not https was not opened");
        return false;
    }
    Client* c = Client::Ins();
    if (!c || !c->Native) return false;
    c->Native->OpenNativeView(url);
    return true;
}

void BRPassLogin::OpenUserCenter() {
    ClientConfig* config = Config();
    std::string url = UserCenterURL();
    if (config && config->TVMode) {
        if (!url.empty() && Engine::Http::IsSecureUrl(url) && NativeModule::QRCodeDialogShow)
            NativeModule::QRCodeDialogShow(url);
        return;
    }
    OpenPage(url);
}

// ---- requests -------------------------------------------------------------------------------

std::string BRPassLogin::DeviceID() {
    Client* c = Client::Ins();
    return c && c->Native ? c->Native->GetDeviceID() : std::string();
}

void BRPassLogin::Debug(const std::string& op) {
    ClientConfig* config = Config();
    if (!config || !(*config)["Log"]->OptBool(false)) return;
    // Never a password, a token, an identity number or the user-centre address.
    Engine::Log::Debug("[BRPass] {} appid={} device={} version={}", op, AppID, DeviceID(),
                       BRPASS_VERSION);
}

void BRPassLogin::Send(Op op, const std::string& username, const std::string& password,
                       LoginCallback cb) {
    static constexpr const char* paths[] = {"/ucenter/user/login_with_visitor",
                                            "/ucenter/user/login_with_username",
                                            "/ucenter/user/register_with_username"};
    static constexpr const char* names[] = {"QuickLogin", "Login", "Register"};
    Engine::HttpRequest::Fields form;
    if (op != Op::Visitor) form = {{"username", username}, {"pwd", password}};
    form.insert(form.end(),
                {{"appid", AppID}, {"device", DeviceID()}, {"version", BRPASS_VERSION}});
    Debug(names[static_cast<int>(op)]);
    // Without a usable address nothing leaves the device; the answer is the transport failure.
    std::string url = Available() ? ServerURL() + paths[static_cast<int>(op)] : std::string();
    HttpManager::Get().PostForm(
        url, form,
        [cb = std::move(cb)](const std::string& error, const std::string& response) {
            JObjectPtr record = RequestCallback(error, response);
            if (record && onLoggedIn) onLoggedIn();
            if (cb) cb(record);
        },
        kTimeout);
}

void BRPassLogin::AutoLogin(LoginCallback cb) {
    std::string username = Username(), password = Password();
    if (username.empty() || password.empty()) {
        if (cb) cb(nullptr);
        return;
    }
    Login(username, password, std::move(cb));
}

void BRPassLogin::QuickLogin(LoginCallback cb) {
    ServiceUI::ShowWait(true);
    Send(Op::Visitor, {}, {}, std::move(cb));
}

void BRPassLogin::Login(const std::string& username, const std::string& password,
                        LoginCallback cb) {
    Send(Op::Login, username, password, std::move(cb));
}

void BRPassLogin::Register(const std::string& username, const std::string& password,
                           LoginCallback cb) {
    ServiceUI::ShowWait(true);
    Send(Op::Register, username, password, std::move(cb));
}

JObjectPtr BRPassLogin::RequestCallback(const std::string& error, const std::string& response) {
    if (!error.empty()) {
        ServiceUI::ShowTip(LocalizedUtil::T(kTextTransport));
        return nullptr;
    }
    JObjectPtr reply = JObject::OptParse(response, JObject::New());
    if (reply["code"]->OptInt(-1) != 0) {
        ServiceUI::ShowTip(RefusalText(reply, LocalizedUtil::T(kTextRefused)));
        return nullptr;
    }
    JObjectPtr data = reply["data"]->OptObject(JObject::New());
    SetUsername(data["username"]->OptString(Username()));
    SetPassword(data["password"]->OptString(Password()));
    OpenID = data["open_id"]->OptString("");
    Token = data["token"]->OptString("");
    isBindCard = data["id_card"]->OptBool(false);
    return JObject::New(
        {{"type", BRPASS_NAME}, {"appid", AppID}, {"openid", OpenID}, {"token", Token}});
}

void BRPassLogin::BindCard(const std::string& cardName, const std::string& cardID,
                           std::function<void(bool)> cb) {
    ServiceUI::ShowWait(true);
    Engine::HttpRequest::Fields form = {
        {"cardname", cardName}, {"cardid", cardID}, {"token", Token}};
    const bool available = Available();
    std::string url = available ? ServerURL() + "/ucenter/user/bind_card" : std::string();
    HttpManager::Get().PostForm(
        url, form,
        [cb = std::move(cb), available](const std::string& error, const std::string& response) {
            ServiceUI::ShowWait(false);
            isBindCard = false;
            if (!error.empty()) {
                // The transfer's own words ("TimeOut"...); with no service, that none is there.
                ServiceUI::ShowTip(available ? error : LocalizedUtil::T(kTextTransport));
            } else {
                JObjectPtr reply = JObject::OptParse(response, JObject::New());
                isBindCard = reply["code"]->OptInt(-1) == 0;
                if (!isBindCard) ServiceUI::ShowTip(RefusalText(reply, "实名认证失败"));
            }
            if (cb) cb(isBindCard);
        },
        kTimeout);
}

}  // namespace GameClient
