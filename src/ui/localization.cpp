/*
 * Holds the chosen display language and turns it into a folder prefix, a culture name and a server
 * language code, then uses the prefix to find packaged resources. One table of languages and names
 * feeds the parsers, the language list and the prefixes. SystemLang picks a start language without
 * storing it; the choice takes effect once it is passed to SetLanguage, which updates the static
 * state and then calls the change handlers. LResources reads that state on each lookup, so
 * anything fetched before SetLanguage comes from the shared path instead of a language folder.
 */
#include "ui/localization.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "engine/log.h"
#include "engine/resources.h"
#include "ui/screen_registry.h"

namespace CorePlugin::Localization {

namespace {

struct NamedLanguage {
    LanguageEnum lang;
    std::string_view name;
};

// The names double as folder names through LanguagePath, so renaming one here also moves where its
// resources are looked up. They must stay lower case, since ParseLanguageIgnoreCase lowers its
// input but not the table. A new language also needs a row in CultureInfos and, if devices report
// it, in MapDeviceLanguage.
constexpr std::array<NamedLanguage, 15> kLanguages{{
    {LanguageEnum::unkonwn, "unkonwn"},
    {LanguageEnum::zh, "zh"},
    {LanguageEnum::zht, "zht"},
    {LanguageEnum::en, "en"},
    {LanguageEnum::fr, "fr"},
    {LanguageEnum::vi, "vi"},
    {LanguageEnum::jp, "jp"},
    {LanguageEnum::kr, "kr"},
    {LanguageEnum::de, "de"},
    {LanguageEnum::ru, "ru"},
    {LanguageEnum::pt, "pt"},
    {LanguageEnum::es, "es"},
    {LanguageEnum::it, "it"},
    {LanguageEnum::nl, "nl"},
    {LanguageEnum::th, "th"},
}};

// The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

std::string_view LanguageName(LanguageEnum lang) {
    for (auto& l : kLanguages)
        if (l.lang == lang) return l.name;
    return "unkonwn";
}

// The name "unkonwn" is in the table too, so it parses to the zero value and not to nullopt. "ZH"
// or "zh " gives nullopt.
std::optional<LanguageEnum> ParseLanguage(std::string_view name) {
    for (auto& l : kLanguages)
        if (l.name == name) return l.lang;
    return std::nullopt;
}

std::optional<LanguageEnum> ParseLanguageIgnoreCase(std::string_view name) {
    std::string lower = Lower(name);
    for (auto& l : kLanguages)
        if (l.name == lower) return l.lang;
    return std::nullopt;
}

// Built on the first call and kept for the whole run, in table order. The list starts with
// unkonwn, so code that offers languages to a user has to skip it.
const std::vector<LanguageEnum>& AllLanguages() {
    static const std::vector<LanguageEnum> all = [] {
        std::vector<LanguageEnum> v;
        for (auto& l : kLanguages) v.push_back(l.lang);
        return v;
    }();
    return all;
}

// Ids count up from 1 and are not reused after Remove, so a stale id cannot remove another owner's
// handler.
int LanguageChangeEvent::Add(LanguageChange handler) {
    int id = nextId_++;
    handlers_.emplace_back(id, std::move(handler));
    return id;
}

void LanguageChangeEvent::Remove(int id) {
    std::erase_if(handlers_, [id](auto& h) { return h.first == id; });
}

// Calls the handlers in the order they were added. Because the loop runs over a copy, a handler
// added during the round waits for the next one, and a handler removed during the round is still
// called in it.
void LanguageChangeEvent::Invoke(LanguageEnum oldLang, LanguageEnum newLang) const {
    auto snapshot = handlers_;  // a handler may remove itself
    for (auto& [id, h] : snapshot)
        if (h) h(oldLang, newLang);
}

// The language and culture are both stored before the handlers run, so a handler that reads
// Language() or formats a number already sees the new ones. Setting the language that is already
// set still calls the handlers.
void Localization::SetLanguage(LanguageEnum lang) {
    Engine::Log::Info("设置语言:{}", LanguageName(lang));
    LanguageEnum old = language_;
    language_ = lang;
    // unkonwn has no culture entry and falls back to "en-US".
    auto it = CultureInfos().find(lang);
    culture_ = it != CultureInfos().end() ? it->second : "en-US";
    if (onLanguageChanged_.HasHandlers()) onLanguageChanged_.Invoke(old, lang);
}

const std::map<LanguageEnum, std::string>& Localization::LanguagePath() {
    static const std::map<LanguageEnum, std::string> paths = [] {
        std::map<LanguageEnum, std::string> m;
        for (auto& l : kLanguages)
            m[l.lang] = l.lang == LanguageEnum::unkonwn ? std::string() : std::string(l.name) + "/";
        return m;
    }();
    return paths;
}

// These names are the keys of the culture table in number_culture.cpp. A name missing there would
// make numbers come out in the en-US style without any error.
const std::map<LanguageEnum, std::string>& Localization::CultureInfos() {
    static const std::map<LanguageEnum, std::string> cultures = {
        {LanguageEnum::en, "en-US"}, {LanguageEnum::zh, "zh-CN"}, {LanguageEnum::zht, "zh-TW"},
        {LanguageEnum::vi, "vi-VN"}, {LanguageEnum::jp, "ja-JP"}, {LanguageEnum::kr, "ko-KR"},
        {LanguageEnum::de, "de-DE"}, {LanguageEnum::fr, "fr-FR"}, {LanguageEnum::ru, "ru-RU"},
        {LanguageEnum::pt, "pt-PT"}, {LanguageEnum::es, "es-ES"}, {LanguageEnum::it, "it-IT"},
        {LanguageEnum::nl, "nl-NL"}, {LanguageEnum::th, "th-TH"},
    };
    return cultures;
}

// Not derived from CultureInfos: jp has the culture "ja-JP" but is sent as "en_US".
std::string Localization::LanguageStr() {
    switch (language_) {
        case LanguageEnum::zh:
            return "zh_CN";
        case LanguageEnum::zht:
            return "zh_TW";
        default:
            return "en_US";
    }
}

std::string Localization::CurrentPath() {
    auto it = LanguagePath().find(language_);
    return it != LanguagePath().end() ? it->second : std::string();
}

// With zht, "ScriptText" becomes "zht/ScriptText"; with unkonwn the prefix is empty and the path
// comes back unchanged.
std::string Localization::ConvertAssetPath(std::string_view path) {
    return CurrentPath() + std::string(path);
}

// Works on a lower-case copy with one separator: "zh-Hant" becomes "zh_hant", splits into "zh" and
// "hant", and gives zht. Regions matter for Chinese alone, so "pt_BR" gives pt. An empty locale or
// "C" gives unkonwn.
LanguageEnum Localization::MapDeviceLanguage(std::string_view locale) {
    std::string l = Lower(locale);
    // "zh_TW.UTF-8@euro" -> language "zh", region/script "tw".
    size_t cut = l.find_first_of(".@");
    // The encoding has to go before the split, or the region of "zh_TW.UTF-8" would be "tw.utf-8"
    // and match none of the tests below.
    if (cut != std::string::npos) l.resize(cut);
    std::replace(l.begin(), l.end(), '-', '_');
    std::string language = l.substr(0, l.find('_'));
    // Takes everything after the first underscore, so "zh_Hant_HK" is found by its "hant" start,
    // while "zh_Hans_HK" matches nothing and stays zh.
    std::string rest = l.find('_') == std::string::npos ? "" : l.substr(l.find('_') + 1);
    if (language == "zh") {
        // Traditional script, or the regions that write it.
        if (rest.starts_with("hant") || rest == "tw" || rest == "hk" || rest == "mo")
            return LanguageEnum::zht;
        return LanguageEnum::zh;
    }
    // Locale codes differ from the enum names for Japanese ("ja", not jp) and Korean ("ko", not
    // kr), so the name table cannot serve here.
    static const std::map<std::string, LanguageEnum, std::less<>> byCode = {
        {"en", LanguageEnum::en}, {"fr", LanguageEnum::fr}, {"de", LanguageEnum::de},
        {"nl", LanguageEnum::nl}, {"it", LanguageEnum::it}, {"ja", LanguageEnum::jp},
        {"ko", LanguageEnum::kr}, {"pt", LanguageEnum::pt}, {"ru", LanguageEnum::ru},
        {"es", LanguageEnum::es}, {"th", LanguageEnum::th}, {"vi", LanguageEnum::vi},
    };
    auto it = byCode.find(language);
    return it != byCode.end() ? it->second : LanguageEnum::unkonwn;
}

// A variable that is set but empty counts as unset, and the next one is tried.
std::string Localization::DeviceLocale() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "";
}

// May return unkonwn when the device's language has no match, and lookups then use the shared
// paths.
LanguageEnum Localization::SystemLang() {
    if (auto text = Engine::Resources::LoadText("language.txt")) {
        auto lang = ParseLanguage(*text);
        if (!lang) throw std::runtime_error("language.txt does not name a language: " + *text);
        Engine::Log::Info("使用StreamingAsset中的语言:{} => {}", *text, LanguageName(*lang));
        return *lang;
    }
    std::string device = DeviceLocale();
    LanguageEnum lang = MapDeviceLanguage(device);
    Engine::Log::Info("没有找到StreamingAsset中的语言,使用系统语言:{} => {}", device,
                      LanguageName(lang));
    return lang;
}

// Tries "<lang>/<path>" first, then the shared path. Without a prefix the first try was already
// the shared path, so a second would repeat it.
std::optional<std::string> LResources::LoadText(std::string_view path) {
    if (auto own = Engine::Resources::LoadText(Localization::ConvertAssetPath(path))) return own;
    if (Localization::CurrentPath().empty()) return std::nullopt;
    return Engine::Resources::LoadText(path);
}

std::string LResources::ResolveFile(std::string_view path,
                                    std::initializer_list<std::string_view> exts) {
    std::string own = Engine::Resources::Resolve(Localization::ConvertAssetPath(path), exts);
    if (!own.empty() || Localization::CurrentPath().empty()) return own;
    return Engine::Resources::Resolve(path, exts);
}

const CoreUI::ScreenResource* LResources::LoadScreen(std::string_view path) {
    if (auto* own = CoreUI::ScreenRegistry::Find(Localization::ConvertAssetPath(path))) return own;
    return CoreUI::ScreenRegistry::Find(path);
}

}  // namespace CorePlugin::Localization
