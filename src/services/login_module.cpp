#include "services/login_module.h"

#include "core/client.h"
#include "core/client_config.h"
#include "engine/app.h"
#include "engine/log.h"

namespace GameClient {

namespace {

ClientConfig* Config() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config.get() : nullptr;
}

std::string BrioAppID() {
    ClientConfig* config = Config();
    return config ? config->BrioAppID : std::string();
}

}  // namespace

LoginModule::LoginModule() {
    logoutHandler_ = NativeEventHandler::Of(this, &LoginModule::DoLogout);
}

LoginModule::~LoginModule() {
    LoginModule::Destroy();
}

bool LoginModule::UseBrio() const {
    ClientConfig* config = Config();
    return config && config->UseBrio;
}

void LoginModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    Client* client = Client::Ins();
    if (client && client->Native)
        client->Native->RegisterEvent(Defines::LogoutEvent, logoutHandler_);
    if (auto* app = Engine::App::TryIns()) {
        auto* pump = app->Scenes().Persistent().CreateObject("LoginModule")->AddComponent<Pump>();
        pump->target = &progress;
        pump_ = pump;
    }
    BRPassLogin::onLoggedIn = [this] { progress.OnLogin(); };

    ClientConfig* config = Config();
    // An account stored on the device turns the account service on by itself.
    if (config && !config->UseBrio && !BRPassLogin::Username().empty()) config->UseBrio = true;
    if (!UseBrio()) {
        if (cb) cb();
        return;
    }
    BRPassLogin::SetAppID(BrioAppID());
    // Later modules wait for this answer; the request queue ends it within 20 seconds.
    BRPassLogin::AutoLogin([this, cb = std::move(cb)](const JObjectPtr& data) {
        LoginData = data;
        if (cb) cb();
        if (LoginData && !BRPassLogin::isBindCard && showBRPass)
            showBRPass(BrioAppID(), nullptr, BRPassUIType::BindCard);
    });
}

void LoginModule::Destroy() {
    if (Client* client = Client::Ins(); client && client->Native)
        client->Native->RemoveEvent(Defines::LogoutEvent, logoutHandler_);
    if (auto* pump = pump_.Get()) Engine::GameObject::Destroy(pump->gameObject());
    pump_ = nullptr;
    BRPassLogin::onLoggedIn = nullptr;
}

void LoginModule::OnApplicationPause(bool paused) {
    if (paused) progress.OnPause();
}

void LoginModule::Login(bool isAuto, LoginCallback cb) {
    if (UseBrio()) {
        if (showBRPass) showBRPass(BrioAppID(), std::move(cb), BRPassUIType::Login);
        return;
    }
    Client* client = Client::Ins();
    if (!client || !client->Native) {
        if (cb) cb(nullptr);
        return;
    }
    auto ext = JObject::New({{"autoVisitor", isAuto}, {"deviceid", client->Native->GetDeviceID()}});
    // The native reply is handed on as it is.
    client->Native->Login(ext, [cb = std::move(cb)](const JObjectPtr& reply) {
        if (cb) cb(reply);
    });
}

void LoginModule::Logout() {
    if (Client* client = Client::Ins(); client && client->Native) client->Native->Logout();
}

void LoginModule::OpenUserCenter() {
    if (UseBrio()) {
        BRPassLogin::SetAppID(BrioAppID());
        BRPassLogin::OpenUserCenter();
        return;
    }
    if (Client* client = Client::Ins(); client && client->Native) client->Native->OpenUserCenter();
}

void LoginModule::DoLogout(const JObjectPtr&) {}

void LoginModule::Pump::Update() {
    if (target) target->Update();
}

}  // namespace GameClient
