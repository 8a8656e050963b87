/*
 * Reads and writes the one cloud save an account has and answers the get and put requests for it.
 * A request is a set of plain strings, taken from a JSON body by FromJson or filled in elsewhere,
 * and SaveRoute checks the address limit first, then the token, then for a put each value, before
 * it calls Saves. Saves keeps no state but the storage reference, so the row in account_saves is
 * where competing devices meet. The WHERE clause or conflict rule of the single write statement
 * decides which of them wins.
 */
#include "saves.h"

#include <cmath>

#include "json/json.h"
#include "service.h"

namespace Service {

using namespace CorePlugin::Data::Json;

namespace {

// Reads six columns from position `at` in the order version, data, level, stars, device, updated,
// so both halves of the SELECT in Get must keep that order. A NULL number becomes the default of
// SavedGame, which is what the nullable backup columns hold until a backup is kept.
SavedGame FromRow(const Sql::Row& r, size_t at) {
    SavedGame g;
    g.version = r.IsNull(at) ? 0 : r.Int(at);
    g.data = r.Str(at + 1);
    g.level = r.IsNull(at + 2) ? 1 : r.Int(at + 2);
    g.stars = r.IsNull(at + 3) ? 0 : r.Int(at + 3);
    g.device = r.Str(at + 4);
    g.updated = r.IsNull(at + 5) ? 0 : r.Int(at + 5);
    return g;
}

// An account without a row gives 0, the same value a client names as `base` for its first save.
int64_t CurrentVersion(Sql::Conn& c, int64_t accountId) {
    Sql::Result r = c.Exec("SELECT version FROM account_saves WHERE account_id = ?", {accountId});
    return r.rows.empty() ? 0 : r.rows[0].Int(0);
}

}  // namespace

SaveSlots Saves::Get(int64_t accountId) {
    SaveSlots slots;
    storage_.WithConnection([&](Sql::Conn& c) {
        Sql::Result r = c.Exec(
            "SELECT version, data, level, stars, device, updated, backup_version, backup_data,"
            " backup_level, backup_stars, backup_device, backup_updated"
            " FROM account_saves WHERE account_id = ?",
            {accountId});
        // Without a row both slots keep version 0, which stands for no save.
        if (r.rows.empty()) return;
        slots.current = FromRow(r.rows[0], 0);
        slots.backup = FromRow(r.rows[0], 6);
    });
    return slots;
}

// One of three statements runs, and its change count tells whether `base` still matched. With base
// 3 and the row at 3, one row changes and the caller gets version 4; with the row at 5 nothing
// changes and it gets 5 and false. The stored time is `now`; game.version and game.updated are not
// read.
bool Saves::Put(int64_t accountId, int64_t base, const SavedGame& game, bool keepReplaced,
                int64_t now, int64_t& version) {
    bool stored = false;
    storage_.WithConnection([&](Sql::Conn& c) {
        // One statement each way, so two devices writing at once cannot both win.
        Sql::Result r;
        // Base 0 claims that the account has no save yet, so only an insert may succeed. When a
        // row is there already, DO NOTHING leaves the change count at 0 and the write is refused.
        if (base == 0) {
            r = c.Exec(
                "INSERT INTO account_saves (account_id, version, data, level, stars, device,"
                " updated) VALUES (?, 1, ?, ?, ?, ?, ?) ON CONFLICT (account_id) DO NOTHING",
                {accountId, game.data, game.level, game.stars, game.device, now});
        } else if (keepReplaced) {
            // SQL computes the right-hand sides from the row as it was before the update, so the
            // backup columns receive the old values even though the same statement replaces them.
            r = c.Exec(
                "UPDATE account_saves SET backup_version = version, backup_data = data,"
                " backup_level = level, backup_stars = stars, backup_device = device,"
                " backup_updated = updated, version = version + 1, data = ?, level = ?,"
                " stars = ?, device = ?, updated = ? WHERE account_id = ? AND version = ?",
                {game.data, game.level, game.stars, game.device, now, accountId, base});
        } else {
            // The backup columns are left out here, so a backup kept earlier survives ordinary
            // writes.
            r = c.Exec(
                "UPDATE account_saves SET version = version + 1, data = ?, level = ?, stars = ?,"
                " device = ?, updated = ? WHERE account_id = ? AND version = ?",
                {game.data, game.level, game.stars, game.device, now, accountId, base});
        }
        stored = r.changes == 1;
        // After a refusal the version comes from a second read: whatever the row holds at that
        // moment, or 0 when a non-zero base was named for an account without a row.
        version = stored ? base + 1 : CurrentVersion(c, accountId);
    });
    return stored;
}

// ---- routes ---------------------------------------------------------------------------------

void SaveRequest::FromJson(const std::string& body) {
    JObjectPtr in = JObject::OptParse(body, nullptr);
    if (!in) return;  // every field stays empty: refused as a bad request
    // Scalars of several kinds are turned into the strings a form post would carry, so SaveRoute
    // needs one set of checks for both. A value of another kind, such as an array, leaves its
    // field untouched.
    for (auto [key, field] : {std::pair{"token", &token},
                              {"base", &base},
                              {"data", &data},
                              {"level", &level},
                              {"stars", &stars},
                              {"keep", &keep},
                              {"device", &device}}) {
        JTokenPtr v = in[key];
        if (v->IsString()) {
            *field = v->AsString();
        } else if (v->IsBool()) {
            *field = v->OptBool(false) ? "1" : "0";
        } else if (auto d = v->IsNumber() ? v->GetDouble() : std::nullopt;
                   d && *d == std::floor(*d) && std::fabs(*d) < 1e15) {
            *field = std::to_string(static_cast<int64_t>(*d));
        }
    }
}

namespace {

std::string SaveReply(int code, const std::string& msg, const JTokenPtr& data = nullptr) {
    auto reply = JObject::New({{"code", code}, {"msg", msg}});
    reply->Set("data", data ? data : JTokenPtr(static_cast<const char*>(nullptr)));
    return reply->ToString();
}

// A whole number of at most 18 digits in [lo, hi], or nothing.
std::optional<int64_t> Whole(const std::string& s, int64_t lo, int64_t hi) {
    // Eighteen digits stay below int64's limit of about 9.2e18, so stoll cannot overflow. A sign,
    // a space or a point fails the digit test.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int64_t v = std::stoll(s);
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// Leaves out the save text and the device. SaveRoute adds the text for the current copy only, so a
// backup is announced without its content.
JObjectPtr Summary(const SavedGame& g) {
    return JObject::New(
        {{"version", g.version}, {"level", g.level}, {"stars", g.stars}, {"updated", g.updated}});
}

}  // namespace

std::string Server::SaveRoute(const SaveRequest& q) {
    int64_t now = Now();
    // Counted before the token is looked at, so requests with bad tokens use up the allowance too.
    // The "account" key is shared with logins and identity binding.
    if (!AddressAllowed("account", q.address, options_.addressLimit, options_.addressWindow, now))
        return SaveReply(5, "请求过于频繁，请稍后再试");
    if (q.token.size() != 32) return SaveReply(9, "登录已失效，请重新登录");
    auto account = storage_.AccountByToken(Security::Sha256Hex(q.token), now);
    if (!account) return SaveReply(9, "登录已失效，请重新登录");
    Saves saves(storage_);
    if (q.op == "get") {
        // An account that never saved still gets code 0, with version 0 and empty data.
        SaveSlots slots = saves.Get(account->id);
        auto data = Summary(slots.current);
        data->Set("data", slots.current.data);
        if (slots.backup.version > 0) data->Set("backup", Summary(slots.backup));
        return SaveReply(0, "", data);
    }
    // Any op other than "get" is treated as a write from here on. The cap on base leaves room for
    // the base + 1 that Put computes.
    auto base = Whole(q.base, 0, INT64_MAX / 2);
    auto level = Whole(q.level, 1, 1000000);
    auto stars = Whole(q.stars, 0, 100000000);
    if (!base || !level || !stars || (q.keep != "0" && q.keep != "1") || q.device.size() > 128)
        return SaveReply(1, "请求参数错误");
    if (q.data.size() > Saves::kMaxBytes) return SaveReply(15, "存档过大");
    // Kept as the game wrote it; only a JSON object is a save file.
    if (q.data.empty() || !JObject::OptParse(q.data, nullptr)) return SaveReply(1, "存档内容无效");
    SavedGame game{0, q.data, *level, *stars, q.device, now};
    int64_t version = 0;
    // On a conflict the reply carries the version now held, which is the base a later write has to
    // name.
    if (!saves.Put(account->id, *base, game, q.keep == "1", now, version))
        return SaveReply(14, "云端存档已被其他设备更新", JObject::New({{"version", version}}));
    return SaveReply(0, "", JObject::New({{"version", version}}));
}

}  // namespace Service
