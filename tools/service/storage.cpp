/*
 * Keeps the service's sessions, log entries, settings, products, orders, redeem codes, adverts and
 * accounts. An operation takes a pooled connection through a Lease, runs its statements, inside a
 * Tx where several must hold together, and gives the connection back. Log entries go another way:
 * they queue for one writer thread with its own connection, which commits many uploads at once and
 * reports to each. On SQLite the pool's writers, the log writer and the thread that copies the
 * write-ahead log back take turns through one mutex. The constructor migrates the schema before it
 * opens further connections.
 */
#include "storage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <string_view>
#include <tuple>

#include "saves.h"

namespace Service {

using Sql::Blob;
using Sql::Conn;
using Sql::Dialect;
using Sql::Param;
using Sql::Result;

namespace {

// Version 1. "{id}" is an auto-numbered key, "{blob}" a byte column, in each dialect.
constexpr std::string_view kSchemaV1[] = {
    "CREATE TABLE sessions (sid TEXT PRIMARY KEY, app_id TEXT NOT NULL, udid TEXT NOT NULL,"
    " pkg_type TEXT NOT NULL, pkg_version TEXT NOT NULL, info TEXT NOT NULL,"
    " started BIGINT NOT NULL, last_seen BIGINT NOT NULL)",
    "{events}",
    "CREATE INDEX events_day ON events (day)",
    "CREATE INDEX events_sid ON events (sid)",
    "CREATE TABLE config (app_id TEXT NOT NULL, scope TEXT NOT NULL, key TEXT NOT NULL,"
    " value TEXT NOT NULL, PRIMARY KEY (app_id, scope, key))",
    "CREATE TABLE products (app_id TEXT NOT NULL, id BIGINT NOT NULL, name TEXT NOT NULL,"
    " payload TEXT NOT NULL, info TEXT NOT NULL, us_price DOUBLE PRECISION NOT NULL,"
    " cn_price DOUBLE PRECISION NOT NULL, order_index BIGINT NOT NULL, store_id TEXT NOT NULL,"
    " PRIMARY KEY (app_id, id))",
    "CREATE TABLE orders (order_id TEXT PRIMARY KEY, app_id TEXT NOT NULL,"
    " pkg_type TEXT NOT NULL, udid TEXT NOT NULL, uid TEXT NOT NULL, product_id BIGINT NOT NULL,"
    " count BIGINT NOT NULL, pay_type TEXT NOT NULL, us_price DOUBLE PRECISION NOT NULL,"
    " cn_price DOUBLE PRECISION NOT NULL, payload TEXT NOT NULL, state TEXT NOT NULL,"
    " txn_id TEXT UNIQUE, created BIGINT NOT NULL, paid_at BIGINT, delivered_at BIGINT)",
    "CREATE INDEX orders_device ON orders (app_id, udid, state)",
    "CREATE TABLE redeem_codes (app_id TEXT NOT NULL, code TEXT NOT NULL,"
    " rewards TEXT NOT NULL, uses_left BIGINT NOT NULL, expires BIGINT NOT NULL,"
    " PRIMARY KEY (app_id, code))",
    "CREATE TABLE redeem_uses (app_id TEXT NOT NULL, code TEXT NOT NULL, player TEXT NOT NULL,"
    " used BIGINT NOT NULL, PRIMARY KEY (app_id, code, player))",
    "CREATE TABLE adverts (id {id}, app_id TEXT NOT NULL, type BIGINT NOT NULL,"
    " url TEXT NOT NULL, image {blob}, image_type TEXT NOT NULL)",
    "CREATE TABLE advert_rewards (app_id TEXT NOT NULL, udid TEXT NOT NULL,"
    " adv_id BIGINT NOT NULL, claimed BIGINT NOT NULL, PRIMARY KEY (app_id, udid, adv_id))",
    "CREATE TABLE accounts (id {id}, app_id TEXT NOT NULL, username TEXT NOT NULL,"
    " pwd_hash TEXT NOT NULL, open_id TEXT NOT NULL UNIQUE, device TEXT NOT NULL,"
    " visitor BIGINT NOT NULL, card_hash TEXT, created BIGINT NOT NULL,"
    " UNIQUE (app_id, username))",
    "CREATE TABLE tokens (token_hash TEXT PRIMARY KEY,"
    " account_id BIGINT NOT NULL REFERENCES accounts (id), expires BIGINT NOT NULL)",
    "CREATE TABLE attempts (key TEXT PRIMARY KEY, window_start BIGINT NOT NULL,"
    " count BIGINT NOT NULL)",
    "CREATE TABLE feedback (id {id}, app_id TEXT NOT NULL, udid TEXT NOT NULL,"
    " uid TEXT NOT NULL, body TEXT NOT NULL, created BIGINT NOT NULL)",
};

// Version 2: the fingerprints of the secrets the data depends on, the account change log, and
// redeem uses kept per player key ("device:..." or "account:..."; version 1 kept the uid, which
// the game fills with its device id).
constexpr std::string_view kSchemaV2[] = {
    "CREATE TABLE service_secrets (name TEXT PRIMARY KEY, fingerprint TEXT NOT NULL)",
    "CREATE TABLE account_changes (id {id}, account_id BIGINT NOT NULL, change TEXT NOT NULL,"
    " address TEXT NOT NULL, at BIGINT NOT NULL)",
    "CREATE INDEX account_changes_account ON account_changes (account_id)",
    "UPDATE redeem_uses SET player = 'device:' || player",
    "{drop events_sid}",
};

// Log entries; on PostgreSQL one partition per day received (see MaintainPartitions), with a
// default partition for a day whose partition is not there yet.
constexpr std::string_view kEventsColumns =
    "day BIGINT NOT NULL, received BIGINT NOT NULL, sid TEXT NOT NULL, type TEXT NOT NULL,"
    " etime BIGINT NOT NULL, uid TEXT NOT NULL, body TEXT NOT NULL";

// Turns one schema entry into a statement for the given database. Two entries are markers for a
// whole statement and must match exactly; in the others the tokens are replaced, so "id {id}"
// becomes "id BIGSERIAL PRIMARY KEY" on PostgreSQL.
std::string ForDialect(std::string_view sql, Dialect d) {
    std::string out(sql);
    // SQLite has one writer: an index on the random session ids cost it half its time per
    // entry, and no query of the service reads entries by session (support filters a day).
    // PostgreSQL's writers run side by side and keep it, per day partition.
    if (out == "{drop events_sid}")
        return d == Dialect::Sqlite ? "DROP INDEX IF EXISTS events_sid" : "SELECT 1";
    if (out == "{events}") {
        if (d == Dialect::Sqlite)
            return "CREATE TABLE events (id INTEGER PRIMARY KEY AUTOINCREMENT, " +
                   std::string(kEventsColumns) + ")";
        // PostgreSQL wants the partition column in a partitioned table's primary key, hence (id,
        // day).
        return "CREATE TABLE events (id BIGSERIAL, " + std::string(kEventsColumns) +
               ", PRIMARY KEY (id, day)) PARTITION BY RANGE (day)";
    }
    auto replace = [&](std::string_view token, std::string_view with) {
        // Each search starts again from the front, so a replacement must not contain its own token
        // or the loop would never end.
        for (size_t at; (at = out.find(token)) != std::string::npos;)
            out.replace(at, token.size(), with);
    };
    replace("{id}",
            d == Dialect::Sqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
    replace("{blob}", d == Dialect::Sqlite ? "BLOB" : "BYTEA");
    return out;
}

// Seventeen significant digits bring a finite double back unchanged: 0.99 is written as
// 0.98999999999999999, which reads back as the same value.
std::string Num(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Prices come back as text like the other columns; null reads as 0.
double Dbl(const Sql::Row& r, size_t i) {
    return r.IsNull(i) ? 0.0 : std::strtod(r.Str(i).c_str(), nullptr);
}

// A transaction that ends in a rollback unless committed (refusals roll back without throwing).
class Tx {
public:
    // When Begin throws, the object never exists and no rollback is tried. Declared after the
    // Lease it uses, a Tx is destroyed before it, so the rollback runs while the connection and
    // the write turn are still held.
    explicit Tx(Conn& c) : c_(c) { c_.Begin(); }
    ~Tx() {
        // The destructor may run while another exception is on its way and must not throw, so a
        // failed rollback is dropped.
        if (!done_) try {
                c_.Rollback();
            } catch (...) {
            }
    }
    void Commit() {
        c_.Commit();
        // Set only once the commit went through: a commit that throws is still followed by a
        // rollback.
        done_ = true;
    }

private:
    Conn& c_;
    bool done_ = false;
};

}  // namespace

// One connection of a pool, handed back when the operation ends. Reads that may lag a moment
// behind the last write take a replica's connection when there are replicas. On SQLite a lease
// for writing also holds the process's write turn for as long as it lasts.
class Storage::Lease {
public:
    // Use::Read takes a connection of the primary pool without the write turn; without replicas a
    // lagging read does the same. Leases must not be nested in one thread: the inner one could
    // wait for ever for the connection or the turn that the outer one holds.
    explicit Lease(Storage& s, Use use = Use::Write)
        : pool_(use == Use::LaggingRead && s.hasReplica_ ? s.read_ : s.write_) {
        {
            std::unique_lock lock(pool_.mutex);
            // Blocks until some operation hands a connection back; there is no time limit.
            pool_.free.wait(lock, [this] { return !pool_.idle.empty(); });
            c_ = std::move(pool_.idle.back());
            pool_.idle.pop_back();
        }
        // The connection first, then the turn: a lease that has its turn waits for nothing else.
        if (use == Use::Write && s.dialect_ == Dialect::Sqlite)
            turn_ = std::unique_lock(s.sqliteWrite_);
    }
    ~Lease() {
        // Given up before the connection goes back, so a writer that picks the connection up does
        // not find the turn still held by this lease.
        if (turn_.owns_lock()) turn_.unlock();
        {
            std::lock_guard lock(pool_.mutex);
            pool_.idle.push_back(std::move(c_));
        }
        // One connection came back, so one waiter is enough.
        pool_.free.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Conn& operator*() { return *c_; }
    Conn* operator->() { return c_.get(); }

private:
    Pool& pool_;
    std::unique_ptr<Conn> c_;
    std::unique_lock<std::mutex> turn_;
};

namespace {

// Rows per multi-row statement of the log writer: one round trip to PostgreSQL carries this many.
constexpr size_t kRowsPerStatement = 100;

// "INSERT ... VALUES (?, ...), (?, ...) <suffix>" for 1..kRowsPerStatement rows, made once.
class MultiRowInsert {
public:
    // The row list grows by one row per round, and each length is kept with head and tail around
    // it: with two columns, the text for two rows holds "(?, ?), (?, ?)". A fixed text per row
    // count lets the connection's statement cache find it again, at most 100 statements per table.
    MultiRowInsert(std::string head, size_t columns, std::string tail) {
        std::string row = "(";
        for (size_t c = 0; c < columns; ++c) row += c ? ", ?" : "?";
        row += ")";
        std::string values;
        // Indexed by the row count itself. Entry 0 stays empty, so nobody may ask for 0 rows.
        texts_.resize(kRowsPerStatement + 1);
        for (size_t n = 1; n <= kRowsPerStatement; ++n) {
            values += (n > 1 ? ", " : "") + row;
            texts_[n] = head + values + tail;
        }
    }
    const std::string& operator()(size_t rows) const { return texts_[rows]; }

private:
    std::vector<std::string> texts_;
};

const MultiRowInsert kInsertEvents(
    "INSERT INTO events (day, received, sid, type, etime, uid, body) VALUES ", 7, "");
const MultiRowInsert kUpsertSessions(
    "INSERT INTO sessions (sid, app_id, udid, pkg_type, pkg_version, info, started, last_seen)"
    " VALUES ",
    8, " ON CONFLICT (sid) DO UPDATE SET last_seen = excluded.last_seen");

constexpr size_t kGroupRows = 20000;  // log entries in one transaction at most

}  // namespace

// The one writer of log entries: it takes every upload waiting, stores them in one transaction
// and tells each one. Each upload waits for the commit that holds it, so a group costs one
// commit however many uploads it carries.
class Storage::LogWriter {
public:
    // The thread starts in this initializer list and reads storage_.dialect_ when it stores, so
    // the Storage must have set it before it makes its LogWriter.
    LogWriter(Storage& s, std::unique_ptr<Conn> conn)
        : storage_(s), c_(std::move(conn)), thread_([this] { Run(); }) {}
    // Run leaves its loop only when stop_ is set and the queue is empty, so the join waits until
    // the uploads still queued were tried and their callbacks told.
    ~LogWriter() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    // Only queues the upload and returns. done runs later, on the writer's thread, with the
    // outcome.
    void Submit(std::vector<LogEntry> entries, std::optional<SessionInfo> session, int64_t now,
                LogsDone done) {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back({std::move(entries), std::move(session), now, std::move(done)});
        }
        wake_.notify_one();
    }

private:
    struct Upload {
        std::vector<LogEntry> entries;
        std::optional<SessionInfo> session;
        int64_t now = 0;
        LogsDone done;
    };

    // Uploads that arrive during a commit gather in the queue and form the next group, so groups
    // grow with the load without any timer.
    void Run() {
        for (;;) {
            std::vector<Upload> group;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;  // stopping, everything stored
                size_t rows = 0;
                // The first upload is taken whatever its size, or one above kGroupRows would never
                // leave the queue. With 15000, 4000 and 2000 entries waiting, the first two make a
                // group of 19000; the third would bring it to 21000 and waits for the next.
                while (!queue_.empty() &&
                       (group.empty() || rows + queue_.front().entries.size() <= kGroupRows)) {
                    rows += queue_.front().entries.size();
                    group.push_back(std::move(queue_.front()));
                    queue_.pop_front();
                }
            }
            // The mutex is free during Store and the callbacks, so Submit does not wait for the
            // disk. After a failure each upload is stored alone, which for a group of one is
            // simply a second try.
            if (Store(group.data(), group.size())) {
                for (Upload& u : group) Tell(u, true);
                continue;
            }
            // One bad upload must not cost the others theirs: each alone.
            for (Upload& u : group) Tell(u, Store(&u, 1));
        }
    }

    // An exception leaving the thread's function would end the process, so what a callback throws
    // stops here. A slow callback holds up the next group.
    static void Tell(Upload& u, bool stored) {
        if (!u.done) return;
        try {
            u.done(stored);
        } catch (...) {
        }
    }

    // Stores all the given uploads or none: an error rolls back and gives false. The uploads must
    // stay unchanged throughout, because the parameters and the session map borrow their texts.
    bool Store(Upload* uploads, size_t count) {
        try {
            // Declared before the Tx and so destroyed after it: the turn ends only once the
            // transaction is committed or rolled back.
            std::unique_lock<std::mutex> turn;
            if (storage_.dialect_ == Dialect::Sqlite)
                turn = std::unique_lock(storage_.sqliteWrite_);
            Tx tx(*c_);
            std::vector<Param> params;
            params.reserve(kRowsPerStatement * 8);
            size_t rows = 0;
            // Runs the gathered rows with the text made for exactly that number. params and rows
            // are reset together, since the statement needs as many values as it has placeholders.
            auto flush = [&](const MultiRowInsert& sql) {
                if (rows == 0) return;
                c_->Exec(sql(rows), params);
                params.clear();
                rows = 0;
            };
            for (size_t i = 0; i < count; ++i) {
                const Upload& u = uploads[i];
                // The day comes from the time of receipt, not from the entry's own time: an upload
                // received at 1700000000 belongs to day 19675. PurgeEvents relies on this when it
                // drops whole days.
                for (const LogEntry& e : u.entries) {
                    // Borrowed, not copied: the uploads outlive the statement.
                    params.insert(params.end(), {u.now / 86400, u.now, Sql::TextView{e.sid},
                                                 Sql::TextView{e.type}, e.time,
                                                 Sql::TextView{e.uid}, Sql::TextView{e.body}});
                    if (++rows == kRowsPerStatement) flush(kInsertEvents);
                }
            }
            // The remainder: 250 entries run as 100, 100 and 50. It also leaves params empty for
            // the sessions, whose rows have eight values instead of seven.
            flush(kInsertEvents);
            // One row per session: a statement may not upsert the same row twice. The first
            // open entry gives the start, the last upload the time last seen.
            struct Seen {
                const LogEntry* open;
                const Upload* upload;
                int64_t lastSeen;
            };
            std::vector<Seen> sessions;
            // Gives each session id its place in the vector above, which keeps the order in which
            // the sessions were first met.
            std::map<std::string_view, size_t> bySid;
            for (size_t i = 0; i < count; ++i) {
                const Upload& u = uploads[i];
                // The entries of such an upload were stored above all the same; only the session
                // row is left out.
                if (!u.session) continue;
                for (const LogEntry& e : u.entries) {
                    // Only an "open" entry writes a session row. An upload without one leaves
                    // last_seen as it is.
                    if (e.type != "open") continue;
                    auto [it, fresh] = bySid.emplace(e.sid, sessions.size());
                    if (fresh)
                        sessions.push_back({&e, &u, u.now});
                    else
                        sessions[it->second].lastSeen =
                            std::max(sessions[it->second].lastSeen, u.now);
                }
            }
            for (const Seen& seen : sessions) {
                // For a session already in the table the upsert changes last_seen alone, so its
                // start and its details stay as first stored.
                const SessionInfo& info = *seen.upload->session;
                params.insert(params.end(),
                              {Sql::TextView{seen.open->sid}, Sql::TextView{info.appId},
                               Sql::TextView{info.udid}, Sql::TextView{info.pkgType},
                               Sql::TextView{info.pkgVersion}, Sql::TextView{info.info},
                               seen.open->time, seen.lastSeen});
                if (++rows == kRowsPerStatement) flush(kUpsertSessions);
            }
            flush(kUpsertSessions);
            // Nothing is reported as stored before this returns, so a callback that gets true can
            // count on a finished commit.
            tx.Commit();
            return true;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "[service] could not store %zu upload(s): %s\n", count, e.what());
            return false;
        }
    }

