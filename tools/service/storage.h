#pragma once
// What the service keeps: sessions and their log entries, remote configuration, the catalogue
// and orders, redeem codes, house adverts, accounts and login attempts. One implementation over
// a pool of connections of either database (see sql.h); every operation that changes several
// rows runs in one transaction, so a refusal changes nothing.
//
// Log entries go to one writer thread with a connection of its own, which stores whatever
// uploads are waiting in one transaction and then tells each one. On SQLite the process's
// writers take turns on a mutex (one writer at a time is all SQLite allows; queueing here costs
// no busy back-off sleeps), and a background thread checkpoints the write-ahead log so no
// writer pays for it.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sql.h"

namespace Service {

// The schema version this build migrates to.
inline constexpr int kSchemaVersion = 3;

struct LogEntry {
    std::string type;  // "open", "close", "login"
    std::string sid;
    int64_t time = 0;
    std::string uid;
    std::string body;  // the entry as JSON text
};

struct SessionInfo {
    std::string appId, udid, pkgType, pkgVersion, info;
};

struct Product {
    int64_t id = 0;
    std::string name;
    std::string payload;  // JSON text of [[kind, amount], ...]
    std::string info;     // JSON text of the info object
    double usPrice = 0, cnPrice = 0;
    int64_t orderIndex = 0;
    std::string storeId;
};

struct Order {
    std::string orderId, appId, pkgType, udid, uid, payType, state, txnId, payload;
    int64_t productId = 0, count = 0, created = 0, paidAt = 0, deliveredAt = 0;
    double usPrice = 0, cnPrice = 0;
};

struct PaidOrder {
    std::string orderId;
    std::string payload;
    int64_t count = 0;
};

enum class PayResult { Paid, UnknownOrder, AlreadyPaid, AmountMismatch };

enum class RedeemResult { Ok, NoSuchCode, Expired, UsedUp, AlreadyUsed };

struct Advert {
    int64_t id = 0;
    std::string appId;
    int64_t type = 2;
    std::string url;
    std::string imageType;  // MIME type of the stored picture ("" when it has none)
};

struct Account {
    int64_t id = 0;
    std::string appId, username, pwdHash, openId, device, cardHash;
    bool visitor = false, idCard = false;
};

// A change to an account that support may need to trace ("password reset", "identity bound",
// "identity replaced").
struct AccountChange {
    std::string change, address;
    int64_t at = 0;
};

// Whether the uploads of one group were stored; given to each upload's callback.
using LogsDone = std::function<void(bool stored)>;

class Storage {
public:
    using Opener = std::function<std::unique_ptr<Sql::Conn>()>;
    // Opens `connections` connections and migrates the schema with the first one; with
    // `openReplica`, as many again to a read replica for the reads that may lag a moment
    // (catalogue, configuration, advert pictures).
    Storage(Opener open, int connections, Opener openReplica = {});
    ~Storage();
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;
    static std::unique_ptr<Storage> Sqlite(const std::string& path, int connections = 4);
    static std::unique_ptr<Storage> Postgres(const std::string& conninfo, int connections = 4,
                                             const std::string& replica = {});

    [[nodiscard]] int SchemaVersion();

    // ---- logs
    // Stores the entries of one upload together; an open entry with `session` records the device.
    // Waits for the commit; throws when it failed.
    void AddLogs(const std::vector<LogEntry>& entries, const std::optional<SessionInfo>& session,
                 int64_t now);
    // The same without waiting: `done` runs on the writer's thread once the upload's group has
    // committed (true) or could not be stored (false). An upload that fails alone does not
    // fail the others of its group.
    void SubmitLogs(std::vector<LogEntry> entries, std::optional<SessionInfo> session, int64_t now,
                    LogsDone done);
    void Alive(const std::string& sid, int64_t now);
    // The app a session belongs to ("" when unknown).
    std::string SessionApp(const std::string& sid);
    int64_t CountEvents(const std::string& sid = "");
    // Drops log entries received before `before`; gives how many went. On PostgreSQL whole
    // days go by dropping their partition.
    int64_t PurgeEvents(int64_t before);
    // Drops what only matters for a while: sessions not seen since `before`, expired tokens and
    // rate-limit windows older than a day.
    void PurgeStale(int64_t before, int64_t now);
    // PostgreSQL: makes the day partitions of today and the next two days (nothing on SQLite).
    void MaintainPartitions(int64_t now);
    // PostgreSQL: the days that have a partition, ascending.
    std::vector<int64_t> EventPartitions();

    // ---- configuration ("remote" is sent to the game, "service" steers the service itself)
    void SetConfig(const std::string& appId, const std::string& scope, const std::string& key,
                   const std::string& jsonValue);
    // (key, JSON text) pairs.
    std::vector<std::pair<std::string, std::string>> Config(const std::string& appId,
                                                            const std::string& scope);

