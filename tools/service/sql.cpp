/*
 * Runs SQL on SQLite or PostgreSQL behind one interface and hands the rows back as text.
 * OpenSqlite and OpenPostgres make a connection; Exec on it finds the statement in that
 * connection's cache or prepares it, binds the parameters, runs it to its end and copies the rows
 * out. A cached statement keeps state between binding and result, so one thread at a time may use
 * a connection. Failures come out as Error.
 */
#include "sql.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <charconv>
#include <map>

namespace Service::Sql {

// Null and a column past the end both read as an empty text; ask IsNull where the difference
// matters.
std::string Row::Str(size_t i) const {
    return IsNull(i) ? std::string() : *cols[i];
}

// Reads the leading decimal digits and stops at the first other character: "12.5" gives 12. Null,
// empty, non-numeric and out-of-range text all give 0, because from_chars leaves v as it was when
// it fails.
int64_t Row::Int(size_t i) const {
    if (IsNull(i)) return 0;
    int64_t v = 0;
    const std::string& s = *cols[i];
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

namespace {

// ---- SQLite -----------------------------------------------------------------------------------

class SqliteConn final : public Conn {
public:
    explicit SqliteConn(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually gives a handle even when opening fails. It holds the message and must
            // still be closed, so the message is copied first.
            std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw Error("cannot open " + path + ": " + msg);
        }
        sqlite3_busy_timeout(db_, 10000);
        Exec("PRAGMA journal_mode=WAL", {});
        Exec("PRAGMA synchronous=NORMAL", {});
        // SQLite has this setting per connection, so each one asks for it.
        Exec("PRAGMA foreign_keys=ON", {});
    }
    ~SqliteConn() override {
        // sqlite3_close refuses while statements are open, so the cache is finalized first.
        for (auto& [sql, st] : stmts_) sqlite3_finalize(st);
        sqlite3_close(db_);
    }

    Result Exec(std::string_view sql, const std::vector<Param>& params) override {
        sqlite3_stmt* st = Prepare(sql);
        // A cached statement keeps its last position and values. Binding fails on one still in
        // mid-run, and without the clearing a parameter left out would carry the last caller's
        // value instead of null.
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        for (size_t i = 0; i < params.size(); ++i) {
            int idx = static_cast<int>(i + 1), rc = SQLITE_OK;
            const Param& p = params[i];
            if (std::holds_alternative<std::nullptr_t>(p))
                rc = sqlite3_bind_null(st, idx);
            else if (auto* n = std::get_if<int64_t>(&p))
                rc = sqlite3_bind_int64(st, idx, *n);
            else if (auto* s = std::get_if<std::string>(&p))
                rc = sqlite3_bind_text64(st, idx, s->data(), s->size(), SQLITE_TRANSIENT,
                                         SQLITE_UTF8);
            else if (auto* v = std::get_if<TextView>(&p))
                // The text outlives the step: SQLite need not copy it.
                rc = sqlite3_bind_text64(st, idx, v->text.data(), v->text.size(), SQLITE_STATIC,
                                         SQLITE_UTF8);
            else if (auto* b = std::get_if<Blob>(&p))
                rc = sqlite3_bind_blob64(st, idx, b->bytes.data(), b->bytes.size(),
                                         SQLITE_TRANSIENT);
            if (rc != SQLITE_OK) Fail("bind");
        }
        Result r;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                std::string msg = sqlite3_errmsg(db_);
                sqlite3_reset(st);
                throw Error("SQLite: " + msg);
            }
            Row row;
            int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                // Asked before the value is read: reading may convert the column, after which its
                // type is undefined.
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.cols.emplace_back();
                    continue;
                }
                // Reading an integer as a blob gives its decimal text. The length is asked after
                // the pointer so that it counts the converted bytes. A blob of no bytes comes as a
                // null pointer, hence the "".
                const void* data = sqlite3_column_blob(st, c);
                int len = sqlite3_column_bytes(st, c);
                row.cols.emplace_back(std::string(static_cast<const char*>(data ? data : ""),
                                                  static_cast<size_t>(len)));
            }
            r.rows.push_back(std::move(row));
        }
        // SQLite reports the connection's last insert, update or delete, so the number has a
        // meaning only after such a statement.
        r.changes = sqlite3_changes(db_);
        sqlite3_reset(st);
        return r;
    }
    void Begin() override { Exec("BEGIN IMMEDIATE", {}); }
    void Commit() override { Exec("COMMIT", {}); }
    void Rollback() override { Exec("ROLLBACK", {}); }
    Dialect dialect() const override { return Dialect::Sqlite; }

