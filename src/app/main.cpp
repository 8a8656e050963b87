// The game binary: options, engine systems, the desktop native side, and the "Menu" scene whose
// launcher starts the client and opens the first screen.
#include <SDL.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher.h"
#include "app/options.h"
#include "app/screen_tools.h"
#include "app/script_driver.h"
#include "core/cache_file.h"
#include "core/client.h"
#include "core/timers.h"
#include "engine/app.h"
#include "engine/audio.h"
#include "engine/http.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/time.h"
#include "engine/tween.h"
#include "level_ui/game_board.h"
#include "level_ui/home_screens.h"
#include "level_ui/level_screen.h"
#include "level_ui/main_board.h"
#include "platform/desktop_native.h"
#include "services/ads_module.h"
#include "services/count_fps.h"
#include "services/native_module.h"
#include "ui/audio_manager.h"
#include "ui/framework_screens.h"
#include "ui/gallery.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/screens.h"
#include "ui/ui_mod.h"

namespace {

using CorePlugin::Localization::LanguageEnum;

LanguageEnum ForcedLanguage(const App::Options& opt) {
    if (opt.lang.empty()) return LanguageEnum::unkonwn;
    return CorePlugin::Localization::ParseLanguage(opt.lang).value_or(LanguageEnum::unkonwn);
}

// Lines of at most `width` bytes, broken at spaces: a message box does not wrap its text.
std::string Wrapped(const std::string& text, size_t width) {
    std::string out, line;
    size_t at = 0;
    while (at <= text.size()) {
        size_t space = text.find(' ', at);
        if (space == std::string::npos) space = text.size();
        const std::string word = text.substr(at, space - at);
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = space + 1;
    }
    return out + line;
}

// Damaged game files: the reason on stderr always, in a message box too when there is a
// window (started from a desktop icon nobody reads stderr); the run ends with exit code 2, as
// it does without an assets folder.
void StopForDamagedData(const std::string& fault, const App::Options& opt) {
    std::fprintf(stderr, "tiletrio: the game's data is damaged: %s\n", fault.c_str());
    Engine::Log::Error("The game's data is damaged: {}", fault);
    if (!opt.headless) {
        const std::string text =
            LocalizedUtil::T(GameClient::Client::kTextDataDamaged) + "\n\n" + Wrapped(fault, 80);
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tile Trio", text.c_str(), nullptr);
    }
    Engine::App::Ins().Quit(2);
}

// Opens a catalogued screen (--open) once the first screen has been up for a moment.
class OpenScreenOption : public Engine::Component {
public:
    explicit OpenScreenOption(std::string path) : path_(std::move(path)) {}
    void Update() override {
        if (!UI::GameBoard::Ins() || ++frames_ < 10) return;
        Engine::GameObject::Destroy(gameObject());
        if (const auto* entry = CoreUI::ScreenCatalogue::Get().Find(path_))
            entry->openSample();
        else
            Engine::Log::Error("--open: no screen {} on the contact sheet", path_);
    }

private:
    std::string path_;
    int frames_ = 0;
};

// What the launcher opens once the client is ready.
void OpenFirstScreen(const App::Options& opt) {
    if (auto* host = GameClient::Client::Ins(); host && !host->DataFault().empty()) {
        StopForDamagedData(host->DataFault(), opt);
        return;
    }
    if (!opt.contactSheet.empty()) return;  // main() takes over once the client is up
    if (opt.quitAfterStart) {
        // The first start leaves a save file behind.
        if (auto* host = GameClient::Client::Ins()) host->SaveData();
        Engine::App::Ins().Quit(0);
        return;
    }
    // Home is the main menu; --level opens a level at once (a developer aid).
    if (opt.level > 0)
        UI::StartLevelScreen(opt.level);
    else
        UI::MainBoard::Show();
    if (!opt.open.empty())
        Engine::App::Ins()
            .Scenes()
            .Active()
            .CreateObject("OpenScreenOption")
            ->AddComponent<OpenScreenOption>(opt.open);
    if (opt.videoTest) {
        GameClient::AdsUtility::Ads_ShowVideo(
            [] { Engine::Log::Info("[VideoTest] the video finished: the reward is given"); },
            "VideoTest");
    }
}

// Shows the held frames once the first screen is up, so the window opens on it rather than on
// the start-up's blank frames; a start that takes longer shows its loading screen meanwhile.
// Then logs when the main menu first took input, counted from the start of the program.
class FirstScreenGate : public Engine::Component {
public:
    void Update() override {
        auto* renderer = Engine::Renderer::Ins();
        auto* menu = UI::ModMenu::Ins();
        const bool up = menu && menu->TopGroup();
        if (renderer && renderer->holding() &&
            (up || Engine::Time::realtimeSinceStartup() > kLoadingAfter))
            renderer->ShowFrames();
        // The menu takes input from the frame after the first one that showed it.
        if (renderer && !renderer->holding() && (shownAt_ >= 0 || UI::MainBoard::Ins())) {
            if (shownAt_ < 0) {
                shownAt_ = renderer->framesPresented();
            } else if (renderer->framesPresented() > shownAt_) {
                Engine::Log::Info("[Launcher] the main menu takes input {:.0f} ms after start",
                                  Engine::App::Ins().MsSinceStart());
                Engine::GameObject::Destroy(gameObject());
            }
        }
        if (!renderer || (!renderer->holding() && Engine::Time::realtimeSinceStartup() > 10))
            Engine::GameObject::Destroy(gameObject());
    }

private:
    static constexpr float kLoadingAfter = 0.25f;
    long shownAt_ = -1;
};

void BuildMenuScene(Engine::Scene& scene, const App::Options& opt) {
    scene.CreateObject("FirstScreenGate")->AddComponent<FirstScreenGate>();
    UI::ModMenu* menu = UI::CreateUiRoots(scene);
    scene.CreateObject("Utility")->AddComponent<GameClient::Utility>();
    scene.CreateObject("CountFPS")->AddComponent<GameClient::CountFPS>();
    AudioManager::Create(scene);
    auto* launcher = menu->gameObject()->AddComponent<UI::Launcher>(
        [&opt] { OpenFirstScreen(opt); }, ForcedLanguage(opt));
    launcher->forceTVMode = opt.tvMode;
    launcher->makeLoading = [] { return UI::SpawnLoading(); };
}

#ifndef __EMSCRIPTEN__  // the browser owns the frame loop there
// Runs frames until quit; with a screenshot path, writes the frame opt.frames frames after the
// first screen showed.
// With a script (--drive), plays it and ends with its outcome.
int RunGame(Engine::App& app, const App::Options& opt, std::shared_ptr<App::ScriptRun> run) {
    if (run) {
        app.Scenes()
            .Persistent()
            .CreateObject("ScriptDriver")
            ->AddComponent<App::ScriptDriver>()
            ->run = run;
        const int code = app.Run();
        run->GameEnded();
        if (std::string report = run->Report(); !report.empty()) {
            std::fprintf(stderr, "tiletrio: %s\n", report.c_str());
            return 1;
        }
        return code;
    }
    if (opt.screenshot.empty()) return app.Run();
    auto* renderer = app.GetSystem<Engine::Renderer>();
    while (renderer && renderer->framesPresented() == 0 && !app.QuitRequested()) app.Run(1);
    if (app.QuitRequested() && app.ExitCode() != 0) return app.ExitCode();
    if (opt.frames > 1) app.Run(opt.frames - 1);
    bool ok = renderer && renderer->WriteScreenshot(opt.screenshot);
    if (ok) Engine::Log::Info("Screenshot written to {}", opt.screenshot);
    return ok ? app.ExitCode() : 1;
}
#endif

}  // namespace

