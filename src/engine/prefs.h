#pragma once
// The plain key-value settings store: one JSON object in "<ConfigDir>/prefs.json", loaded on
// first use and rewritten atomically after every change (through "prefs.json.tmp<pid>", so two
// processes never share a temporary). The file as each run finds it is kept in
// "prefs.json.bak". Both are their owner's alone (mode 600): the store holds the account's
// password. A file that can't be read or parsed is moved aside to
// "prefs.json.unreadable" and the store starts from the backup (empty without one); if it
// can't be moved, nothing is written.
#include <string>
#include <string_view>

namespace Engine {

class Prefs {
public:
    [[nodiscard]] static std::string GetString(std::string_view key, std::string_view def = {});
    [[nodiscard]] static float GetFloat(std::string_view key, float def = 0);
    [[nodiscard]] static int GetInt(std::string_view key, int def = 0);
    // Each setter writes the file before it returns. A failed write (a full disk, a read-only
    // folder) keeps the value for this run, is logged as an Error once per cause, and is made
    // good by the next write that succeeds; it never reaches the caller, who could not mend it.
    static void SetString(std::string_view key, std::string_view value);
    static void SetFloat(std::string_view key, float value);
    static void SetInt(std::string_view key, int value);
    [[nodiscard]] static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);

    // Forgets what was loaded, so the next call reads the (possibly new) config dir again.
    static void ResetForTests();
};

}  // namespace Engine