    // ---- catalogue and orders
    void ReplaceCatalogue(const std::string& appId, const std::vector<Product>& products);
    std::vector<Product> Catalogue(const std::string& appId);
    std::optional<Product> FindProduct(const std::string& appId, int64_t id);
    void CreateOrder(const Order& order);
    std::optional<Order> FindOrder(const std::string& orderId);
    PayResult MarkPaid(const std::string& orderId, const std::string& txnId, int64_t cents,
                       int64_t now);
    // Marks every paid, undelivered order of the device as delivered and gives them.
    std::vector<PaidOrder> TakePaid(const std::string& appId, const std::string& udid, int64_t now);
    // The two-step hand-out: the paid orders of a device stay listed (with their ids) until the
    // game confirms them, so an answer lost to a crash is asked for again.
    std::vector<PaidOrder> ListPaid(const std::string& appId, const std::string& udid);
    // Marks those of the ids that are paid orders of this device delivered; gives those.
    std::vector<std::string> ConfirmDelivered(const std::string& appId, const std::string& udid,
                                              const std::vector<std::string>& orderIds,
                                              int64_t now);
    std::vector<Order> Orders(const std::string& appId, const std::string& state);

    // ---- redeem codes
    // Players type codes in any case: a code is found by its exact spelling, else by the one
    // stored that differs from it only in case (the first in order when several do). Uses are
    // kept under the stored spelling, so "once" and "ONCE" are one code for one-use-per-player.
    void AddRedeemCode(const std::string& appId, const std::string& code,
                       const std::string& rewards, int64_t uses, int64_t expires);
    // A code as typed, without the spaces around it.
    static std::string TrimmedRedeemCode(std::string_view typed);
    // The stored spelling of the code, or none.
    std::optional<std::string> FindRedeemCode(const std::string& appId, const std::string& code);
    RedeemResult UseRedeemCode(const std::string& appId, const std::string& code,
                               const std::string& player, int64_t now, std::string& rewards);

    // ---- house adverts
    int64_t AddAdvert(const Advert& ad, const std::string& image);
    // The advert to show the device: the newest one it has not been rewarded for, else the
    // newest one; `rewarded` tells which.
    std::optional<Advert> PickAdvert(const std::string& appId, const std::string& udid,
                                     bool& rewarded);
    std::optional<Advert> FindAdvert(const std::string& appId, int64_t id);
    std::optional<std::pair<std::string, std::string>> AdvertImage(int64_t id);  // (type, bytes)
    // True the first time this device claims this advert.
    bool ClaimAdvertReward(const std::string& appId, const std::string& udid, int64_t advId,
                           int64_t now);

    // ---- accounts
    // False when the name is taken.
    bool CreateAccount(Account& account, int64_t now);
    std::optional<Account> FindAccount(const std::string& appId, const std::string& username);
    std::optional<Account> AccountByToken(const std::string& tokenHash, int64_t now);
    void AddToken(int64_t accountId, const std::string& tokenHash, int64_t expires);
    // Binds an identity (its keyed hash). With `keepToken`, a replaced identity ends every
    // other token of the account.
    void BindCard(int64_t accountId, const std::string& cardHash,
                  const std::optional<std::string>& keepToken = std::nullopt);
    // A new password hash; every token of the account stops working.
    void SetPassword(int64_t accountId, const std::string& pwdHash);
    void AddAccountChange(int64_t accountId, const std::string& change, const std::string& address,
                          int64_t now);
    std::vector<AccountChange> AccountChanges(int64_t accountId);
    // Rewrites every identity hash not yet keyed with `key` (its old unkeyed digest goes in);
    // gives how many changed. Keyed hashes carry the prefix "k1:".
    int64_t KeyCardHashes(const std::function<std::string(const std::string& old)>& key);
    // The fingerprint of a secret the data depends on: stored the first time, compared after.
    // False when the database was made with another secret.
    bool CheckSecret(const std::string& name, const std::string& fingerprint);
    std::vector<Account> AccountsNamed(const std::string& username);
    // Counts an attempt under `key` in a window of `window` seconds; gives the count in the
    // current window, this attempt included.
    int64_t CountAttempt(const std::string& key, int64_t now, int64_t window);
    int64_t Attempts(const std::string& key, int64_t now, int64_t window);
    // Takes one attempt back (one that turned out fine).
    void UncountAttempt(const std::string& key);
    void ClearAttempts(const std::string& key);

    // ---- feedback
    void AddFeedback(const std::string& appId, const std::string& udid, const std::string& uid,
                     const std::string& text, int64_t now);

    // Runs `fn` on a connection of the primary: the tables other files own (saves.cpp).
    void WithConnection(const std::function<void(Sql::Conn&)>& fn);

private:
    class Lease;
    class LogWriter;
    enum class Use { Read, Write, LaggingRead };
    struct Pool {
        std::mutex mutex;
        std::condition_variable free;
        std::vector<std::unique_ptr<Sql::Conn>> idle;
    };
    void Migrate(Sql::Conn& c);
    void Checkpoints(Opener open);
    Sql::Dialect dialect_ = Sql::Dialect::Sqlite;
    Pool write_, read_;
    bool hasReplica_ = false;
    std::mutex sqliteWrite_;  // SQLite: one writer of this process at a time
    std::unique_ptr<LogWriter> logs_;
    // SQLite: the thread that checkpoints the write-ahead log.
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
};

}  // namespace Service