    Storage& storage_;
    std::unique_ptr<Conn> c_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Upload> queue_;
    bool stop_ = false;
    std::thread thread_;  // last: starts once the rest is in place
};

// The order matters: the first connection migrates before the others open, and the two threads
// start only when the pools are filled and dialect_ is set.
Storage::Storage(Opener open, int connections, Opener openReplica) {
    auto first = open();
    dialect_ = first->dialect();
    Migrate(*first);
    // SQLite: checkpoints are the checkpointer's, so no commit stops to copy the log back.
    auto prepare = [this](std::unique_ptr<Conn> c) {
        if (dialect_ == Dialect::Sqlite) {
            c->Exec("PRAGMA wal_autocheckpoint=0");
            c->Exec(
                "PRAGMA journal_size_limit=67108864");  // a log started afresh shrinks to 64 MiB
        }
        return c;
    };
    // The migrating connection becomes the pool's first, which is why the loop below starts at 1.
    write_.idle.push_back(prepare(std::move(first)));
    for (int i = 1; i < connections; ++i) write_.idle.push_back(prepare(open()));
    if (openReplica) {
        // Replicas skip prepare, whose settings concern SQLite alone.
        for (int i = 0; i < connections; ++i) read_.idle.push_back(openReplica());
        hasReplica_ = true;
    }
    // The log writer's connection comes on top of the pool's, so uploads do not use up the
    // connections that the other operations wait for.
    auto writer = prepare(open());
    if (dialect_ == Dialect::Sqlite) writer->Exec("PRAGMA cache_size=-32768");  // 32 MiB
    logs_ = std::make_unique<LogWriter>(*this, std::move(writer));
    if (dialect_ == Dialect::Sqlite)
        checkpointer_ = std::thread([this, open] { Checkpoints(open); });
}

// Both threads are joined here, before the members they use are destroyed.
Storage::~Storage() {
    logs_.reset();  // stores what is still waiting
    {
        std::lock_guard lock(checkpointMutex_);
        // Set under the mutex under which the checkpointer tests it, so the wake-up cannot fall
        // between its test and its wait.
        stopping_ = true;
    }
    checkpointWake_.notify_all();
    if (checkpointer_.joinable()) checkpointer_.join();
}

// Copies committed pages from the write-ahead log back into the database four times a second,
// beside the writers. A passive checkpoint never makes a writer wait, but while writes go on
// it never reaches the log's end either, and only a log checkpointed to its end starts over
// from its beginning: under steady uploads it would grow without bound (and its index with it,
// in memory). So once the passive rounds have nearly caught up, the last few pages are copied
// during the process's write turn; the next commit then starts the log afresh.
void Storage::Checkpoints(Opener open) {
    std::unique_ptr<Conn> c;
    try {
        // A connection of its own, so a long checkpoint does not occupy one of the pool's. If it
        // cannot be opened the thread ends and the service goes on without checkpoints.
        c = open();
        c->Exec("PRAGMA wal_autocheckpoint=0");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "[service] no checkpoints: %s\n", e.what());
        return;
    }
    // Pages in the log, and pages of it already in the database.
    auto checkpoint = [&c]() -> std::pair<int64_t, int64_t> {
        Result r = c->Exec("PRAGMA wal_checkpoint(PASSIVE)");
        if (r.rows.empty()) return {0, 0};
        return {r.rows[0].Int(1), r.rows[0].Int(2)};
    };
    constexpr int64_t kCaughtUp = 256;  // pages (1 MiB) left to copy while writers wait
    for (;;) {
        {
            std::unique_lock lock(checkpointMutex_);
            // True only when stopping; a timeout gives false and a round follows.
            if (checkpointWake_.wait_for(lock, std::chrono::milliseconds(250),
                                         [this] { return stopping_; }))
                return;
        }
        try {
            auto [log, done] = checkpoint();
            // Each round copies what was committed during the one before. With 5000 pages logged
            // and 3000 copied, 2000 are left and another round runs; at 5100 and 4900 only 200 are
            // left and the loop ends. The limit of 20 keeps steady writes from holding it here: it
            // then tries again after the next wait.
            for (int round = 0; round < 20 && log - done > kCaughtUp; ++round)
                std::tie(log, done) = checkpoint();
            if (log > 0 && log - done <= kCaughtUp) {
                // With the turn held, no writer of this process adds pages, so this pass can reach
                // the log's end unless a reader still needs older pages.
                std::lock_guard turn(sqliteWrite_);
                checkpoint();
            }
        } catch (const std::exception&) {
            // Busy or short of disk: the next round tries again.
        }
    }
}