private:
    sqlite3_stmt* Prepare(std::string_view sql) {
        // Found by its exact text. Nothing leaves the cache before the connection closes, so SQL
        // that varies with data would make it grow.
        auto it = stmts_.find(sql);
        if (it != stmts_.end()) return it->second;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK)
            Fail("prepare");
        stmts_.emplace(std::string(sql), st);
        return st;
    }
    [[noreturn]] void Fail(const char* what) {
        throw Error(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> stmts_;
};

// ---- PostgreSQL -------------------------------------------------------------------------------

// "?" placeholders become $1, $2, ... (no statement of ours has a "?" inside a literal).
std::string Numbered(std::string_view sql) {
    // For example "a = ? AND b = ?" becomes "a = $1 AND b = $2": numbers follow the order of the
    // parameters, so a value used twice is passed twice.
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

class PgConn final : public Conn {
public:
    explicit PgConn(const std::string& conninfo) : pg_(PQconnectdb(conninfo.c_str())) {
        if (!pg_ || PQstatus(pg_) != CONNECTION_OK) {
            std::string msg = pg_ ? PQerrorMessage(pg_) : "out of memory";
            PQfinish(pg_);
            throw Error("cannot connect to PostgreSQL: " + msg);
        }
        Exec("SET client_min_messages TO WARNING", {});
    }
    ~PgConn() override { PQfinish(pg_); }

    Result Exec(std::string_view sql, const std::vector<Param>& params) override {
        // A connection the server dropped (a restart, a fail-over) is made again once; its
        // prepared statements went with it.
        if (PQstatus(pg_) == CONNECTION_BAD) {
            PQreset(pg_);
            names_.clear();
            if (PQstatus(pg_) == CONNECTION_BAD)
                throw Error(std::string("PostgreSQL connection lost: ") + PQerrorMessage(pg_));
        }
        const std::string& name = Prepare(sql);
        // The pointers in values lead into text, which gets its full size here: growing it later
        // would leave them dangling. An entry of values left null is sent as SQL NULL.
        std::vector<std::string> text(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        std::vector<int> lengths(params.size(), 0), formats(params.size(), 0);
        for (size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            if (auto* n = std::get_if<int64_t>(&p))
                text[i] = std::to_string(*n);
            else if (auto* s = std::get_if<std::string>(&p))
                text[i] = *s;
            else if (auto* v = std::get_if<TextView>(&p))
                text[i] = v->text;  // libpq wants text values terminated
            else if (auto* b = std::get_if<Blob>(&p)) {
                text[i] = b->bytes;
                // Binary format: the bytes go as they are, with their length, zeros included.
                formats[i] = 1;
            }
            if (!std::holds_alternative<std::nullptr_t>(p)) {
                values[i] = text[i].data();
                lengths[i] = static_cast<int>(text[i].size());
            }
        }
        // The last 0 asks for results as text, so integers arrive in decimal as they do from
        // SQLite.
        PGresult* res = PQexecPrepared(pg_, name.c_str(), static_cast<int>(params.size()),
                                       values.data(), lengths.data(), formats.data(), 0);
        ExecStatusType status = PQresultStatus(res);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            std::string msg = PQresultErrorMessage(res);
            PQclear(res);
            throw Error("PostgreSQL: " + msg);
        }
        Result r;
        int rows = PQntuples(res), cols = PQnfields(res);
        for (int i = 0; i < rows; ++i) {
            Row row;
            for (int c = 0; c < cols; ++c) {
                if (PQgetisnull(res, i, c)) {
                    row.cols.emplace_back();
                    continue;
                }
                std::string v(PQgetvalue(res, i, c), static_cast<size_t>(PQgetlength(res, i, c)));
                if (PQftype(res, c) == 17) {  // bytea arrives in its hex text form
                    size_t len = 0;
                    unsigned char* raw =
                        PQunescapeBytea(reinterpret_cast<const unsigned char*>(v.c_str()), &len);
                    v.assign(reinterpret_cast<char*>(raw), len);
                    PQfreemem(raw);
                }
                row.cols.emplace_back(std::move(v));
            }
            r.rows.push_back(std::move(row));
        }
        const char* affected = PQcmdTuples(res);
        r.changes = affected && *affected ? std::stoll(affected) : 0;
        PQclear(res);
        return r;
    }
    void Begin() override { Exec("BEGIN", {}); }
    void Commit() override { Exec("COMMIT", {}); }
    void Rollback() override { Exec("ROLLBACK", {}); }
    Dialect dialect() const override { return Dialect::Postgres; }

private:
    const std::string& Prepare(std::string_view sql) {
        auto it = names_.find(sql);
        if (it != names_.end()) return it->second;
        // Names count up with the cache: s0, s1 and so on. After a reconnect the cache is empty
        // and the count starts again at s0, which is free in the new session.
        std::string name = "s" + std::to_string(names_.size());
        // No parameter types are given: the server infers them from the statement, so an integer
        // or a price sent as text fits its column.
        PGresult* res = PQprepare(pg_, name.c_str(), Numbered(sql).c_str(), 0, nullptr);
        bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        std::string msg = ok ? "" : PQresultErrorMessage(res);
        PQclear(res);
        if (!ok) throw Error("PostgreSQL prepare: " + msg);
        return names_.emplace(std::string(sql), name).first->second;
    }
    PGconn* pg_;
    std::map<std::string, std::string, std::less<>> names_;
};

}  // namespace

std::unique_ptr<Conn> OpenSqlite(const std::string& path) {
    return std::make_unique<SqliteConn>(path);
}

std::unique_ptr<Conn> OpenPostgres(const std::string& conninfo) {
    return std::make_unique<PgConn>(conninfo);
}

}  // namespace Service::Sql
