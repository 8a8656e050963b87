/*
 * Brings the game from a bare scene to its first screen, then handles update checks. Start settles
 * the language and texts first, because the loading indicator and the client's messages need them,
 * and then hands a callback to Client::Init that opens the screen and asks for an update check.
 * Later checks come from resuming the application. The listener methods share hasPatch and
 * passUpdateTime, which decide whether to restart and when to check again.
 */
#include "app/launcher.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/client_modules.h"
#include "core/client.h"
#include "core/settings_store.h"
#include "core/timers.h"
#include "engine/log.h"
#include "json/json.h"
#include "services/native_module.h"
#include "ui/framework_screens.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/ui_helpers.h"

namespace UI {

using CorePlugin::Localization::Localization;
using CorePlugin::Security::PlayerPrefsAES;
using CorePlugin::Update::UpdateManager;
using GameClient::Client;

namespace {

constexpr int64_t kUpdateCheckInterval = 10800;  // three hours

bool Supported(Launcher::LanguageEnum lang) {
    using L = Launcher::LanguageEnum;
    return lang == L::zh || lang == L::zht || lang == L::en;
}

}  // namespace

Launcher::Launcher(std::function<void()> openFirstScreen, LanguageEnum forcedLanguage)
    : openFirstScreen_(std::move(openFirstScreen)), forcedLanguage_(forcedLanguage) {}

// A name that does not parse counts as no choice and falls back to the system language, while a
// recognised but unsupported one goes straight to English. For example, "EN" followed by NULs is
// cut to "EN" and gives en, and an empty string with system zht gives zht.
Launcher::LanguageEnum Launcher::ChooseLanguage(std::string_view stored, LanguageEnum system) {
    // The settings store keeps the zero padding of its cipher; the name ends at the first NUL.
    std::string_view name = stored.substr(0, stored.find('\0'));
    LanguageEnum chosen =
        CorePlugin::Localization::ParseLanguageIgnoreCase(name).value_or(LanguageEnum::unkonwn);
    if (chosen == LanguageEnum::unkonwn) return Supported(system) ? system : LanguageEnum::en;
    return Supported(chosen) ? chosen : LanguageEnum::en;
}

void Launcher::Start() {
    // A forced language skips both the stored choice and the narrowing in ChooseLanguage, and it
    // is not written back.
    lang = forcedLanguage_ != LanguageEnum::unkonwn
               ? forcedLanguage_
               : ChooseLanguage(PlayerPrefsAES::GetString("lang", ""), Localization::SystemLang());
    Localization::Init(lang);
#ifdef __EMSCRIPTEN__
    // The page fetches this language's font first next time.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"  // EM_ASM's $0
    EM_ASM(
        {
            if (Module['onLanguage']) Module['onLanguage'](UTF8ToString($0));
        },
        std::string(CorePlugin::Localization::LanguageName(lang)).c_str());
#pragma clang diagnostic pop
#endif
    LString::LoadTables();
    // Writes the same "lang" key that Start reads, so the choice also holds at the next start.
    LocalizationBoard::StoreChoice = [](LanguageEnum chosen) {
        PlayerPrefsAES::SetString("lang",
                                  std::string(CorePlugin::Localization::LanguageName(chosen)));
    };

    // Must come before client->Init, which creates the modules from this list.
    App::InstallClientModules();
    Client* client = Client::Create();
    if (forceTVMode && client->Config) client->Config->TVMode = true;
    client->tellPlayer = [](const std::string& key) {
        CoreUI::CommonTip::Show(LocalizedUtil::T(key));
    };
    // An indicator supplied beforehand is kept; makeLoading only fills an empty reference.
    if (!goLoading && makeLoading) goLoading = makeLoading();
    if (auto* loading = goLoading.Get()) loading->SetActive(true);
    UpdateManager::Init(client->Config ? client->Config->VersionCode : 0, false);

    // The callback holds a Ref instead of a bare this, so it can tell when the launcher is gone by
    // the time Init finishes.
    Engine::Ref<Launcher> self = this;
    client->Init([self](std::exception_ptr) {
        // A start-up error does not stop the launcher: the first screen opens in any case.
        Launcher* launcher = self.Get();
        if (!launcher) return;
        if (auto* loading = launcher->goLoading.Get()) loading->SetActive(false);
        if (launcher->openFirstScreen_) launcher->openFirstScreen_();
        launcher->CheckUpdateIfNeed();
        if (auto* loading = launcher->goLoading.Get()) loading->SetActive(false);
    });
}

void Launcher::CheckUpdateIfNeed() {
    // passUpdateTime starts at 0, so the first check always gets through. After a pass, 10800
    // seconds later is still too early and 10801 is enough.
    if (GameClient::TimeUtil::Timestamp() - passUpdateTime <= kUpdateCheckInterval) return;
    Client* client = Client::Ins();
    if (!client) return;
    auto custom = CorePlugin::Data::Json::JObject::New();
    custom->Add("appId", client->Config ? client->Config->OrbitAppID : std::string());
    if (client->Native) {
        custom->Add("pkgType", client->Native->GetPkgType());
        custom->Add("udid", client->Native->GetDeviceID());
    }
    UpdateManager::CheckUpdate(client->Config ? client->Config->CheckUpdateURL : std::string(),
                               custom, this);
}

void Launcher::OnApplicationPause(bool paused) {
    // Resuming checks again only after an earlier check has passed; until then passUpdateTime is
    // 0.
    if (!paused && passUpdateTime != 0 && Client::IsInited()) CheckUpdateIfNeed();
}

void Launcher::OnDestroy() {
    LocalizedDict::Ins().UnLoad();
}

void Launcher::OnPassUpdate() {
    passUpdateTime = GameClient::TimeUtil::Timestamp();
    // A pass with no patch pending leaves hasPatch at 0, so only the time is recorded and no
    // restart follows.
    if (hasPatch == 1) hasPatch = 2;
    RestartIfUpdated();
}

void Launcher::RestartIfUpdated() {
    if (hasPatch != 2) return;
    // Cleared before restarting, so one patch leads to one restart.
    hasPatch = 0;
    if (Client* client = Client::Ins()) client->RestartGame();
}

void Launcher::OnFindMainUpdate(const std::string& /*info*/) {
    UpdateManager::GoToMainUpdate();
}

void Launcher::OnFindPatchUpdate(const std::string& info, int64_t size) {
    Engine::Log::Info("Find patch: {}, {}", info, size);
    // Set before the update begins, so that OnPassUpdate finds 1 and can move it to 2.
    hasPatch = 1;
    UpdateManager::GotoPatchUpdate();
}

void Launcher::OnError(const std::string& error) {
    Engine::Log::Error("热更新出错: {}", error);
}

}  // namespace UI