std::unique_ptr<Storage> Storage::Sqlite(const std::string& path, int connections) {
    // The path is captured by value: the checkpointer calls its copy of the opener on its own
    // thread, when this function may long have returned.
    return std::make_unique<Storage>([path] { return Sql::OpenSqlite(path); }, connections);
}

std::unique_ptr<Storage> Storage::Postgres(const std::string& conninfo, int connections,
                                           const std::string& replica) {
    Opener openReplica;
    // Left unset for an empty string, and lagging reads then go to the primary.
    if (!replica.empty()) openReplica = [replica] { return Sql::OpenPostgres(replica); };
    return std::make_unique<Storage>([conninfo] { return Sql::OpenPostgres(conninfo); },
                                     connections, openReplica);
}

// Brings the database to kSchemaVersion in one transaction. Both databases roll back table changes
// too, so a failed step leaves the old version whole. A new database counts as version 0 and runs
// all the steps, one at version 1 only the second and third.
void Storage::Migrate(Conn& c) {
    Tx tx(c);
    // Two processes starting together on one PostgreSQL database migrate one after the other.
    if (c.dialect() == Dialect::Postgres) c.Exec("SELECT pg_advisory_xact_lock(7431)");
    c.Exec("CREATE TABLE IF NOT EXISTS schema_version (version BIGINT NOT NULL)");
    // Read after the lock is held, so a process that had to wait sees the version the other one
    // wrote and skips the steps already done.
    Result r = c.Exec("SELECT version FROM schema_version");
    int64_t version = r.rows.empty() ? 0 : r.rows[0].Int(0);
    // Refuses to start rather than write to tables whose newer layout this code does not know.
    if (version > kSchemaVersion)
        throw Sql::Error("the database has schema version " + std::to_string(version) +
                         ", newer than this service (" + std::to_string(kSchemaVersion) + ")");
    if (version < 1) {
        for (std::string_view sql : kSchemaV1) c.Exec(ForDialect(sql, c.dialect()));
        // A partitioned table refuses a row that no partition takes. This one takes the days
        // MaintainPartitions has not made.
        if (c.dialect() == Dialect::Postgres)
            c.Exec("CREATE TABLE events_default PARTITION OF events DEFAULT");
    }
    if (version < 2)
        for (std::string_view sql : kSchemaV2) c.Exec(ForDialect(sql, c.dialect()));
    if (version < 3)  // progress kept on the account
        for (std::string_view sql : kSavesSchema) c.Exec(ForDialect(sql, c.dialect()));
    // Later versions add their steps here, each guarded by `version < N`.
    if (r.rows.empty())
        c.Exec("INSERT INTO schema_version (version) VALUES (?)", {int64_t{kSchemaVersion}});
    else
        c.Exec("UPDATE schema_version SET version = ?", {int64_t{kSchemaVersion}});
    tx.Commit();
}