namespace {
int RunMain(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> args(argv + 1, argv + argc);
    App::ParseResult parsed = App::ParseOptions(args);
    if (!parsed.error.empty() || parsed.options.help) {
        if (!parsed.error.empty()) std::fprintf(stderr, "tiletrio: %s\n", parsed.error.c_str());
        std::fputs(App::Usage("tiletrio").c_str(), parsed.error.empty() ? stdout : stderr);
        return parsed.error.empty() ? 0 : 2;
    }
    const App::Options& opt = parsed.options;

    Engine::Log::SetLevel(opt.logLevel);
    if (opt.seed >= 0) Engine::Random::Seed(uint64_t(opt.seed));
#ifdef __EMSCRIPTEN__
    // The page's package holds the assets; the save folder is kept in the browser's storage
    // (mounted and read back by the page before main runs).
    Engine::Paths::Configure("/assets", "/save");
#else
    // The contact sheet plays levels: never in the player's own data folder.
    const std::string dataDir =
        opt.dataDir.empty() && !opt.contactSheet.empty() ? opt.contactSheet + "/data" : opt.dataDir;
    Engine::Paths::Configure(opt.assetsDir, dataDir);
    // One game per data folder: a second copy would play on its own state and the last
    // writer would win. Checked before the log is opened, so the running copy's log stays.
    if (!opt.gallery) {
        std::string why;
        using Lock = CorePlugin::Data::CacheFile::Lock;
        Lock lock = CorePlugin::Data::CacheFile::LockDataFolder(why);
        if (lock == Lock::Busy) {
            std::string text = why + "; close it first.";
            std::fprintf(stderr, "tiletrio: %s\n", text.c_str());
            // Started from a desktop icon nobody reads stderr.
            if (!opt.headless)
                SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Tile Trio", text.c_str(),
                                         nullptr);
            return 3;
        }
        if (lock == Lock::Unavailable) std::fprintf(stderr, "tiletrio: %s\n", why.c_str());
    }
#endif
    // Without its screens and pictures the game can show nothing (damaged data tables are
    // handled further on: the game then plays without saving).
    if (std::error_code ec;
        !std::filesystem::is_directory(Engine::Paths::AssetsDir() + "/UI", ec)) {
        std::fprintf(stderr, "tiletrio: the game's assets are not in %s (give --assets DIR)\n",
                     Engine::Paths::AssetsDir().c_str());
        return 2;
    }
    // A script is read before anything starts: a line it does not know ends the run at once.
    std::shared_ptr<App::ScriptRun> drive;
    if (!opt.drive.empty()) {
        std::string error;
        std::optional<App::Script> script = App::Script::Load(opt.drive, error);
        if (!script) {
            std::fprintf(stderr, "tiletrio: %s\n", error.c_str());
            return 2;
        }
        drive = std::make_shared<App::ScriptRun>();
        drive->script = std::move(*script);
    }
    Engine::Log::OpenFile(Engine::Paths::DataDir());

