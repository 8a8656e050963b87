#pragma once
// The display language and the language folders of the packaged resources.
//
//   LanguageEnum    every language the framework understands (the game uses zh, zht and en)
//   Localization    the chosen language, its folder prefix, culture and server name
//   LResources      resource lookup in the folder of the chosen language
//
// The language is set once by the launcher, before any text table or screen is loaded.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CoreUI {
struct ScreenResource;
}

namespace CorePlugin::Localization {

enum class LanguageEnum : int {
    unkonwn = 0,
    zh = 1000,
    zht = 1001,
    en = 2000,
    fr = 3000,
    vi = 4000,
    jp = 5000,
    kr = 6000,
    de = 7000,
    ru = 8000,
    pt = 9000,
    es = 10000,
    it = 20000,
    nl = 30000,
    th = 40000,
};

// "zh", "zht", ... ("unkonwn" for the zero value).
[[nodiscard]] std::string_view LanguageName(LanguageEnum lang);
// Exact, case-sensitive enum name.
[[nodiscard]] std::optional<LanguageEnum> ParseLanguage(std::string_view name);
// Case-insensitive enum name, as the stored "lang" setting is read.
[[nodiscard]] std::optional<LanguageEnum> ParseLanguageIgnoreCase(std::string_view name);
[[nodiscard]] const std::vector<LanguageEnum>& AllLanguages();

// Handlers get (old, new).
using LanguageChange = std::function<void(LanguageEnum, LanguageEnum)>;

class LanguageChangeEvent {
public:
    int Add(LanguageChange handler);
    void Remove(int id);
    [[nodiscard]] bool HasHandlers() const { return !handlers_.empty(); }
    void Invoke(LanguageEnum oldLang, LanguageEnum newLang) const;

private:
    std::vector<std::pair<int, LanguageChange>> handlers_;
    int nextId_ = 1;
};

class Localization {
public:
    static void Init(LanguageEnum lang) { SetLanguage(lang); }

    [[nodiscard]] static LanguageEnum Language() { return language_; }
    static void SetLanguage(LanguageEnum lang);

    // Folder prefix per language: "zh/", "zht/", ...; "" for unkonwn.
    [[nodiscard]] static const std::map<LanguageEnum, std::string>& LanguagePath();
    // Number and date culture per language ("en-US", "zh-CN", ...).
    [[nodiscard]] static const std::map<LanguageEnum, std::string>& CultureInfos();
    // The culture that number and date formatting should follow. Kept here instead of in the
    // process locale: a process-wide locale would change how save files write their numbers.
    [[nodiscard]] static const std::string& CurrentCulture() { return culture_; }

    // "zh_CN", "zh_TW", or "en_US" for every other language; sent to servers as "lang".
    [[nodiscard]] static std::string LanguageStr();
    [[nodiscard]] static std::string CurrentPath();
    [[nodiscard]] static std::string ConvertAssetPath(std::string_view path);

    // The packaged "language.txt" when present, else the device's language. A "language.txt"
    // that does not name a language is a packaging fault and throws std::runtime_error.
    [[nodiscard]] static LanguageEnum SystemLang();
    // Maps a device locale name ("zh_TW.UTF-8", "pt_BR", "en", "zh-Hant") to a language.
    [[nodiscard]] static LanguageEnum MapDeviceLanguage(std::string_view locale);
    // The desktop's locale: LC_ALL, LC_MESSAGES, LANG, in that order.
    [[nodiscard]] static std::string DeviceLocale();

    static LanguageChangeEvent& OnLanguageChanged() { return onLanguageChanged_; }

private:
    static inline LanguageEnum language_ = LanguageEnum::unkonwn;
    static inline std::string culture_ = "en-US";
    static inline LanguageChangeEvent onLanguageChanged_;
};

// Packaged resources of the current language: "<lang>/<path>" wins; a resource shared by every
// language lies at "<path>". Screens, text tables and per-language pictures all come through here.
//
// Updates: the launcher starts the update manager switched off, so no patch is ever downloaded
// and there is no downloaded-file index to consult; the lookup therefore goes straight to the
// packaged files. A future update system would consult its replacements here, before the
// packaged ones, keyed by the converted path with "/" replaced by "_!_".
class LResources {
public:
    // A text asset ("zh/ScriptText" tried as .txt/.json/.bytes), or nothing.
    [[nodiscard]] static std::optional<std::string> LoadText(std::string_view path);
    // A file of the given kinds (".png", ".wav"...): its full path, or "".
    [[nodiscard]] static std::string ResolveFile(std::string_view path,
                                                 std::initializer_list<std::string_view> exts);
    // A screen registered under its path (see ui/screen_registry.h), or null.
    [[nodiscard]] static const CoreUI::ScreenResource* LoadScreen(std::string_view path);
};

}  // namespace CorePlugin::Localization

using CorePlugin::Localization::LanguageEnum;