// fn runs inside a write lease: on SQLite it holds up the other writers for as long as it runs,
// and it must not call methods of this Storage that take a lease themselves. It gets no
// transaction unless it begins one.
void Storage::WithConnection(const std::function<void(Conn&)>& fn) {
    Lease c(*this);
    fn(*c);
}

int Storage::SchemaVersion() {
    Lease c(*this, Use::Read);
    Result r = c->Exec("SELECT version FROM schema_version");
    // A table without a row reads as version 0, as it does in Migrate.
    return r.rows.empty() ? 0 : static_cast<int>(r.rows[0].Int(0));
}

// ---- logs -----------------------------------------------------------------------------------

void Storage::AddLogs(const std::vector<LogEntry>& entries,
                      const std::optional<SessionInfo>& session, int64_t now) {
    // Waits for the writer thread's commit. It must therefore not be called from a LogsDone
    // callback, which runs on that very thread, nor under a write lease on SQLite, whose turn the
    // writer needs.
    std::promise<bool> stored;
    auto result = stored.get_future();
    SubmitLogs(entries, session, now, [&stored](bool ok) { stored.set_value(ok); });
    if (!result.get()) throw Sql::Error("the log entries could not be stored");
}

void Storage::SubmitLogs(std::vector<LogEntry> entries, std::optional<SessionInfo> session,
                         int64_t now, LogsDone done) {
    logs_->Submit(std::move(entries), std::move(session), now, std::move(done));
}

// An unknown session id changes no row and raises no error.
void Storage::Alive(const std::string& sid, int64_t now) {
    Lease c(*this);
    c->Exec("UPDATE sessions SET last_seen = ? WHERE sid = ?", {now, sid});
}

std::string Storage::SessionApp(const std::string& sid) {
    Lease c(*this, Use::Read);
    Result r = c->Exec("SELECT app_id FROM sessions WHERE sid = ?", {sid});
    // An unknown session gives an empty text.
    return r.rows.empty() ? std::string() : r.rows[0].Str(0);
}

// An empty sid counts the entries of all sessions. COUNT gives a row even when nothing matches, so
// rows[0] exists.
int64_t Storage::CountEvents(const std::string& sid) {
    Lease c(*this, Use::Read);
    Result r = sid.empty() ? c->Exec("SELECT COUNT(*) FROM events")
                           : c->Exec("SELECT COUNT(*) FROM events WHERE sid = ?", {sid});
    return r.rows[0].Int(0);
}

namespace {
// Partition names are made here from day numbers only, never from input (DDL takes no bound
// values).
std::string DayPartition(int64_t day) {
    return "events_d" + std::to_string(day);
}
// The day partitions that exist, by day.
std::vector<int64_t> DayPartitions(Conn& c) {
    Result r = c.Exec(
        "SELECT k.relname FROM pg_inherits i JOIN pg_class k ON k.oid = i.inhrelid"
        " JOIN pg_class p ON p.oid = i.inhparent WHERE p.relname = 'events'");
    std::vector<int64_t> days;
    for (const auto& row : r.rows) {
        // "events_d" is 8 characters long, so "events_d19675" gives 19675. "events_default" begins
        // the same way, and only the test for digits keeps it out. The min keeps substr from
        // throwing on a shorter name.
        std::string name = row.Str(0), digits = name.substr(std::min<size_t>(8, name.size()));
        if (name.rfind("events_d", 0) == 0 && !digits.empty() &&
            digits.find_first_not_of("0123456789") == std::string::npos)
            days.push_back(std::stoll(digits));
    }
    return days;
}
}  // namespace

