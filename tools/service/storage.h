#pragma once
// What the service keeps: sessions and their log entries, remote configuration, the catalogue
// and orders, redeem codes, house adverts, accounts and login attempts. One implementation over
// a pool of connections of either database (see sql.h); every operation that changes several
// rows runs in one transaction, so a refusal changes nothing.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sql.h"

namespace Service {

// The schema version this build migrates to.
inline constexpr int kSchemaVersion = 1;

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

class Storage {
public:
    using Opener = std::function<std::unique_ptr<Sql::Conn>()>;
    // Opens `connections` connections and migrates the schema with the first one; with
    // `openReplica`, as many again to a read replica for the reads that may lag a moment
    // (catalogue, configuration, advert pictures).
    Storage(Opener open, int connections, Opener openReplica = {});
    static std::unique_ptr<Storage> Sqlite(const std::string& path, int connections = 4);
    static std::unique_ptr<Storage> Postgres(const std::string& conninfo, int connections = 4,
                                             const std::string& replica = {});

    [[nodiscard]] int SchemaVersion();

    // ---- logs
    // Stores the entries of one upload together; an open entry with `session` records the device.
    void AddLogs(const std::vector<LogEntry>& entries, const std::optional<SessionInfo>& session,
                 int64_t now);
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
    std::vector<Order> Orders(const std::string& appId, const std::string& state);

    // ---- redeem codes
    void AddRedeemCode(const std::string& appId, const std::string& code,
                       const std::string& rewards, int64_t uses, int64_t expires);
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
    void BindCard(int64_t accountId, const std::string& cardHash);
    // A new password hash; every token of the account stops working.
    void SetPassword(int64_t accountId, const std::string& pwdHash);
    std::vector<Account> AccountsNamed(const std::string& username);
    // Counts an attempt under `key` in a window of `window` seconds; gives the count in the
    // current window, this attempt included.
    int64_t CountAttempt(const std::string& key, int64_t now, int64_t window);
    int64_t Attempts(const std::string& key, int64_t now, int64_t window);
    void ClearAttempts(const std::string& key);

    // ---- feedback
    void AddFeedback(const std::string& appId, const std::string& udid, const std::string& uid,
                     const std::string& text, int64_t now);

private:
    class Lease;
    struct Pool {
        std::mutex mutex;
        std::condition_variable free;
        std::vector<std::unique_ptr<Sql::Conn>> idle;
    };
    void Migrate(Sql::Conn& c);
    Sql::Dialect dialect_ = Sql::Dialect::Sqlite;
    Pool write_, read_;
    bool hasReplica_ = false;
};

}  // namespace Service
