#pragma once
// Localised texts by key.
//
//   LocalizedDict   the key -> text dictionary, filled from the language's text tables
//   LocalizedUtil   lookups: T(key) and T(key, args...), "$$$" line breaks
//
// A text table is a JSON object of key -> text members, loaded from the language folder
// ("zh/ScriptText.json"). A later table replaces the text of a key an earlier one defined.
// Format texts use composite placeholders "{index[,width][:format]}": "{0}", "{1,6}",
// "{0:P0}". Numbers are written the way the current language's culture writes them (see
// ui/number_culture.h for the format letters); texts are inserted as given. A positive width
// pads on the left, a negative one on the right. "{{" and "}}" stand for braces.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

// One argument of a format text: a text, a whole number or a number with decimals, so the
// text decides how a number is written ("{0:N0}" coins, "{0:P0}" progress).
class LocalizedArg {
public:
    template <class A>
    requires(!std::is_same_v<A, LocalizedArg>)
        LocalizedArg(const A& a) {  // NOLINT: implicit, so T(key, 3, "x", 0.5) reads naturally
        if constexpr (std::is_same_v<A, bool>)
            value = std::string(a ? "true" : "false");
        else if constexpr (std::is_same_v<A, char>)
            value = std::string(1, a);
        else if constexpr (std::is_integral_v<A>)
            value = static_cast<long long>(a);
        else if constexpr (std::is_floating_point_v<A>)
            value = static_cast<double>(a);
        else if constexpr (std::is_convertible_v<const A&, std::string_view>)
            value = std::string(std::string_view(a));
        else
            value = fmt::format("{}", a);
    }
    // Written with a format specifier ("" for the plain form) in the current culture.
    [[nodiscard]] std::string Write(std::string_view spec) const;

    std::variant<std::string, long long, double> value;
};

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
    [[nodiscard]] std::string Localized(std::string_view key,
                                        const std::vector<LocalizedArg>& args) const;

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
    // Texts only (a braced list {a, b} picks the overload of LocalizedArg).
    template <class V>
    requires std::is_same_v<V, std::vector<std::string>>
    [[nodiscard]] static std::string T(std::string_view key, const V& args) {
        return LocalizedDict::Ins().Localized(key, args);
    }
    [[nodiscard]] static std::string T(std::string_view key,
                                       const std::vector<LocalizedArg>& args) {
        return LocalizedDict::Ins().Localized(key, args);
    }
    // Arguments of any printable kind: T(key, level, coins); numbers stay numbers.
    template <class A, class... Rest>
    requires(!std::is_same_v<std::decay_t<A>, std::vector<std::string>> &&
             !std::is_same_v<std::decay_t<A>, std::vector<LocalizedArg>>)
        [[nodiscard]] static std::string
        T(std::string_view key, const A& first, const Rest&... rest) {
        return T(key, std::vector<LocalizedArg>{LocalizedArg(first), LocalizedArg(rest)...});
    }
    template <class... A>
    [[nodiscard]] static std::string ToLocalized(std::string_view key, const A&... args) {
        return T(key, args...);
    }

    [[nodiscard]] static std::string RecoverNewLine(std::string_view text);
    [[nodiscard]] static std::string ReplaceNewLine(std::string_view text);
    // Composite formatting: "{0} of {1}" with {"3", "5"} -> "3 of 5"; "{0:P0}" with 0.4567 ->
    // "46%" (en) or "46 %" (de). A placeholder without a matching argument is kept as written
    // (and logged), so a bad table never stops a screen.
    [[nodiscard]] static std::string Format(std::string_view format,
                                            const std::vector<LocalizedArg>& args);
    template <class V>
    requires std::is_same_v<V, std::vector<std::string>>
    [[nodiscard]] static std::string Format(std::string_view format, const V& args) {
        return Format(format, std::vector<LocalizedArg>(args.begin(), args.end()));
    }
};