// Sessions go by before, tokens and attempts by now. The token test is the exact opposite of
// AccountByToken's, so no token still accepted is deleted. Attempts go a day after their window
// started: a counting window longer than that would lose its count here.
void Storage::PurgeStale(int64_t before, int64_t now) {
    Lease c(*this);
    c->Exec("DELETE FROM sessions WHERE last_seen < ?", {before});
    c->Exec("DELETE FROM tokens WHERE expires <= ?", {now});
    c->Exec("DELETE FROM attempts WHERE window_start < ?", {now - 86400});
}

// Makes the partitions of today and the next two days, so a new day finds its own ready: at
// 1700000000 these are 19675, 19676 and 19677. A range's upper bound is exclusive, so each holds
// exactly one day.
void Storage::MaintainPartitions(int64_t now) {
    if (dialect_ != Dialect::Postgres) return;
    Lease c(*this);
    int64_t today = now / 86400;
    std::vector<int64_t> have = DayPartitions(*c);
    for (int64_t day = today; day <= today + 2; ++day) {
        if (std::find(have.begin(), have.end(), day) != have.end()) continue;
        // No transaction is open, so each CREATE stands alone and a failed one does not undo the
        // others.
        try {
            c->Exec("CREATE TABLE IF NOT EXISTS " + DayPartition(day) +
                    " PARTITION OF events FOR VALUES FROM (" + std::to_string(day) + ") TO (" +
                    std::to_string(day + 1) + ")");
        } catch (const Sql::Error&) {
            // Rows of that day already sit in the default partition (it was not made in time);
            // they stay there and go by the row-wise retention.
        }
    }
}

// The database's catalogue gives the partitions in no set order, hence the sort. SQLite has none
// and gives an empty list.
std::vector<int64_t> Storage::EventPartitions() {
    if (dialect_ != Dialect::Postgres) return {};
    Lease c(*this, Use::Read);
    std::vector<int64_t> days = DayPartitions(*c);
    std::sort(days.begin(), days.end());
    return days;
}

int64_t Storage::PurgeEvents(int64_t before) {
    if (dialect_ == Dialect::Sqlite) {
        // In slices, each its own write turn, so the log writer is never held up for long.
        int64_t gone = 0;
        for (;;) {
            Lease c(*this);
            // The day condition can use the index on day; the one on received cuts exactly, inside
            // the last day too.
            int64_t n = c->Exec(
                             "DELETE FROM events WHERE id IN (SELECT id FROM events"
                             " WHERE day <= ? AND received < ? LIMIT 5000)",
                             {before / 86400, before})
                            .changes;
            gone += n;
            // A slice that is not full was the last: 12000 old entries go as 5000, 5000 and 2000.
            if (n < 5000) return gone;
        }
    }
    Lease c(*this);
    int64_t gone = 0;
    // With before at 1700000000, day 19674 ended at 1699920000 and its partition is dropped. Day
    // 19675 ends at 1700006400, so it stays and its older rows go by the DELETE below.
    if (dialect_ == Dialect::Postgres)
        // Whole days go by dropping their partition, which costs nothing like a DELETE.
        for (int64_t day : DayPartitions(*c))
            if ((day + 1) * 86400 <= before) {
                // Counted first, because DROP TABLE reports no number of rows.
                gone += c->Exec("SELECT COUNT(*) FROM " + DayPartition(day)).rows[0].Int(0);
                c->Exec("DROP TABLE " + DayPartition(day));
            }
    // Takes the older rows of the day that before falls in, and those in the default partition,
    // which is never dropped here.
    if (dialect_ == Dialect::Postgres)
        // The day bound lets partition pruning skip the later days.
        return gone + c->Exec("DELETE FROM events WHERE day <= ? AND received < ?",
                              {before / 86400, before})
                          .changes;
    return gone;
}

// ---- configuration --------------------------------------------------------------------------

void Storage::SetConfig(const std::string& appId, const std::string& scope, const std::string& key,
                        const std::string& jsonValue) {
    Lease c(*this);
    // Setting a key again replaces its value, so no caller has to check whether it exists.
    c->Exec(
        "INSERT INTO config (app_id, scope, key, value) VALUES (?, ?, ?, ?)"
        " ON CONFLICT (app_id, scope, key) DO UPDATE SET value = excluded.value",
        {appId, scope, key, jsonValue});
}

std::vector<std::pair<std::string, std::string>> Storage::Config(const std::string& appId,
                                                                 const std::string& scope) {
    // May be answered by a replica, so a setting written just now can be missing for a moment.
    Lease c(*this, Use::LaggingRead);
    Result r = c->Exec("SELECT key, value FROM config WHERE app_id = ? AND scope = ? ORDER BY key",
                       {appId, scope});
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : r.rows) out.emplace_back(row.Str(0), row.Str(1));
    return out;
}

// ---- catalogue and orders -------------------------------------------------------------------

namespace {
// ProductFrom reads these columns by position: a change to the order here must be made there too.
constexpr const char* kProductColumns =
    "id, name, payload, info, us_price, cn_price, order_index, store_id";
Product ProductFrom(const Sql::Row& r) {
    return Product{r.Int(0),  r.Str(1),  r.Str(2), r.Str(3),
                   Dbl(r, 4), Dbl(r, 5), r.Int(6), r.Str(7)};
}
// The order here is the order of the indexes in OrderFrom.
constexpr const char* kOrderColumns =
    "order_id, app_id, pkg_type, udid, uid, pay_type, state, txn_id, payload, product_id, count,"
    " created, paid_at, delivered_at, us_price, cn_price";
// Before payment and delivery, txn_id, paid_at and delivered_at are null in the table and come out
// as an empty text and 0.
Order OrderFrom(const Sql::Row& r) {
    Order o;
    o.orderId = r.Str(0);
    o.appId = r.Str(1);
    o.pkgType = r.Str(2);
    o.udid = r.Str(3);
    o.uid = r.Str(4);
    o.payType = r.Str(5);
    o.state = r.Str(6);
    o.txnId = r.Str(7);
    o.payload = r.Str(8);
    o.productId = r.Int(9);
    o.count = r.Int(10);
    o.created = r.Int(11);
    o.paidAt = r.Int(12);
    o.deliveredAt = r.Int(13);
    o.usPrice = Dbl(r, 14);
    o.cnPrice = Dbl(r, 15);
    return o;
}
}  // namespace

// Delete and inserts share one transaction: a reader sees the old list or the new one, not a gap
// between them, and a duplicate id or another error keeps the old list. An empty vector clears the
// app's catalogue.
void Storage::ReplaceCatalogue(const std::string& appId, const std::vector<Product>& products) {
    Lease c(*this);
    Tx tx(*c);
    c->Exec("DELETE FROM products WHERE app_id = ?", {appId});
    for (const Product& p : products)
        c->Exec(
            "INSERT INTO products (app_id, id, name, payload, info, us_price, cn_price,"
            " order_index, store_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {appId, p.id, p.name, p.payload, p.info, Num(p.usPrice), Num(p.cnPrice), p.orderIndex,
             p.storeId});
    tx.Commit();
}

// id settles the order between products with the same order_index, so the list comes out the same
// each time.
std::vector<Product> Storage::Catalogue(const std::string& appId) {
    Lease c(*this, Use::LaggingRead);
    Result r = c->Exec(std::string("SELECT ") + kProductColumns +
                           " FROM products WHERE app_id = ? ORDER BY order_index, id",
                       {appId});
    std::vector<Product> out;
    for (const auto& row : r.rows) out.push_back(ProductFrom(row));
    return out;
}

