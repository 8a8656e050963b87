/*
 * Opens screens by path on the menu stack, catalogues them, counts what open dialogs hold, and
 * checks screen files against the paths written in the sources. OpenScreen makes sure that the
 * stack exists and the resource loads before it pushes anything, so a refused opening leaves the
 * stack as it was. The catalogue and the dialog counters are systems of the running App, added on
 * the first Get. CheckScreens is a separate pass: it switches the global language and text tables
 * while it runs, and puts them back before it scans the sources.
 */
#include "ui/screens.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace CoreUI {

ScreenCatalogue& ScreenCatalogue::Get() {
    auto& app = Engine::App::Ins();
    auto* sys = app.GetSystem<ScreenCatalogue>();
    return sys ? *sys : *app.AddSystem<ScreenCatalogue>();
}

void ScreenCatalogue::Add(CatalogueEntry entry) {
    // A path occurs once in the list: adding it again replaces the entry in place and keeps its
    // position.
    for (auto& e : entries)
        if (e.path == entry.path) {
            e = std::move(entry);
            return;
        }
    entries.push_back(std::move(entry));
}

// The result points into the vector, so a later Add that makes it grow invalidates the pointer.
const CatalogueEntry* ScreenCatalogue::Find(std::string_view path) const {
    for (auto& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

void CatalogueOpen(std::string path, ShowMode mode, std::function<void()> open) {
    // Backdrop and signature stay empty because there is no ScreenKey to take them from.
    ScreenCatalogue::Get().Add({std::move(path), mode, "", "", std::move(open)});
}

bool OpenScreen(const std::string& path, ShowMode mode, const char* backdrop,
                const UIShowArgs& args) {
    auto* menu = UI::ModMenu::Ins();
    if (!menu) {
        Engine::Log::Error("[Screens] {} cannot open: there is no screen stack", path);
        return false;
    }
    if (!UIModBase::LoadResource(path)) {
        Engine::Log::Error("[Screens] {} is not built: nothing opens", path);
        return false;
    }
    // The backdrop goes first so that it lies beneath the screen; with the default key the list is
    // {"UI/Menu/AlphaBlock", path}.
    std::vector<std::string> paths;
    if (backdrop && *backdrop) paths.emplace_back(backdrop);
    paths.push_back(path);
    if (mode == ShowMode::Cover)
        menu->Cover(paths, false, args);
    else
        menu->Overlay(paths, args);
    return true;
}

DialogHooks& DialogHooks::Get() {
    auto& app = Engine::App::Ins();
    auto* sys = app.GetSystem<DialogHooks>();
    return sys ? *sys : *app.AddSystem<DialogHooks>();
}

void DialogHooks::StopGameTime(bool stop) {
    if (stop) {
        // Stops nest. With scale 1 and two dialogs, the first saves 1 and sets 0, the second just
        // raises the count to 2; saving again there would store 0 and time would stay stopped.
        if (timeStops_++ == 0) {
            savedScale_ = Engine::Time::timeScale();
            Engine::Time::SetTimeScale(0);
        }
    } else if (timeStops_ > 0 && --timeStops_ == 0) {
        // Reached when the last stop is released; a release at count 0 does nothing, so the count
        // cannot go negative.
        Engine::Time::SetTimeScale(savedScale_);
    }
}

void DialogHooks::HoldLevelClock(bool hold) {
    if (hold) {
        // The count is kept even when no hook is set, so holds and releases stay paired.
        if (clockHolds_++ == 0 && holdLevelClock) holdLevelClock(true);
    } else if (clockHolds_ > 0 && --clockHolds_ == 0 && holdLevelClock) {
        holdLevelClock(false);
    }
}

void CloseIfTop(Engine::GameObject* instance) {
    auto* menu = UI::ModMenu::Ins();
    UIGroup* top = menu ? menu->TopGroup() : nullptr;
    if (!top || !instance) return;
    for (auto& item : top->items)
        if (item->Instance.Get() == instance) {
            // One Back closes the whole group, backdrop included, so the loop must not go on over
            // its items.
            menu->Back(true);
            return;
        }
}

void PopIn(Engine::GameObject* root) {
    if (Engine::GameObject* content = root ? root->Find("Content") : nullptr)
        UI_DialogAnimation_1(content);
}

namespace {

// Every "UI/..." resource path written in the sources (atlases aside), with where it is.
std::map<std::string, std::string> OpenedPaths(const std::string& sourceDir) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    // The quotes are part of the match, so the whole literal has to be a path: one with a dot or a
    // space in it is not picked up.
    static const std::regex kPath(R"re("(UI/[A-Za-z0-9_/]+)")re");
    // With the error code a missing folder ends the walk without throwing; the map is then empty,
    // which CheckScreens reports.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(sourceDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        auto ext = it->path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(it->path());
        std::stringstream text;
        text << in.rdbuf();
        // Code only: comments mention paths as examples.
        std::string s;
        bool inString = false, inLineComment = false, inBlockComment = false;
        const std::string raw = text.str();
        for (size_t i = 0; i < raw.size(); ++i) {
            char c = raw[i], next = i + 1 < raw.size() ? raw[i + 1] : '\0';
            if (inLineComment) {
                if (c == '\n') inLineComment = false, s += c;
            } else if (inBlockComment) {
                if (c == '*' && next == '/') inBlockComment = false, ++i;
            } else if (inString) {
                s += c;
                // An escaped character is copied together with its backslash, so \" does not end
                // the string.
                if (c == '\\')
                    s += next, ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '/' && next == '/') {
                inLineComment = true;
            } else if (c == '/' && next == '*') {
                inBlockComment = true;
            } else {
                if (c == '"') inString = true;
                s += c;
            }
        }
        for (std::sregex_iterator m(s.begin(), s.end(), kPath), end; m != end; ++m) {
            std::string path = (*m)[1];
            if (path.rfind("UI/Atlas/", 0) == 0) continue;
            // emplace keeps the first file found for a path; later mentions are dropped.
            out.emplace(path, fs::relative(it->path(), sourceDir).string());
        }
    }
    return out;
}

}  // namespace

