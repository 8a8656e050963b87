/*
 * Builds the settings in two stages. Load decrypts the packaged asset and fills the build fields
 * through Set; later each Update method merges its document and calls ReRead, which copies the
 * combined values into plain fields. The three documents are the shared state, and operator[]
 * alone ranks them, so which one arrives first does not decide a lookup.
 */
#include "core/client_config.h"

#include <fmt/format.h>

#include "core/settings_store.h"
#include "engine/codec.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace GameClient {

using CorePlugin::Data::Json::JObject;
using CorePlugin::Security::PlayerPrefsAES;
using Engine::Codec;
using Engine::Log;

// Empty documents rather than null, so lookups and Merge work before the first update arrives.
ClientConfig::ClientConfig()
    : NativeConfig(JObject::New()), ServerConfig(JObject::New()), ThirdConfig(JObject::New()) {}

std::optional<std::string> ClientConfig::DecryptAsset(std::string_view text) {
    auto keyText = Engine::Resources::LoadText("DESKey");
    if (!keyText) {
        Log::Error("The DESKey resource is missing");
        return std::nullopt;
    }
    auto keys = JObject::OptParse(*keyText, nullptr);
    std::string key = keys["key"]->OptString(), iv = keys["iv"]->OptString();
    // DES takes an 8-byte key and works on 8-byte blocks, so CBC needs exactly 8 bytes for the key
    // and for the IV. Other sizes stop here, before the cipher runs.
    if (key.size() != 8 || iv.size() != 8) {
        Log::Error("The DESKey resource is invalid");
        return std::nullopt;
    }
    auto cipher = Codec::Base64Decode(text);
    if (!cipher) return std::nullopt;
    // A codec error becomes an empty result, so Load has one failure path for bad Base64, a bad
    // key and bad cipher text.
    try {
        return Codec::DesCbcDecrypt(*cipher, key, iv);
    } catch (const Engine::CodecError& e) {
        Log::Error("ClientConfig: {}", e.what());
        return std::nullopt;
    }
}

std::unique_ptr<ClientConfig> ClientConfig::Load() {
    auto config = std::make_unique<ClientConfig>();
    std::string json;
    if (auto text = Engine::Resources::LoadText("ClientConfig")) {
        if (auto plain = DecryptAsset(*text))
            json = std::move(*plain);
        else
            Log::Error("The ClientConfig asset does not decrypt");
    } else {
        Log::Error("The ClientConfig asset is missing");
    }
    // Reached on failure too: json is then still empty, and the caller gets a usable object
    // instead of null.
    config->Set(JObject::OptParse(json));
    return config;
}

// ReRead leaves these fields alone, so a merged document with a "Version" key changes what
// operator[] returns but not Version itself.
void ClientConfig::Set(const JObjectPtr& data) {
    Version = data["Version"]->OptString();
    VersionCode = data["VersionCode"]->OptInt(0);
    TVMode = data["TVMode"]->OptBool(false);
    OrbitAppID = data["OrbitAppID"]->OptString();
    // The game-service client, once it exists, calls UpdateServerConfig when its configuration
    // arrives.
}

// With is_time 240 in ServerConfig and 300 in ThirdConfig the result is 300; without the
// ThirdConfig entry it is 240.
JTokenPtr ClientConfig::operator[](std::string_view name) const {
    JTokenPtr third = ThirdConfig[name];
    if (third->IsValid()) return third;
    JTokenPtr server = ServerConfig[name];
    if (server->IsValid()) return server;
    return NativeConfig[name];
}

void ClientConfig::UpdateNativeConfig(const JObjectPtr& config) {
    if (!config) return;
    NativeConfig->Merge(config);
    ReRead();
}

void ClientConfig::UpdateServerConfig(const JObjectPtr& config) {
    if (!config) return;
    ServerConfig->Merge(config);
    ReRead();
}

void ClientConfig::UpdateThirdConfig(const JObjectPtr& config) {
    if (!config) return;
    ThirdConfig->Merge(config);
    ReRead();
    // Must follow ReRead, so that the properties carry merged values: a document with is_time 240
    // sends "240", not the built-in "180".
    if (hooks.SetUserProperty) {
        hooks.SetUserProperty("Is_Time", fmt::format("{}", is_time));
        hooks.SetUserProperty("Is_Level", fmt::format("{}", is_level));
    }
}

void ClientConfig::ReRead() {
    const ClientConfig& c = *this;
    // Passing a field as its own fallback keeps its present value when no document has the key, so
    // SupportReview stays true until one says otherwise.
    SupportIAP = c["SupportIAP"]->OptBool(SupportIAP);
    SupportCDKey = c["SupportCDKey"]->OptBool(SupportCDKey);
    SupportMoreGame = c["SupportMoreGame"]->OptBool(SupportMoreGame);
    SupportQRCode = c["SupportQRCode"]->OptBool(SupportQRCode);
    SupportReview = c["SupportReview"]->OptBool(SupportReview);
    Rate_Star_UI = c["Rate_Star_UI"]->OptInt(Rate_Star_UI);
    rate_open = c["rate_open"]->OptInt(rate_open);
    is_level = c["is_level"]->OptInt(is_level);
    is_time = c["is_time"]->OptInt(is_time);
    fail_button_wait = c["fail_button_wait"]->OptInt(fail_button_wait);
    back_rune_unlock = c["back_rune_unlock"]->OptInt(back_rune_unlock);
    seek_rune_unlock = c["seek_rune_unlock"]->OptInt(seek_rune_unlock);
    transform_rune_unlock = c["transform_rune_unlock"]->OptInt(transform_rune_unlock);
    game_rev_gift = c["game_rev_gift"]->OptInt(game_rev_gift);
    extra_chance_coin = c["extra_chance_coin"]->OptInt(100);
    Time_Pack_Open = c["Time_Pack_Open"]->OptInt(Time_Pack_Open);
    Time_Pack_left_time = c["Time_Pack_left_time"]->OptLong(Time_Pack_left_time);
    PiggyBankWatchAdsTimes = c["PiggyBankWatchAdsTimes"]->OptInt(PiggyBankWatchAdsTimes);
    TypeName = c["TypeName"]->OptString(TypeName);
    UseBrio = c["UseBrio"]->OptBool(UseBrio);
    BrioAppID = c["BrioAppID"]->OptString(BrioAppID);
    AdHideTime = c["AdHideTime"]->OptArray(AdHideTime);
    // These come from the hooks, not the documents; while a hook is unset, the field keeps its
    // value.
    if (hooks.CheckUpdateURL) CheckUpdateURL = hooks.CheckUpdateURL();
    if (hooks.FeedbackURL) FeedbackURL = hooks.FeedbackURL();

    // The last value the documents gave survives runs whose documents lack it.
    JTokenPtr background = c["Background_number"];
    Background_number = background->OptInt(Background_number);
    // If one run's document gives 4, then 4 is stored, and a later run without the key goes from 0
    // back to 4. A storage exception is only logged: the field keeps the value set above and the
    // update still completes.
    try {
        if (background->IsValid())
            PlayerPrefsAES::SetInt("Background_number", Background_number);
        else
            Background_number = PlayerPrefsAES::GetInt("Background_number", Background_number);
    } catch (const std::exception& e) {
        Log::Warning("Background_number was not stored: {}", e.what());
    }
}

}  // namespace GameClient