// Reads the primary, unlike Catalogue, so a price replaced just now is already seen here.
std::optional<Product> Storage::FindProduct(const std::string& appId, int64_t id) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(
        std::string("SELECT ") + kProductColumns + " FROM products WHERE app_id = ? AND id = ?",
        {appId, id});
    if (r.rows.empty()) return std::nullopt;
    return ProductFrom(r.rows[0]);
}

// The state is written as 'created' whatever o.state says, and the transaction id and the times of
// payment and delivery are left null. An order id already in the table throws.
void Storage::CreateOrder(const Order& o) {
    Lease c(*this);
    c->Exec(
        "INSERT INTO orders (order_id, app_id, pkg_type, udid, uid, product_id, count,"
        " pay_type, us_price, cn_price, payload, state, created)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'created', ?)",
        {o.orderId, o.appId, o.pkgType, o.udid, o.uid, o.productId, o.count, o.payType,
         Num(o.usPrice), Num(o.cnPrice), o.payload, o.created});
}

std::optional<Order> Storage::FindOrder(const std::string& orderId) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_id = ?",
                       {orderId});
    if (r.rows.empty()) return std::nullopt;
    return OrderFrom(r.rows[0]);
}

// Moves an order from 'created' to 'paid' once, however often the same payment is reported. Each
// refusal returns with the Tx uncommitted, which rolls back and leaves the order as it was.
PayResult Storage::MarkPaid(const std::string& orderId, const std::string& txnId, int64_t cents,
                            int64_t now) {
    Lease c(*this);
    Tx tx(*c);
    // A transaction pays for one order: a txnId already stored gives AlreadyPaid, whichever order
    // it comes with now.
    if (!c->Exec("SELECT 1 FROM orders WHERE txn_id = ?", {txnId}).rows.empty())
        return PayResult::AlreadyPaid;
    Result r = c->Exec("SELECT state, us_price, count FROM orders WHERE order_id = ?", {orderId});
    if (r.rows.empty()) return PayResult::UnknownOrder;
    if (r.rows[0].Str(0) != "created") return PayResult::AlreadyPaid;
    // The provider charges in US cents for the whole order.
    int64_t due = std::llround(Dbl(r.rows[0], 1) * 100.0) * r.rows[0].Int(2);
    if (cents != due) return PayResult::AmountMismatch;
    Result u = c->Exec(
        "UPDATE orders SET state = 'paid', txn_id = ?, paid_at = ?"
        " WHERE order_id = ? AND state = 'created'",
        {txnId, now, orderId});
    // On PostgreSQL two notifications may both have read 'created'. The second UPDATE waits for
    // the first to commit, then finds the state changed and touches no row.
    if (u.changes != 1) return PayResult::AlreadyPaid;
    tx.Commit();
    return PayResult::Paid;
}

// Marks the orders delivered as it hands them out, so one given here is not given again. ListPaid
// with ConfirmDelivered splits these steps and keeps an order 'paid' until it is confirmed.
std::vector<PaidOrder> Storage::TakePaid(const std::string& appId, const std::string& udid,
                                         int64_t now) {
    Lease c(*this);
    // One statement: two asks at the same moment cannot both get an order.
    Result r = c->Exec(
        "UPDATE orders SET state = 'delivered', delivered_at = ?"
        " WHERE app_id = ? AND udid = ? AND state = 'paid'"
        " RETURNING order_id, payload, count",
        {now, appId, udid});
    std::vector<PaidOrder> out;
    for (const auto& row : r.rows) out.push_back({row.Str(0), row.Str(1), row.Int(2)});
    return out;
}

// Changes nothing, so the same orders come again until ConfirmDelivered or TakePaid moves them on.
// The oldest payment comes first, and order_id decides within one second.
std::vector<PaidOrder> Storage::ListPaid(const std::string& appId, const std::string& udid) {
    Lease c(*this);
    Result r = c->Exec(
        "SELECT order_id, payload, count FROM orders"
        " WHERE app_id = ? AND udid = ? AND state = 'paid' ORDER BY paid_at, order_id",
        {appId, udid});
    std::vector<PaidOrder> out;
    for (const auto& row : r.rows) out.push_back({row.Str(0), row.Str(1), row.Int(2)});
    return out;
}

// Gives back only the ids this call changed. One of another device, one not paid or one already
// delivered is left out, so an id listed twice comes back once. Each id is its own statement: an
// error midway leaves the earlier ones delivered.
std::vector<std::string> Storage::ConfirmDelivered(const std::string& appId,
                                                   const std::string& udid,
                                                   const std::vector<std::string>& orderIds,
                                                   int64_t now) {
    Lease c(*this);
    std::vector<std::string> confirmed;
    for (const std::string& id : orderIds) {
        Result r = c->Exec(
            "UPDATE orders SET state = 'delivered', delivered_at = ?"
            " WHERE order_id = ? AND app_id = ? AND udid = ? AND state = 'paid'"
            " RETURNING order_id",
            {now, id, appId, udid});
        if (!r.rows.empty()) confirmed.push_back(id);
    }
    return confirmed;
}

// An empty appId or state stands for all of them. Each is passed twice because each "?" takes a
// value of its own.
std::vector<Order> Storage::Orders(const std::string& appId, const std::string& state) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(std::string("SELECT ") + kOrderColumns +
                           " FROM orders WHERE (? = '' OR app_id = ?) AND (? = '' OR state = ?)"
                           " ORDER BY created, order_id",
                       {appId, appId, state, state});
    std::vector<Order> out;
    for (const auto& row : r.rows) out.push_back(OrderFrom(row));
    return out;
}

// ---- redeem codes ---------------------------------------------------------------------------

void Storage::AddRedeemCode(const std::string& appId, const std::string& code,
                            const std::string& rewards, int64_t uses, int64_t expires) {
    // Writing an existing code again replaces its rewards, count and expiry but leaves redeem_uses
    // alone: a player who has used it still gets AlreadyUsed. A count of -1 means no limit, an
    // expiry of 0 no end.
    Lease c(*this);
    c->Exec(
        "INSERT INTO redeem_codes (app_id, code, rewards, uses_left, expires)"
        " VALUES (?, ?, ?, ?, ?) ON CONFLICT (app_id, code) DO UPDATE SET"
        " rewards = excluded.rewards, uses_left = excluded.uses_left,"
        " expires = excluded.expires",
        {appId, code, rewards, uses, expires});
}

namespace {

// Columns: rewards, expires, code. LOWER folds ASCII on both databases (PostgreSQL folds more
// by its locale), and the codes we hand out are ASCII. Of several spellings the first in byte
// order wins, picked here: the databases' collations order case differently.
Result FindRedeemCodeRow(Conn& c, const std::string& appId, const std::string& code) {
    // The exact spelling comes first, so two codes that differ only in case can each be reached by
    // their own.
    Result r =
        c.Exec("SELECT rewards, expires, code FROM redeem_codes WHERE app_id = ? AND code = ?",
               {appId, code});
    if (!r.rows.empty()) return r;
    r = c.Exec(
        "SELECT rewards, expires, code FROM redeem_codes WHERE app_id = ?"
        " AND LOWER(code) = LOWER(?)",
        {appId, code});
    // With "Gift" and "GIFT" stored and "gift" typed, "GIFT" is taken, since capitals come before
    // small letters in byte order.
    if (r.rows.size() > 1) {
        auto first =
            std::min_element(r.rows.begin(), r.rows.end(),
                             [](const auto& a, const auto& b) { return a.Str(2) < b.Str(2); });
        // Leaves the chosen row alone in the result, so callers can read rows[0].
        std::iter_swap(r.rows.begin(), first);
        r.rows.erase(r.rows.begin() + 1, r.rows.end());
    }
    return r;
}

}  // namespace

