/*
 * Keeps the text dictionary and turns a key plus arguments into the text a screen shows. Tables
 * come in through LResources, are parsed as JSON and merged into one map, where a later table
 * overwrites an earlier one. A lookup finds the pattern, fills its placeholders through
 * LocalizedUtil::Format, with numbers written by NumberCulture, and then turns "$$$" into line
 * breaks. Trouble is logged and answered with something showable, such as the key itself, so
 * tables should be loaded before the first lookup.
 */
#include "ui/localized_dict.h"

#include <charconv>

#include "engine/log.h"
#include "json/json.h"
#include "ui/localization.h"
#include "ui/number_culture.h"

namespace Json = CorePlugin::Data::Json;

LocalizedDict& LocalizedDict::Ins() {
    static LocalizedDict ins;
    return ins;
}

bool LocalizedDict::Load(std::string_view name) {
    auto text = CorePlugin::Localization::LResources::LoadText(name);
    if (!text) {
        Engine::Log::Error("没有找到当前语言对应的资源{}", name);
        return false;
    }
    return LoadText(name, *text);
}

// Both failure exits come before the first change to the dictionary, so a table that does not
// parse leaves the earlier texts as they were.
bool LocalizedDict::LoadText(std::string_view name, std::string_view jsonText) {
    Json::JObjectPtr table;
    try {
        table = Json::JObject::Parse(jsonText);
    } catch (const Json::JException& e) {
        Engine::Log::Error("{}: {}", name, e.what());
        return false;
    }
    if (!table) {
        Engine::Log::Error("{}: not a JSON object", name);
        return false;
    }
    for (const auto& [key, node] : *table) {
        std::string value = node && node->IsString() ? node->AsString() : node->ToString();
        // try_emplace gets the value as an lvalue and copies it, so it is still whole when the
        // duplicate branch moves it into place.
        auto [it, added] = dict_.try_emplace(key, value);
        if (!added) {
            // Loading the same table again without UnLoad comes through here for each key, which
            // fills the log but still ends with the new texts.
            Engine::Log::Error("发现重复的key{},将替换该key对应的值", key);
            it->second = std::move(value);
        }
    }
    return true;
}

std::string LocalizedDict::Localized(std::string_view key,
                                     const std::vector<std::string>& args) const {
    return Localized(key, std::vector<LocalizedArg>(args.begin(), args.end()));
}

// An empty text counts as missing: it is logged and the key is returned, just as for an unknown
// key.
std::string LocalizedDict::Localized(std::string_view key,
                                     const std::vector<LocalizedArg>& args) const {
    std::string result;
    // Without arguments Format is skipped, so "{{" stays doubled and "{0}" stays visible in such a
    // text.
    if (auto it = dict_.find(std::string(key)); it != dict_.end())
        result = args.empty() ? it->second : LocalizedUtil::Format(it->second, args);
    if (result.empty()) {
        Engine::Log::Error("没有找到相应的本地化字符串:{}", key);
        return std::string(key);
    }
    // Runs after formatting, so a "$$$" inside an argument also becomes a line break.
    return LocalizedUtil::RecoverNewLine(result);
}

// Scans left to right without overlap: "a$$$$b" gives "a", a line break, then "$b". Near the end
// substr returns fewer characters, so the comparison simply fails.
std::string LocalizedUtil::RecoverNewLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, NEWLINE_PLACEHOLDER.size()) == NEWLINE_PLACEHOLDER) {
            out += '\n';
            i += NEWLINE_PLACEHOLDER.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Dropping '\r' makes a Windows line end "\r\n" produce one placeholder.
std::string LocalizedUtil::ReplaceNewLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += NEWLINE_PLACEHOLDER;
        else if (c != '\r')
            out += c;
    }
    return out;
}

// A text argument ignores the specifier, so "{0:N0}" with "12" prints "12" as given.
std::string LocalizedArg::Write(std::string_view spec) const {
    using CorePlugin::Localization::NumberCulture;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* whole = std::get_if<long long>(&value))
        return NumberCulture::Current().Format(*whole, spec);
    return NumberCulture::Current().Format(std::get<double>(value), spec);
}

// One pass over the pattern. Inserted argument text is not scanned again, so braces inside an
// argument are plain characters. Anything that is not a valid placeholder is copied as it stands.
std::string LocalizedUtil::Format(std::string_view format, const std::vector<LocalizedArg>& args) {
    std::string out;
    out.reserve(format.size() + 16);
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // Escapes are tested before placeholders, so "{{0}}" gives "{0}" and not the first
        // argument in braces.
        if (c == '{' && i + 1 < format.size() && format[i + 1] == '{') {
            out += '{';
            ++i;
            continue;
        }
        if (c == '}' && i + 1 < format.size() && format[i + 1] == '}') {
            out += '}';
            ++i;
            continue;
        }
        if (c == '{') {
            size_t close = format.find('}', i);
            if (close != std::string_view::npos) {
                std::string_view inner = format.substr(i + 1, close - i - 1);
                // "{1,6:N0}" has the inner part "1,6:N0", split into head "1,6" and specifier
                // "N0"; the head then splits into index 1 and width 6. The colon is looked for
                // first, so a comma inside the specifier is not taken for a width.
                const size_t colon = inner.find(':');
                std::string_view head = inner.substr(0, colon);
                std::string_view spec =
                    colon == std::string_view::npos ? std::string_view() : inner.substr(colon + 1);
                const size_t comma = head.find(',');
                std::string_view number = head.substr(0, comma);
                size_t index = 0;
                int width = 0;
                auto [end, ec] =
                    std::from_chars(number.data(), number.data() + number.size(), index);
                // from_chars stops at the first character it cannot use, so the check on the end
                // pointer is what rejects "{0x}".
                bool ok =
                    ec == std::errc() && end == number.data() + number.size() && !number.empty();
                if (ok && comma != std::string_view::npos) {
                    std::string_view w = head.substr(comma + 1);
                    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
                    auto [wend, wec] = std::from_chars(w.data(), w.data() + w.size(), width);
                    ok = wec == std::errc() && wend == w.data() + w.size() && !w.empty();
                }
                if (ok) {
                    if (index < args.size()) {
                        std::string text = args[index].Write(spec);
                        // Width counts characters, not bytes (UTF-8 continuation bytes skipped).
                        size_t chars = 0;
                        for (unsigned char b : text) chars += (b & 0xC0) != 0x80;
                        // "{0,6}" with "abc" gives three spaces and "abc"; "{0,-6}" puts the
                        // spaces after it. A text longer than the width is not cut.
                        const size_t want = static_cast<size_t>(width < 0 ? -width : width);
                        const std::string pad(want > chars ? want - chars : 0, ' ');
                        out += width < 0 ? text + pad : pad + text;
                    } else {
                        Engine::Log::Error("Text \"{}\" wants more than {} arguments", format,
                                           args.size());
                        out.append(format.substr(i, close - i + 1));
                    }
                    // Stops on the closing brace; the loop's own step then moves past it.
                    i = close;
                    continue;
                }
            }
        }
        // For a malformed placeholder such as "{a}" this copies just the "{", and the scan goes on
        // with the next character.
        out += c;
    }
    return out;
}
