#pragma once
// Progress kept on the account: one copy of the game's save file per account, with a version,
// and one backup. A write names the version it replaces and is refused when the account has
// moved on since (compare-and-set), so an older copy never overwrites a newer one; a write may
// keep the copy it replaces as the backup (a device that keeps its own progress over the
// account's). The routes are "/ucenter/save/get" and "/ucenter/save/put" (doc/service.md).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage.h"

namespace Service {

// The table, made by the schema's version 3 (storage.cpp runs it).
inline constexpr std::string_view kSavesSchema[] = {
    "CREATE TABLE account_saves (account_id BIGINT PRIMARY KEY REFERENCES accounts (id),"
    " version BIGINT NOT NULL, data TEXT NOT NULL, level BIGINT NOT NULL, stars BIGINT NOT NULL,"
    " device TEXT NOT NULL, updated BIGINT NOT NULL, backup_version BIGINT NOT NULL DEFAULT 0,"
    " backup_data TEXT, backup_level BIGINT, backup_stars BIGINT, backup_device TEXT,"
    " backup_updated BIGINT)",
};

struct SavedGame {
    int64_t version = 0;  // 0: none
    std::string data;     // the save file's text, as the game wrote it
    int64_t level = 1, stars = 0;
    std::string device;
    int64_t updated = 0;
};

struct SaveSlots {
    SavedGame current, backup;
};

class Saves {
public:
    static constexpr size_t kMaxBytes = 64 * 1024;  // a save of all 200 levels is about 6 KiB

    explicit Saves(Storage& storage) : storage_(storage) {}

    [[nodiscard]] SaveSlots Get(int64_t accountId);
    // Stores `game` as version base + 1 when the account's copy is version `base` (0: none yet);
    // gives the version now held either way, and whether it was this write.
    bool Put(int64_t accountId, int64_t base, const SavedGame& game, bool keepReplaced, int64_t now,
             int64_t& version);

private:
    Storage& storage_;
};

}  // namespace Service