// Cuts white space at the two ends only: "  ab c " gives "ab c". A text of nothing but white space
// gives an empty one.
std::string Storage::TrimmedRedeemCode(std::string_view typed) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    size_t from = typed.find_first_not_of(kSpace);
    if (from == std::string_view::npos) return {};
    return std::string(typed.substr(from, typed.find_last_not_of(kSpace) - from + 1));
}

// Gives the code as stored, not as typed, so that different spellings lead to the same text.
// Expiry and remaining uses are not looked at.
std::optional<std::string> Storage::FindRedeemCode(const std::string& appId,
                                                   const std::string& code) {
    Lease c(*this);
    Result r = FindRedeemCodeRow(*c, appId, code);
    if (r.rows.empty()) return std::nullopt;
    return r.rows[0].Str(2);
}

// Records the player's use and takes one off the count in a single transaction. A player refused
// with UsedUp has not spent the code, because the recorded use is rolled back. rewards is set only
// for Ok.
RedeemResult Storage::UseRedeemCode(const std::string& appId, const std::string& code,
                                    const std::string& player, int64_t now, std::string& rewards) {
    Lease c(*this);
    Tx tx(*c);
    Result r = FindRedeemCodeRow(*c, appId, code);
    if (r.rows.empty()) return RedeemResult::NoSuchCode;
    // The use is recorded under the stored spelling. Under the typed one, a player could redeem
    // the code again by changing its case.
    const std::string stored = r.rows[0].Str(2);
    int64_t expires = r.rows[0].Int(1);
    // An expiry of 0 or less never comes; at the very second of a positive one the code is already
    // over.
    if (expires > 0 && now >= expires) return RedeemResult::Expired;
    // The key (app_id, code, player) decides, so of two tries at the same moment only one inserts.
    // As this runs before the count is touched, a player who has already used a code gets
    // AlreadyUsed even when it is used up.
    if (c->Exec("INSERT INTO redeem_uses (app_id, code, player, used) VALUES (?, ?, ?, ?)"
                " ON CONFLICT DO NOTHING",
                {appId, stored, player, now})
            .changes != 1)
        return RedeemResult::AlreadyUsed;
    // uses_left: -1 unlimited, 0 used up.
    if (c->Exec("UPDATE redeem_codes SET uses_left = CASE WHEN uses_left > 0 THEN uses_left - 1"
                " ELSE uses_left END WHERE app_id = ? AND code = ? AND uses_left <> 0",
                {appId, stored})
            .changes != 1)
        return RedeemResult::UsedUp;
    // At this point a count of 3 has become 2, while -1 stayed -1 yet its row counted as changed.
    // A count of 0 matched no row and was refused above.
    tx.Commit();
    rewards = r.rows[0].Str(0);
    return RedeemResult::Ok;
}

// ---- house adverts --------------------------------------------------------------------------

int64_t Storage::AddAdvert(const Advert& ad, const std::string& image) {
    Lease c(*this);
    // An empty image is stored as null, which AdvertImage filters out; its type is then left empty
    // too.
    Param img = image.empty() ? Param(nullptr) : Param(Blob{image});
    Result r = c->Exec(
        "INSERT INTO adverts (app_id, type, url, image, image_type)"
        " VALUES (?, ?, ?, ?, ?) RETURNING id",
        {ad.appId, ad.type, ad.url, img, image.empty() ? "" : ad.imageType});
    return r.rows[0].Int(0);
}

// Picks the newest advert whose reward this device has not claimed. When there is none, the app's
// newest comes instead, with rewarded set. rewarded is also true when the app has no adverts and
// nothing is returned.
std::optional<Advert> Storage::PickAdvert(const std::string& appId, const std::string& udid,
                                          bool& rewarded) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(
        "SELECT id, type, url, image_type FROM adverts a WHERE app_id = ? AND"
        " NOT EXISTS (SELECT 1 FROM advert_rewards w WHERE w.app_id = a.app_id"
        " AND w.udid = ? AND w.adv_id = a.id) ORDER BY id DESC LIMIT 1",
        {appId, udid});
    rewarded = r.rows.empty();
    if (rewarded)
        r = c->Exec(
            "SELECT id, type, url, image_type FROM adverts WHERE app_id = ?"
            " ORDER BY id DESC LIMIT 1",
            {appId});
    if (r.rows.empty()) return std::nullopt;
    const auto& row = r.rows[0];
    return Advert{row.Int(0), appId, row.Int(1), row.Str(2), row.Str(3)};
}

std::optional<Advert> Storage::FindAdvert(const std::string& appId, int64_t id) {
    Lease c(*this, Use::Read);
    Result r = c->Exec("SELECT id, type, url, image_type FROM adverts WHERE app_id = ? AND id = ?",
                       {appId, id});
    if (r.rows.empty()) return std::nullopt;
    const auto& row = r.rows[0];
    return Advert{row.Int(0), appId, row.Int(1), row.Str(2), row.Str(3)};
}

// Found by id alone, without the app, and possibly on a replica, where an advert added just now
// may not have arrived.
std::optional<std::pair<std::string, std::string>> Storage::AdvertImage(int64_t id) {
    Lease c(*this, Use::LaggingRead);
    Result r =
        c->Exec("SELECT image_type, image FROM adverts WHERE id = ? AND image IS NOT NULL", {id});
    if (r.rows.empty()) return std::nullopt;
    return std::make_pair(r.rows[0].Str(0), r.rows[0].Str(1));
}

// The key (app_id, udid, adv_id) lets one claim per device and advert through: the first gives
// true, a repeat changes no row and gives false.
bool Storage::ClaimAdvertReward(const std::string& appId, const std::string& udid, int64_t advId,
                                int64_t now) {
    Lease c(*this);
    return c->Exec(
                "INSERT INTO advert_rewards (app_id, udid, adv_id, claimed)"
                " VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING",
                {appId, udid, advId, now})
               .changes == 1;
}

// ---- accounts -------------------------------------------------------------------------------

namespace {
// AccountFrom reads these columns by position, so the two must change together.
constexpr const char* kAccountColumns =
    "id, app_id, username, pwd_hash, open_id, device, visitor, card_hash";
Account AccountFrom(const Sql::Row& r) {
    Account a;
    a.id = r.Int(0);
    a.appId = r.Str(1);
    a.username = r.Str(2);
    a.pwdHash = r.Str(3);
    a.openId = r.Str(4);
    a.device = r.Str(5);
    a.visitor = r.Int(6) != 0;
    // Null means that no number is bound; cardHash is then empty.
    a.idCard = !r.IsNull(7);
    a.cardHash = r.Str(7);
    return a;
}
}  // namespace

// On success fills in a.id. A taken name gives false and leaves a as it was. The conflict clause
// covers only the name within the app, so a repeated open_id throws.
bool Storage::CreateAccount(Account& a, int64_t now) {
    Lease c(*this);
    Result r = c->Exec(
        "INSERT INTO accounts (app_id, username, pwd_hash, open_id, device,"
        " visitor, created) VALUES (?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (app_id, username) DO NOTHING RETURNING id",
        {a.appId, a.username, a.pwdHash, a.openId, a.device, int64_t{a.visitor ? 1 : 0}, now});
    if (r.rows.empty()) return false;
    a.id = r.rows[0].Int(0);
    return true;
}

