/*
 * Registers the screens of every folder and runs two batch jobs over them, each returning a
 * process exit code. The screen check registers the screens itself, then prints the checker's
 * report. The contact sheet reads the catalogue as it stands, so registration must come before it.
 * For each language it opens every sample in the running app, saves a screenshot, and scales the
 * saved shots into one picture.
 */
#include "app/screen_tools.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "level_ui/account_screens.h"
#include "level_ui/home_screens.h"
#include "level_ui/level_screen.h"
#include "level_ui/small_dialogs.h"
#include "ui/framework_screens.h"
#include "ui/gallery.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/screens.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace App {

void RegisterScreens() {
    UI::RegisterFrameworkScreens();
    UI::RegisterLevelScreens();
    UI::RegisterAccountScreens();
    UI::RegisterSmallDialogs();
    UI::RegisterHomeScreens();
    UI::RegisterGalleryScreens();
}

int RunScreenCheck() {
    RegisterScreens();
    CoreUI::ScreenCheckOptions options;
    CoreUI::ScreenCheckReport report = CoreUI::CheckScreens(options);
    for (auto& p : report.pending) std::printf("still to come: %s\n", p.c_str());
    for (auto& e : report.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
    std::printf("%d screen files checked in %zu languages, %zu errors\n", report.filesChecked,
                options.languages.size(), report.errors.size());
    return report.ok() ? 0 : 1;
}

namespace {

std::string FileName(const std::string& path) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    // "UI/BRPass_Login" gives "BRPass_Login"; "UI/" leaves nothing and becomes "screen".
    std::string out = path.substr(path.rfind('/') + 1);
    return out.empty() ? "screen" : out;
}

// Thumbnails of the language's shots side by side, 4 to a row, 360 px wide in the shots' shape.
bool WriteSheet(const std::vector<std::string>& shots, const std::string& out, Engine::Vec2 shape) {
    // Written as !(x > 0) so that NaN is refused as well as zero; shape.x is a divisor below.
    if (shots.empty() || !(shape.x > 0) || !(shape.y > 0)) return false;
    const int w = 360, h = int(std::lround(360 * shape.y / shape.x)), gap = 16,
              cols = std::min<int>(4, int(shots.size()));
    // Rounds up: 9 shots in 4 columns need (9 + 3) / 4 = 3 rows.
    const int rows = (int(shots.size()) + cols - 1) / cols;
    // One gap goes before each cell and one after the last: 4 columns are 4 * 376 + 16 = 1520
    // pixels wide.
    SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(
        0, cols * (w + gap) + gap, rows * (h + gap) + gap, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!sheet) return false;
    SDL_FillRect(sheet, nullptr, SDL_MapRGB(sheet->format, 0x4A, 0x3A, 0x2A));
    for (size_t i = 0; i < shots.size(); ++i) {
        SDL_Surface* shot = IMG_Load(shots[i].c_str());
        // A shot that can't be loaded leaves its cell in the background colour; the others keep
        // their places.
        if (!shot) continue;
        SDL_Rect dst{gap + int(i % cols) * (w + gap), gap + int(i / cols) * (h + gap), w, h};
        SDL_BlitScaled(shot, nullptr, sheet, &dst);
        SDL_FreeSurface(shot);
    }
    bool ok = IMG_SavePNG(sheet, out.c_str()) == 0;
    SDL_FreeSurface(sheet);
    return ok;
}

}  // namespace

int WriteContactSheet(const std::string& dir) {
    namespace fs = std::filesystem;
    using CorePlugin::Localization::Localization;
    Engine::App& app = Engine::App::Ins();
    auto* renderer = Engine::Renderer::Ins();
    if (!renderer) return 1;
    int failures = 0;
    for (LanguageEnum lang : {LanguageEnum::zh, LanguageEnum::zht, LanguageEnum::en}) {
        std::string name(CorePlugin::Localization::LanguageName(lang));
        Localization::SetLanguage(lang);
        LocalizedDict::Ins().UnLoad();
        LString::LoadTables();
        // Also creates DIR itself, where this language's sheet is saved later.
        fs::create_directories(fs::path(dir) / name);
        std::vector<std::string> shots;
        // Copied: a sample may register screens of its own.
        std::vector<CoreUI::CatalogueEntry> entries = CoreUI::ScreenCatalogue::Get().entries;
        for (auto& e : entries) {
            // Closing at the start of each round also clears away a sample that threw part-way,
            // since that path skips the rest of the loop.
            CoreUI::CloseAll();
            app.Step();
            // The same deal and offers on every run, so two sheets can be compared pixel by pixel.
            Engine::Random::Seed(20261224);
            try {
                e.openSample();
            } catch (const std::exception& ex) {
                Engine::Log::Error("[ContactSheet] {} ({}): {}", e.path, name, ex.what());
                ++failures;
                // One broken sample costs only its own picture; the count still turns the exit
                // code to 1.
                continue;
            }
            // Covers get twice as long as the other modes before the picture is taken.
            app.Advance(e.mode == CoreUI::ShowMode::Cover ? 3.0f : 1.5f);
            std::string file = (fs::path(dir) / name / (FileName(e.path) + ".png")).string();
            if (renderer->WriteScreenshot(file))
                shots.push_back(file);
            else
                ++failures;
        }
        CoreUI::CloseAll();
        std::string sheet = (fs::path(dir) / (name + ".png")).string();
        // A language without a single shot counts as a failure here too, because WriteSheet
        // refuses an empty list.
        if (!WriteSheet(shots, sheet, renderer->OutputSize())) ++failures;
        Engine::Log::Info("[ContactSheet] {}: {} screens, {}", name, shots.size(), sheet);
    }
    return failures ? 1 : 0;
}

}  // namespace App
