#pragma once
// Localised texts by key.
//
//   LocalizedDict   the key -> text dictionary, filled from the language's text tables
//   LocalizedUtil   lookups: T(key) and T(key, args...), "$$$" line breaks
//
// A text table is a JSON object of key -> text members, loaded from the language folder
// ("zh/ScriptText.json"). A later table replaces the text of a key an earlier one defined.
// Format texts use composite placeholders "{0}", "{1}" (a ":format" suffix is accepted and the
// argument inserted as given); "{{" and "}}" stand for braces.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LocalizedDict {
public:
    [[nodiscard]] static LocalizedDict& Ins();

    [[nodiscard]] const std::unordered_map<std::string, std::string>& Dict() const { return dict_; }

    // Loads one text table through LResources; a missing one logs and changes nothing.
    // Returns whether the table was read.
    bool Load(std::string_view name);
    // Loads a table from its JSON text (`name` only names it in the log).
    bool LoadText(std::string_view name, std::string_view jsonText);
    void UnLoad() { dict_.clear(); }
    // The text of a key, formatted with args when there are any; the key itself when missing.
    [[nodiscard]] std::string Localized(std::string_view key,
                                        const std::vector<std::string>& args = {}) const;

private:
    LocalizedDict() = default;
    std::unordered_map<std::string, std::string> dict_;
};

class LocalizedUtil {
public:
    static constexpr std::string_view NEWLINE_PLACEHOLDER = "$$$";

    [[nodiscard]] static std::string T(std::string_view key) {
        return LocalizedDict::Ins().Localized(key);
    }
    [[nodiscard]] static std::string T(std::string_view key, const std::vector<std::string>& args) {
        return LocalizedDict::Ins().Localized(key, args);
    }
    // Arguments of any printable kind: T(key, level, coins).
    template <class A, class... Rest>
    requires(!std::is_same_v<std::decay_t<A>, std::vector<std::string>>)
        [[nodiscard]] static std::string
        T(std::string_view key, const A& first, const Rest&... rest) {
        return T(key,
                 std::vector<std::string>{fmt::format("{}", first), fmt::format("{}", rest)...});
    }
    template <class... A>
    [[nodiscard]] static std::string ToLocalized(std::string_view key, const A&... args) {
        return T(key, args...);
    }

    [[nodiscard]] static std::string RecoverNewLine(std::string_view text);
    [[nodiscard]] static std::string ReplaceNewLine(std::string_view text);
    // Composite formatting: "{0} of {1}" with {"3", "5"} -> "3 of 5". A placeholder without a
    // matching argument is kept as written (and logged), so a bad table never stops a screen.
    [[nodiscard]] static std::string Format(std::string_view format,
                                            const std::vector<std::string>& args);
};
