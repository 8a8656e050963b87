/*
 * Opens screens by resource path on the screen stack and keeps, per running App, the catalogue of
 * sample openings, the screens declared to come and the way home. OpenScreen reads the
 * declarations only when a resource fails to load, to choose between a warning and an error.
 * CheckScreens builds the registered screen files in each requested language, then compares the
 * same declarations with the registry.
 */
#include "ui/screens.h"

#include "engine/log.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/lstring.h"
#include "ui/ui_helpers.h"
#include "ui/ui_mod.h"

namespace CoreUI {

// Adds the catalogue to the App on first use, so even a reader such as OpenHome may create it.
ScreenCatalogue& ScreenCatalogue::Get() {
    auto& app = Engine::App::Ins();
    auto* sys = app.GetSystem<ScreenCatalogue>();
    return sys ? *sys : *app.AddSystem<ScreenCatalogue>();
}

// Keeps paths unique: a repeated path overwrites its entry in place and keeps its position in the
// list.
void ScreenCatalogue::Add(CatalogueEntry entry) {
    for (auto& e : entries)
        if (e.path == entry.path) {
            e = std::move(entry);
            return;
        }
    entries.push_back(std::move(entry));
}

const CatalogueEntry* ScreenCatalogue::Find(std::string_view path) const {
    for (auto& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

void CatalogueOpen(std::string path, ShowMode mode, std::function<void()> open) {
    ScreenCatalogue::Get().Add({std::move(path), mode, "", "", std::move(open)});
}

bool OpenScreen(const std::string& path, ShowMode mode, const char* backdrop,
                const UIShowArgs& args) {
    auto* menu = UI::ModMenu::Ins();
    if (!menu) {
        Engine::Log::Error("[Screens] {} cannot open: there is no screen stack", path);
        return false;
    }
    // Tested before the stack is touched, so a missing screen leaves the open groups as they are.
    if (!UIModBase::LoadResource(path)) {
        auto& catalogue = ScreenCatalogue::Get();
        // A screen still to come says so once; one that nobody declared is a fault every time.
        if (!catalogue.toCome.count(path))
            Engine::Log::Error("[Screens] {} is not built: nothing opens", path);
        else if (catalogue.reportedOnce.insert(path).second)
            Engine::Log::Warning("[Screens] {} is still to come: nothing opens", path);
        return false;
    }
    std::vector<std::string> paths;
    // The backdrop goes first to lie under the screen; null and "" both mean none. A default key
    // gives {"UI/Menu/AlphaBlock", path}.
    if (backdrop && *backdrop) paths.emplace_back(backdrop);
    paths.push_back(path);
    if (mode == ShowMode::Cover)
        menu->Cover(paths, false, args);
    else
        menu->Overlay(paths, args);
    return true;
}

bool HasScreen(const char* path) {
    return path && ScreenRegistry::Has(path);
}

bool IsOnTop(const char* path) {
    auto* menu = UI::ModMenu::Ins();
    UIGroup* top = menu ? menu->TopGroup() : nullptr;
    if (!top || !path) return false;
    // Any item of the top group matches, so a backdrop's path counts too.
    for (const auto& item : top->items)
        if (item->Resource && item->Resource->path == path) return true;
    return false;
}

void DeclareToCome(const char* path) {
    if (path) ScreenCatalogue::Get().toCome.insert(path);
}

void SetHome(std::function<void()> open) {
    ScreenCatalogue::Get().openHome = std::move(open);
}

void OpenHome() {
    auto& catalogue = ScreenCatalogue::Get();
    if (catalogue.openHome)
        catalogue.openHome();
    else
        Engine::Log::Error("[Screens] there is no home screen to return to");
}

void CloseAll() {
    auto* menu = UI::ModMenu::Ins();
    // The limit of 64 ends the loop even if a group stays on top after Back.
    for (int guard = 0; menu && menu->TopGroup() && guard < 64; ++guard) menu->Back(true);
}

ScreenCheckReport CheckScreens(const ScreenCheckOptions& options) {
    using CorePlugin::Localization::Localization;
    ScreenCheckReport report;
    LanguageEnum before = Localization::Language();
    auto entries = ScreenFiles::Registered();
    Engine::GameObject* scratch = Engine::App::Ins().Scenes().Active().CreateObject("ScreenCheck");
    // Inactive, so the screens built under it do not wake up during the check.
    scratch->SetActive(false);
    for (const std::string& name : options.languages) {
        auto lang = CorePlugin::Localization::ParseLanguage(name);
        if (!lang) {
            report.errors.push_back("unknown language " + name);
            continue;
        }
        Localization::SetLanguage(*lang);
        LocalizedDict::Ins().UnLoad();
        LString::LoadTables();
        if (LocalizedDict::Ins().Dict().empty())
            report.errors.push_back(name + ": no text tables could be loaded");
        for (auto& e : entries) {
            // "UI/Menu/BuyPropDialog" gives "BuyPropDialog"; without a slash, npos + 1 wraps to 0
            // and the whole path is kept.
            Engine::GameObject* obj = scratch->AddChild(e.path.substr(e.path.rfind('/') + 1));
            // Caught per file, so one failure neither stops the others nor skips the Destroy
            // below. filesChecked counts passes per language: 10 good files in 3 languages give
            // 30.
            try {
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
    // With no language set beforehand, the tables stay unloaded.
    if (before != LanguageEnum::unkonwn) LString::LoadTables();

    // Pending screens are only listed; ok() looks at errors alone.
    for (const std::string& path : ScreenCatalogue::Get().toCome) {
        if (ScreenRegistry::Has(path))
            report.errors.push_back(path +
                                    " is built now: take it off the list of screens to come");
        else
            report.pending.push_back(path);
    }
    return report;
}

}  // namespace CoreUI