    Engine::AppOptions appOptions;
    appOptions.started = started;
    appOptions.headless = opt.headless;
    appOptions.virtualTime = opt.headless;
    appOptions.maxFramesPerSecond = 75;  // above a 60 Hz display's vsync, which then sets the pace
    // A still screen rests: with nothing moving, a frame only looks for changes the screens make
    // by themselves (a clock, a countdown); input and routine timers wake the loop at once.
    if (!opt.headless) appOptions.idleFramesPerSecond = 10;
    Engine::App app(appOptions);
    app.AddSystem<Engine::Input>();
    app.AddSystem<Engine::TweenManager>();
    app.AddSystem<Engine::AudioSystem>(!opt.headless);  // a windowless run has nobody to hear it
    app.AddSystem<Engine::Http>();
    Engine::RendererOptions renderOptions;
    renderOptions.width = opt.width;
    renderOptions.height = opt.height;
    renderOptions.holdFrames = !opt.gallery && !opt.checkScreens && opt.contactSheet.empty();
    auto* renderer = app.AddSystem<Engine::Renderer>(renderOptions);
    if (!renderer->valid() || (!opt.headless && renderer->headless())) {
        // Without a window there is nothing to play on; say why instead of running unseen.
        Engine::Log::Error("Could not open the game window: {} (try --headless)",
                           Engine::Renderer::LastError());
        Engine::Log::CloseFile();
        return 1;
    }

    // The phone's native side, played by the desktop.
    Platform::DesktopOptions nativeOptions;
    nativeOptions.serviceUrl = opt.service;
    auto native = std::make_unique<Platform::DesktopNative>(nativeOptions);
    GameClient::NativeModule::Install(native.get());
    // However the run ends (an exception included), the host lets the native side go before
    // it is freed.
    struct NativeRelease {
        ~NativeRelease() { GameClient::NativeModule::Install(nullptr); }
    } nativeRelease;

    int code = 0;
    if (opt.checkScreens) {
        code = App::RunScreenCheck();
    } else if (opt.gallery) {
        // The gallery has no launcher: a language asked for on the command line is set here.
        if (LanguageEnum lang = ForcedLanguage(opt); lang != LanguageEnum::unkonwn)
            CorePlugin::Localization::Localization::Init(lang);
        code = UI::RunGallery(opt.screenshot);
    } else {
        App::RegisterScreens();
        app.Scenes().Register("Menu", [&opt](Engine::Scene& scene) { BuildMenuScene(scene, opt); });
        app.Scenes().LoadScene("Menu");
#ifdef __EMSCRIPTEN__
        app.RunInBrowser();
#else
        if (!opt.contactSheet.empty()) {
            for (int i = 0; i < 600 && !GameClient::Client::IsInited(); ++i) app.Step();
            code = app.QuitRequested()              ? app.ExitCode()
                   : GameClient::Client::IsInited() ? App::WriteContactSheet(opt.contactSheet)
                                                    : 1;
        } else {
            code = RunGame(app, opt, drive);
        }
#endif
    }
    app.SendApplicationQuit();
    GameClient::NativeModule::Install(nullptr);
    Engine::Log::CloseFile();
    return code;
}
}  // namespace

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    // The page's frame loop leaves main by unwinding past it while RunMain's objects live on in
    // its stack frame: no handler here may catch that and give the frame back.
    return RunMain(argc, argv);
#else
#if defined(__GLIBC__)
    // Pictures (atlas pages, the kept board picture, SDL's stretch buffers) are big blocks made
    // and freed as screens change. glibc raises its mmap threshold past a block once one is
    // freed, and later ones then come from the heap, where what is freed stays resident; at a
    // fixed threshold each is given back the moment it is freed (0.5 MiB of peak on a level).
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    // A fault nothing below could handle (damaged assets, say) ends the run with its reason
    // instead of an abort.
    try {
        return RunMain(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tiletrio: stopped: %s\n", e.what());
        Engine::Log::Error("Stopped: {}", e.what());
        Engine::Log::CloseFile();
        return 1;
    }
#endif
}
