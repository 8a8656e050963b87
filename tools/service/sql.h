#pragma once
// The service's database connections: one small interface over SQLite and PostgreSQL. Every
// statement is prepared once per connection and run with bound parameters; SQL text never
// carries a value. Placeholders are written "?" and numbered for PostgreSQL by the back end.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Service::Sql {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes stored as a blob (SQLite BLOB, PostgreSQL BYTEA).
struct Blob {
    std::string bytes;
};
// Text borrowed for the statement's run, not copied (the caller keeps it alive until Exec
// returns): what the log writer binds for every row.
struct TextView {
    std::string_view text;
};
using Param = std::variant<std::nullptr_t, int64_t, std::string, Blob, TextView>;

// Every column is read as text (integers in decimal, blobs as their bytes); null is nothing.
struct Row {
    std::vector<std::optional<std::string>> cols;
    [[nodiscard]] bool IsNull(size_t i) const { return i >= cols.size() || !cols[i]; }
    [[nodiscard]] std::string Str(size_t i) const;
    [[nodiscard]] int64_t Int(size_t i) const;
};

struct Result {
    std::vector<Row> rows;
    int64_t changes = 0;  // rows inserted, updated or deleted
};

enum class Dialect { Sqlite, Postgres };

class Conn {
public:
    virtual ~Conn() = default;
    virtual Result Exec(std::string_view sql, const std::vector<Param>& params = {}) = 0;
    // A write transaction (SQLite takes its write lock at once, so two writers never deadlock).
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    [[nodiscard]] virtual Dialect dialect() const = 0;
};

// Opens (creating when missing) a SQLite file in WAL mode.
std::unique_ptr<Conn> OpenSqlite(const std::string& path);
// Connects with a libpq connection string ("host=... port=... dbname=... user=...").
std::unique_ptr<Conn> OpenPostgres(const std::string& conninfo);

}  // namespace Service::Sql