ScreenCheckReport CheckScreens(const ScreenCheckOptions& options) {
    using CorePlugin::Localization::Localization;
    ScreenCheckReport report;
    LanguageEnum before = Localization::Language();
    auto entries = ScreenFiles::Registered();
    Engine::GameObject* scratch = Engine::App::Ins().Scenes().Active().CreateObject("ScreenCheck");
    // Screens built under an inactive parent do not wake up, so the check runs none of their
    // start-up code.
    scratch->SetActive(false);
    for (const std::string& name : options.languages) {
        auto lang = CorePlugin::Localization::ParseLanguage(name);
        if (!lang) {
            report.errors.push_back("unknown language " + name);
            continue;
        }
        Localization::SetLanguage(*lang);
        // The old texts must go before the new language's tables load, or a missing key could be
        // hidden by a leftover.
        LocalizedDict::Ins().UnLoad();
        LString::LoadTables();
        if (LocalizedDict::Ins().Dict().empty())
            report.errors.push_back(name + ": no text tables could be loaded");
        for (auto& e : entries) {
            // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path becomes
            // the name.
            Engine::GameObject* obj = scratch->AddChild(e.path.substr(e.path.rfind('/') + 1));
            try {
                // A failing screen throws; catching it here lets the others still be checked.
                // Successes count per language: 10 good screens in 3 languages give 30.
                e.verify(*obj);
                ++report.filesChecked;
            } catch (const std::exception& ex) {
                report.errors.push_back("[" + name + "] " + ex.what());
            }
            Engine::GameObject::Destroy(obj);
        }
    }
    Engine::GameObject::Destroy(scratch);
    Localization::SetLanguage(before);
    LocalizedDict::Ins().UnLoad();
    // With no language set beforehand there is nothing to reload, and the dictionary stays
    // unloaded.
    if (before != LanguageEnum::unkonwn) LString::LoadTables();

    if (!options.sourceDir.empty()) {
        auto& catalogue = ScreenCatalogue::Get();
        std::set<std::string> files;
        for (auto& e : entries) files.insert(e.path);
        auto opened = OpenedPaths(options.sourceDir);
        if (opened.empty())
            report.errors.push_back("no resource paths found under " + options.sourceDir);
        for (auto& [path, where] : opened) {
            bool provided =
                ScreenRegistry::Has(path) || files.count(path) || catalogue.Find(path) != nullptr;
            // Pending excuses a path that nothing provides yet; without it the path is an error.
            bool pending = options.pending.count(path) > 0;
            if (provided && pending)
                continue;  // reported below
            else if (!provided && pending)
                report.pending.push_back(path + " (" + where + ")");
            else if (!provided)
                report.errors.push_back(path + " is opened in " + where +
                                        " but no screen provides it");
        }
        // Keeps the pending list current: an entry must still be opened somewhere and still lack a
        // screen.
        for (const std::string& path : options.pending) {
            if (ScreenRegistry::Has(path) || files.count(path) || catalogue.Find(path))
                report.errors.push_back(path + " is built now: take it off the pending list");
            else if (!opened.count(path))
                report.errors.push_back(path +
                                        " is opened nowhere now: take it off the pending list");
        }
    }
    return report;
}

}  // namespace CoreUI
