#pragma once
// Small fixtures shared by the UI tests: a log capture, a private folder tree for assets, data
// and settings, and the shipped gallery opened for pressing its controls.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/paths.h"
#include "engine/prefs.h"
#include "engine/ui_test_util.h"
#include "ui/gallery.h"
#include "ui/localization.h"
#include "ui/localized_dict.h"
#include "ui/ui_mod.h"

namespace UiTest {

struct LogCapture {
    std::vector<std::string> errors;
    std::vector<std::string> all;
    LogCapture() { Engine::Log::SetSink(&LogCapture::Sink, this); }
    ~LogCapture() { Engine::Log::SetSink(nullptr, nullptr); }
    // The sink holds the address of this object, so a copy would not be the one that receives
    // messages.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] int Count(const std::string& text) const {
        int n = 0;
        for (auto& e : errors) n += e == text;
        return n;
    }

private:
    static void Sink(Engine::LogLevel level, std::string_view text, void* user) {
        auto* self = static_cast<LogCapture*>(user);
        self->all.emplace_back(text);
        if (level == Engine::LogLevel::Error) self->errors.emplace_back(text);
    }
};

// A fresh assets/data/config tree under the temp folder, removed afterwards.
struct TempTree {
    std::filesystem::path root;
    TempTree() {
        // The process id keeps parallel runs apart, the counter several trees within one run.
        root = std::filesystem::temp_directory_path() /
               ("tt_ui_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
        std::filesystem::create_directories(root / "assets");
        std::filesystem::create_directories(root / "data");
        Engine::Paths::Configure((root / "assets").string(), (root / "data").string());
        // Drops cached settings, so the next read comes from the new data folder.
        Engine::Prefs::ResetForTests();
    }
    ~TempTree() {
        Engine::Paths::Configure("", "");
        Engine::Prefs::ResetForTests();
        // The error code form does not throw, which a destructor must not do.
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    void WriteAsset(const std::string& path, const std::string& text) const {
        auto file = root / "assets" / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    static int& counter() {
        static int n = 0;
        return n;
    }
};

// The first node named `name` at or below `root` that is shown.
inline Engine::GameObject* FindShown(Engine::GameObject* root, std::string_view name) {
    if (root->name() == name && root->activeInHierarchy()) return root;
    for (auto& c : root->Children())
        if (Engine::GameObject* found = FindShown(c.get(), name)) return found;
    return nullptr;
}

// The shipped gallery in English, as its scene runs in the game; the texts and the language go
// again afterwards.
struct ShippedGallery {
    TempTree tree;
    LogCapture log;
    World w;
    ShippedGallery() {
        Engine::Paths::Configure("", (tree.root / "data").string());  // the shipped assets
        CorePlugin::Localization::Localization::Init(LanguageEnum::en);
        UI::RegisterGallery();
        w.app.Scenes().LoadScene("Gallery");
        w.app.Step(2);
    }
    ~ShippedGallery() {
        LocalizedDict::Ins().UnLoad();
        CorePlugin::Localization::Localization::Init(LanguageEnum::unkonwn);
    }
    [[nodiscard]] Engine::GameObject* Find(std::string_view name) const {
        return FindShown(UI::ModMenu::Ins()->gameObject(), name);
    }
};

}  // namespace UiTest
