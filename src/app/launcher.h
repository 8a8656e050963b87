#pragma once
// The launcher: the first of the game's own components to run, on the ModMenu root. It picks
// the display language, loads the text tables, creates and starts the client, and opens the
// first screen once the client is ready. It is also the update manager's listener (updating is
// switched off in this build, so no listener operation ever runs).
#include <cstdint>
#include <functional>

#include "core/update_manager.h"
#include "engine/object.h"
#include "ui/localization.h"

namespace UI {

class Launcher : public Engine::Component, public CorePlugin::Update::IUpdateListener {
public:
    using LanguageEnum = CorePlugin::Localization::LanguageEnum;

    // What to open once the client is ready (the main menu; a developer option may choose
    // another screen).
    explicit Launcher(std::function<void()> openFirstScreen,
                      LanguageEnum forcedLanguage = LanguageEnum::unkonwn);

    // Runs the game as a TV build whatever the packaged settings say (developer option).
    bool forceTVMode = false;
    // The loading indicator shown while the client starts (may be absent), and what makes it
    // once the texts are loaded (when it is not given ready-made).
    Engine::Ref<Engine::GameObject> goLoading;
    std::function<Engine::GameObject*()> makeLoading;
    LanguageEnum lang = LanguageEnum::unkonwn;
    // 0 no patch, 1 a patch is being fetched, 2 a patch is ready and the game must restart.
    int hasPatch = 0;
    // Unix time of the last check that found nothing to install; shared by all launchers.
    static inline int64_t passUpdateTime = 0;

    // The language the stored choice and the system ask for, narrowed to zh, zht and en.
    [[nodiscard]] static LanguageEnum ChooseLanguage(std::string_view stored, LanguageEnum system);

    void CheckUpdateIfNeed();

    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // IUpdateListener
    void OnPassUpdate() override;
    void OnFindMainUpdate(const std::string& info) override;
    void OnFindPatchUpdate(const std::string& info, int64_t size) override;
    void OnPatchDownloadProgress(const std::string&, float, int, int) override {}
    void OnPatchDownloadFail(const std::string&) override {}
    void OnPatchDownloadFinish() override {}
    void OnVerifyStart() override {}
    void OnVerifyFail() override {}
    void OnVerifySuccess() override {}
    void OnError(const std::string& error) override;

private:
    void RestartIfUpdated();

    std::function<void()> openFirstScreen_;
    LanguageEnum forcedLanguage_;
};

}  // namespace UI
