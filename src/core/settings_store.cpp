/*
 * Stores typed settings as encrypted text and turns them back into values. The typed setters
 * format their value and go through SetString, which encrypts, encodes and writes under the hashed
 * name; the getters go through ReadPlain, which undoes those steps, and then parse the text. No
 * state is kept here between calls, as the key material is loaded for each operation that needs
 * it. Failures are asymmetric: a writer throws without a usable key, while a reader falls back to
 * the caller's default.
 */
#include "core/settings_store.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "engine/codec.h"
#include "engine/prefs.h"
#include "engine/resources.h"
#include "json/json.h"

namespace CorePlugin::Security {
namespace {

using Engine::Codec;

struct AESKey {
    std::string key;
    std::string iv;
};

// Read from the packaged resource every time: settings are touched rarely and the key stays
// out of long-lived memory.
std::optional<AESKey> LoadKey() {
    auto text = Engine::Resources::LoadText("AESKey");
    if (!text) return std::nullopt;
    auto json = Data::Json::JObject::OptParse(*text, nullptr);
    if (!json) return std::nullopt;
    AESKey k{json["key"]->OptString(), json["iv"]->OptString()};
    size_t n = k.key.size();
    // AES takes keys of 16, 24 or 32 bytes, and CBC an IV of one 16-byte block. Other sizes count
    // as no key at all.
    if ((n != 16 && n != 24 && n != 32) || k.iv.size() != 16) return std::nullopt;
    return k;
}

std::optional<std::string> ReadPlain(std::string_view key) {
    // The store is asked before the key is loaded, so a setting that was never written costs no
    // resource read.
    std::string stored = Engine::Prefs::GetString(PlayerPrefsAES::StoreKey(key));
    if (stored.empty()) return std::nullopt;
    auto k = LoadKey();
    if (!k) return std::nullopt;
    auto cipher = Codec::Base64Decode(stored);
    if (!cipher || cipher->empty()) return std::nullopt;
    return Codec::AesCbcDecryptZeroPad(*cipher, k->key, k->iv);
}

std::string_view TrimNul(std::string_view s) {
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    return s;
}

// Integers saturate to the type's range: whole-number text beyond it, and number text with a
// fraction or an exponent ("1e12"), which is cut toward zero first.
template <class T>
T ParseOr(std::string_view key, T def) {
    auto text = ReadPlain(key);
    if (!text) return def;
    std::string_view s = TrimNul(*text);
    if (s.empty()) return def;
    T value{};
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text has to be consumed. "12abc" stops at the "a" here and again in the double
    // parse below, so it gives the default and not 12.
    if (ec == std::errc() && end == s.data() + s.size()) return value;
    if constexpr (std::is_integral_v<T>) {
        if (ec == std::errc::result_out_of_range && end == s.data() + s.size())
            return s[0] == '-' ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
        // For an int, "2.7" stops at the dot above, is read again as a double and is cut to 2;
        // "1e12" takes the same path and ends at the largest int.
        double real = 0;
        auto [rend, rec] = std::from_chars(s.data(), s.data() + s.size(), real);
        if (rend != s.data() + s.size() || std::isnan(real)) return def;
        if (rec == std::errc::result_out_of_range) {
            // Too small for a double reads as 0; too large as the sign's end of the range.
            const size_t e = s.find_first_of("eE");
            // A negative exponent tells underflow from overflow: "1e-400" gives 0, "-1e400" the
            // type's smallest value.
            if (e != std::string_view::npos && e + 1 < s.size() && s[e + 1] == '-') return 0;
            real = s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        }
        if (real <= static_cast<double>(std::numeric_limits<T>::min()))
            return std::numeric_limits<T>::min();
        // The largest int64_t rounds up to 2^63 as a double, which does not fit the type.
        // Comparing with >= keeps that value away from the cast below, where it would be undefined
        // behaviour.
        if (real >= static_cast<double>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(real);
    }
    return def;
}

}  // namespace

std::string PlayerPrefsAES::StoreKey(std::string_view key) {
    return Codec::Md5Hex(key);
}

void PlayerPrefsAES::SetString(std::string_view key, std::string_view value) {
    auto k = LoadKey();
    if (!k) throw std::runtime_error("The AESKey resource is missing or invalid");
    std::string stored = Codec::Base64Encode(Codec::AesCbcEncryptZeroPad(value, k->key, k->iv));
    Engine::Prefs::SetString(StoreKey(key), stored);
}

void PlayerPrefsAES::SetInt(std::string_view key, int value) {
    SetString(key, fmt::format("{}", value));
}
void PlayerPrefsAES::SetLong(std::string_view key, int64_t value) {
    SetString(key, fmt::format("{}", value));
}
// With "{}" fmt writes the shortest text that parses back to the same float, so GetFloat returns
// the exact value.
void PlayerPrefsAES::SetFloat(std::string_view key, float value) {
    SetString(key, fmt::format("{}", value));
}
void PlayerPrefsAES::SetDouble(std::string_view key, double value) {
    SetString(key, fmt::format("{}", value));
}
void PlayerPrefsAES::SetBool(std::string_view key, bool value) {
    SetString(key, value ? "True" : "False");
}

std::string PlayerPrefsAES::GetString(std::string_view key, std::string_view defaultValue) {
    auto text = ReadPlain(key);
    return text ? *text : std::string(defaultValue);
}

int PlayerPrefsAES::GetInt(std::string_view key, int defaultValue) {
    return ParseOr<int>(key, defaultValue);
}
int PlayerPrefsAES::GetCount(std::string_view key, int defaultValue) {
    // The clamp covers the default as well: a default of -1 comes back as 0.
    return std::max(0, GetInt(key, defaultValue));
}
int64_t PlayerPrefsAES::GetLong(std::string_view key, int64_t defaultValue) {
    return ParseOr<int64_t>(key, defaultValue);
}
float PlayerPrefsAES::GetFloat(std::string_view key, float defaultValue) {
    return ParseOr<float>(key, defaultValue);
}
double PlayerPrefsAES::GetDouble(std::string_view key, double defaultValue) {
    return ParseOr<double>(key, defaultValue);
}

bool PlayerPrefsAES::GetBool(std::string_view key, bool defaultValue) {
    auto text = ReadPlain(key);
    if (!text) return defaultValue;
    std::string_view s = TrimNul(*text);
    // Only the stored text is lowered, so `word` has to be given in lower case.
    auto is = [&](std::string_view word) {
        if (s.size() != word.size()) return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(s[i])) != word[i]) return false;
        return true;
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return defaultValue;
}

// Looks for the entry without decrypting it, so this can be true while the getters still return
// their default.
bool PlayerPrefsAES::HasKey(std::string_view key) {
    return Engine::Prefs::HasKey(StoreKey(key));
}

void PlayerPrefsAES::DeleteKey(std::string_view key) {
    Engine::Prefs::DeleteKey(StoreKey(key));
}

}  // namespace CorePlugin::Security