// The name must match as stored, and reading the primary finds an account made just before.
std::optional<Account> Storage::FindAccount(const std::string& appId, const std::string& username) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(std::string("SELECT ") + kAccountColumns +
                           " FROM accounts WHERE app_id = ? AND username = ?",
                       {appId, username});
    if (r.rows.empty()) return std::nullopt;
    return AccountFrom(r.rows[0]);
}

// The table holds hashes of the tokens, so the caller passes the hash and not the token. A token
// whose expiry equals now no longer counts.
std::optional<Account> Storage::AccountByToken(const std::string& tokenHash, int64_t now) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(std::string("SELECT ") + kAccountColumns +
                           " FROM accounts WHERE id = (SELECT account_id FROM tokens"
                           " WHERE token_hash = ? AND expires > ?)",
                       {tokenHash, now});
    if (r.rows.empty()) return std::nullopt;
    return AccountFrom(r.rows[0]);
}

void Storage::AddToken(int64_t accountId, const std::string& tokenHash, int64_t expires) {
    Lease c(*this);
    c->Exec("INSERT INTO tokens (token_hash, account_id, expires) VALUES (?, ?, ?)",
            {tokenHash, accountId, expires});
}

// With keepToken, the account's other logins end in the same transaction as the binding; without
// it no token is touched.
void Storage::BindCard(int64_t accountId, const std::string& cardHash,
                       const std::optional<std::string>& keepToken) {
    Lease c(*this);
    Tx tx(*c);
    c->Exec("UPDATE accounts SET card_hash = ? WHERE id = ?", {cardHash, accountId});
    if (keepToken)
        c->Exec("DELETE FROM tokens WHERE account_id = ? AND token_hash <> ?",
                {accountId, *keepToken});
    tx.Commit();
}

void Storage::AddAccountChange(int64_t accountId, const std::string& change,
                               const std::string& address, int64_t now) {
    Lease c(*this);
    c->Exec("INSERT INTO account_changes (account_id, change, address, at) VALUES (?, ?, ?, ?)",
            {accountId, change, address, now});
}

// Ordered by id and not by time, since two changes may fall in the same second.
std::vector<AccountChange> Storage::AccountChanges(int64_t accountId) {
    Lease c(*this, Use::Read);
    Result r =
        c->Exec("SELECT change, address, at FROM account_changes WHERE account_id = ? ORDER BY id",
                {accountId});
    std::vector<AccountChange> out;
    for (const auto& row : r.rows) out.push_back({row.Str(0), row.Str(1), row.Int(2)});
    return out;
}

// key turns an old hash into its new form and has to begin it with "k1:". Rows that begin so are
// skipped, and a second run then finds nothing and gives 0. key runs inside the write transaction
// and must not call this Storage.
int64_t Storage::KeyCardHashes(const std::function<std::string(const std::string& old)>& key) {
    Lease c(*this);
    Tx tx(*c);
    Result r = c->Exec(
        "SELECT id, card_hash FROM accounts WHERE card_hash IS NOT NULL"
        " AND card_hash NOT LIKE 'k1:%'");
    for (const auto& row : r.rows)
        c->Exec("UPDATE accounts SET card_hash = ? WHERE id = ?", {key(row.Str(1)), row.Int(0)});
    tx.Commit();
    return static_cast<int64_t>(r.rows.size());
}

// The first call for a name stores the fingerprint and gives true; later calls only compare. When
// two processes start together, one insert takes effect and both compare with that one.
bool Storage::CheckSecret(const std::string& name, const std::string& fingerprint) {
    Lease c(*this);
    c->Exec("INSERT INTO service_secrets (name, fingerprint) VALUES (?, ?) ON CONFLICT DO NOTHING",
            {name, fingerprint});
    Result r = c->Exec("SELECT fingerprint FROM service_secrets WHERE name = ?", {name});
    return !r.rows.empty() && r.rows[0].Str(0) == fingerprint;
}

// The tokens go in the same transaction, so the password cannot change without the account's
// existing logins ending.
void Storage::SetPassword(int64_t accountId, const std::string& pwdHash) {
    Lease c(*this);
    Tx tx(*c);
    c->Exec("UPDATE accounts SET pwd_hash = ? WHERE id = ?", {pwdHash, accountId});
    c->Exec("DELETE FROM tokens WHERE account_id = ?", {accountId});
    tx.Commit();
}

// A name is unique only within one app, so several accounts may carry it; the oldest id comes
// first.
std::vector<Account> Storage::AccountsNamed(const std::string& username) {
    Lease c(*this, Use::Read);
    Result r = c->Exec(
        std::string("SELECT ") + kAccountColumns + " FROM accounts WHERE username = ? ORDER BY id",
        {username});
    std::vector<Account> out;
    for (const auto& row : r.rows) out.push_back(AccountFrom(row));
    return out;
}

// Counts this try and gives the number in the window, this one included. With a window of 60 at
// time 1000, a row started at 950 with count 4 becomes 5 and keeps its start; one started at 940
// is over and begins again with 1 at 1000. A single statement does it, so tries at the same moment
// are each counted.
int64_t Storage::CountAttempt(const std::string& key, int64_t now, int64_t window) {
    Lease c(*this);
    int64_t stale = now - window;
    // Both CASEs see the row as it was before the update, so they agree on whether its window is
    // over.
    Result r = c->Exec(
        "INSERT INTO attempts (key, window_start, count) VALUES (?, ?, 1)"
        " ON CONFLICT (key) DO UPDATE SET"
        " count = CASE WHEN attempts.window_start <= ? THEN 1 ELSE attempts.count + 1 END,"
        " window_start = CASE WHEN attempts.window_start <= ? THEN ? ELSE attempts.window_start"
        " END RETURNING count",
        {key, now, stale, stale, now});
    return r.rows[0].Int(0);
}

// Looks without counting. The test is the opposite of CountAttempt's, so a window that is over
// reads as 0 even while its row is still there.
int64_t Storage::Attempts(const std::string& key, int64_t now, int64_t window) {
    Lease c(*this, Use::Read);
    Result r = c->Exec("SELECT count FROM attempts WHERE key = ? AND window_start > ?",
                       {key, now - window});
    return r.rows.empty() ? 0 : r.rows[0].Int(0);
}

// Takes back one counted try. The test on count keeps it from going below 0, and a missing key
// changes nothing.
void Storage::UncountAttempt(const std::string& key) {
    Lease c(*this);
    c->Exec("UPDATE attempts SET count = count - 1 WHERE key = ? AND count > 0", {key});
}

// Without its row, the next CountAttempt for the key starts a new window at 1.
void Storage::ClearAttempts(const std::string& key) {
    Lease c(*this);
    c->Exec("DELETE FROM attempts WHERE key = ?", {key});
}

void Storage::AddFeedback(const std::string& appId, const std::string& udid, const std::string& uid,
                          const std::string& text, int64_t now) {
    Lease c(*this);
    c->Exec("INSERT INTO feedback (app_id, udid, uid, body, created) VALUES (?, ?, ?, ?, ?)",
            {appId, udid, uid, text, now});
}

}  // namespace Service
