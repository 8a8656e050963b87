#pragma once
// Small flags and counters outside the save file, encrypted in the platform settings store
// (Engine::Prefs). The stored key is the MD5 of the key name (lower-case hex); the stored value
// is Base64 of AES-CBC with zero padding of the value text. Key and IV come from the packaged
// resource "AESKey" ({"key": ..., "iv": ...}) and are read each time they are needed.
//
// Zero padding is not removed on reading: GetString returns the text with its trailing NULs,
// the typed getters ignore them. A stored value that is not Base64 or does not decrypt reads as
// absent.
#include <cstdint>
#include <string>
#include <string_view>

namespace CorePlugin::Security {

class PlayerPrefsAES {
public:
    // Writes at once. A write the disk refuses keeps the value for this run and is logged by
    // the store (Engine::Prefs); missing key material throws std::runtime_error.
    static void SetString(std::string_view key, std::string_view value);
    static void SetInt(std::string_view key, int value);
    static void SetLong(std::string_view key, int64_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetDouble(std::string_view key, double value);
    // "True" / "False".
    static void SetBool(std::string_view key, bool value);

    // The default when nothing (or an empty or undecodable value) is stored.
    [[nodiscard]] static std::string GetString(std::string_view key, std::string_view defaultValue);
    // The default also when the text does not parse as the type. Integers beyond the type's
    // range read as its largest (or smallest) value, never as the default or wrapped.
    [[nodiscard]] static int GetInt(std::string_view key, int defaultValue);
    // GetInt for a count: a negative value reads as 0.
    [[nodiscard]] static int GetCount(std::string_view key, int defaultValue);
    [[nodiscard]] static int64_t GetLong(std::string_view key, int64_t defaultValue);
    [[nodiscard]] static float GetFloat(std::string_view key, float defaultValue);
    [[nodiscard]] static double GetDouble(std::string_view key, double defaultValue);
    // "true"/"false" in any case.
    [[nodiscard]] static bool GetBool(std::string_view key, bool defaultValue);

    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    // The derived store key of a key name.
    [[nodiscard]] static std::string StoreKey(std::string_view key);
};

}  // namespace CorePlugin::Security
