/*
 * Sends game events to the native module and starts OrbitCenter with the game's identity. Init
 * fills OrbitCenter's static settings and the configuration's hooks, then starts it with
 * orbitConfig_, whose methods read the client and native module on each call. Events from
 * elsewhere enter through the static Report, pass to the running module's Event and leave as a
 * converted copy of their parameters. A missing client or native module gives empty values or
 * drops the event.
 */
#include "services/analytcs_module.h"

#include "core/client.h"
#include "engine/log.h"
#include "services/native_module.h"

namespace GameClient {

using CorePlugin::OrbitCenter::OrbitCenter;

namespace {
NativeModule* Native() {
    Client* c = Client::Ins();
    return c ? c->Native : nullptr;
}
}  // namespace

std::string AnalytcsModule::OrbitConfig::AppID() {
    Client* c = Client::Ins();
    return c && c->Config ? c->Config->OrbitAppID : std::string();
}
std::string AnalytcsModule::OrbitConfig::UDID() {
    NativeModule* n = Native();
    return n ? n->GetDeviceID() : std::string();
}
std::string AnalytcsModule::OrbitConfig::PkgType() {
    NativeModule* n = Native();
    return n ? n->GetPkgType() : std::string();
}
// Joins the two codes with a dot: version 120 with patch 3 gives "120.3". A missing configuration
// or patch function counts as 0.
std::string AnalytcsModule::OrbitConfig::PkgVersion() {
    Client* c = Client::Ins();
    int version = c && c->Config ? c->Config->VersionCode : 0;
    int patch = PatchVersionCode ? PatchVersionCode() : 0;
    return std::to_string(version) + "." + std::to_string(patch);
}
// Falls back to an empty object, not null, so the result can be read without a check.
JObjectPtr AnalytcsModule::OrbitConfig::DeviceInfo() {
    NativeModule* n = Native();
    return n ? n->GetDeviceInfo() : JObject::New();
}

void AnalytcsModule::Init(JsonLiteDB&, const JObjectPtr&, std::function<void()> cb) {
    // The player's answer to the tracking request is ignored, and start-up goes on without waiting
    // for it.
    if (NativeModule* n = Native()) n->RequestTracking([](const JObjectPtr&) {});
    if (Client* c = Client::Ins(); c && c->Config) {
        ClientConfig& config = *c->Config;
        // The service address comes only from the app's own side, never from a download.
        OrbitCenter::ServerURL =
            config.NativeConfig ? config.NativeConfig["OrbitURL"]->OptString() : "";
        // Removes every trailing slash. The empty test must come first, since back() on an empty
        // string is undefined.
        while (!OrbitCenter::ServerURL.empty() && OrbitCenter::ServerURL.back() == '/')
            OrbitCenter::ServerURL.pop_back();
        OrbitCenter::LogEnabled = config["Log"]->OptBool(false);
        // Captures nothing and looks the client up again, because the remote configuration can
        // arrive after the client has gone.
        OrbitCenter::OnConfigInited = [](const JObjectPtr& remote) {
            if (Client* cl = Client::Ins(); cl && cl->Config)
                cl->Config->UpdateServerConfig(remote);
        };
        // The hooks ask OrbitCenter at the time of the call, so they follow later changes of its
        // addresses.
        config.hooks.CheckUpdateURL = [] { return OrbitCenter::CheckUpdateURL(); };
        config.hooks.FeedbackURL = [] { return OrbitCenter::FeedBackURL(); };
        config.hooks.SetUserProperty = [](const std::string& name, const std::string& value) {
            if (Client* cl = Client::Ins(); cl && cl->Analytcs)
                cl->Analytcs->Event("UserProperty", "", JObject::New({{name, value}}));
        };
    }
    // Must follow the settings above, so that anything Init starts already finds the address, log
    // switch and configuration callback.
    OrbitCenter::Init(&orbitConfig_);
    // The device id serves as the account until SetAccount is called with another one.
    SetAccount(orbitConfig_.UDID(), "none");
    if (cb) cb();
}

void AnalytcsModule::SetAccount(const std::string& id, const std::string& name) {
    OrbitCenter::SetAccount(id, name);
}

// Builds a new object and leaves the caller's untouched. Null parameters give an empty object, so
// the native side always gets one.
JObjectPtr AnalytcsModule::CopyParams(const JObjectPtr& param) {
    auto copy = JObject::New();
    if (!param) return copy;
    for (const auto& [key, node] : *param) {
        if (node && (node->IsString() || node->IsNumber()))
            copy->Add(key, node);
        else
            copy->Add(key, node ? node->ToString() : std::string("null"));
    }
    return copy;
}

// The label is not used. A failure to report is logged and swallowed, so analytics cannot
// interrupt the game.
void AnalytcsModule::Event(const std::string& id, const std::string&, const JObjectPtr& param) {
    NativeModule* n = Native();
    if (!n) return;
    try {
        n->ReportEvent(id, CopyParams(param));
    } catch (const std::exception& e) {
        Engine::Log::Error("[Analytcs] {}: {}", id, e.what());
    }
}

void AnalytcsModule::Report(const std::string& id, const JObjectPtr& param) {
    Client* c = Client::Ins();
    if (!c || !c->Analytcs) return;
    c->Analytcs->Event(id, "", param);
}

}  // namespace GameClient
