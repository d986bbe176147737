// The one seam between the service and its database. The store speaks SQL through it with
// bound parameters only ($1, $2, ... in both dialects); SQLite and PostgreSQL each implement
// it once. A Db is one connection, used by one thread at a time; DbPool hands them out.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace api {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// The database gave up a transaction to break a deadlock or a serialization conflict
// (PostgreSQL); the same transaction run again may well succeed.
struct DbConflict : DbError {
  using DbError::DbError;
};

using DbRow = std::vector<std::optional<std::string>>;
using DbRows = std::vector<DbRow>;

enum class Dialect { kSqlite, kPostgres };

class Db {
 public:
  virtual ~Db() = default;
  virtual Dialect dialect() const = 0;
  // Runs one statement; every value arrives as text (NULL as nullopt). Throws DbError.
  virtual DbRows Query(std::string_view sql, const std::vector<std::string>& params) = 0;
  // `write` takes the write lock at once where the database has one (SQLite), so two writers
  // never deadlock on an upgrade. On PostgreSQL every transaction is READ COMMITTED: each
  // statement sees what committed before it, which the row locks below rely on.
  virtual void Begin(bool write) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  // Bytes as the dialect stores them in a {bytes} column, and back: names and e-mails keep
  // every byte they were given (PostgreSQL text refuses NUL and invalid UTF-8).
  virtual std::string EncodeBytes(const std::string& bytes) const = 0;
  virtual std::string DecodeBytes(const std::string& stored) const = 0;

  // Runs `body` as one write transaction: Begin(true), `body`, Commit; rolled back when it
  // throws, and the exception passed on. SQLite hands it to the file's one writer, which
  // commits the bodies of many callers together (see sqlite_writer.h); either way it returns
  // only once the transaction is durable or refused.
  virtual void RunWrite(const std::function<void()>& body);

  // What a SELECT ends with to lock the rows it reads until the transaction ends: " FOR
  // UPDATE" on PostgreSQL; nothing on SQLite, where a write transaction holds the whole file.
  const char* RowLock() const { return dialect() == Dialect::kPostgres ? " FOR UPDATE" : ""; }
};

// Runs `body` in one transaction; rolls back when it throws and rethrows. A transaction the
// database gave up (DbConflict) is run again from the start a few times, so `body` must do
// nothing outside the database that cannot be repeated.
template <typename F>
auto InTransaction(Db& db, bool write, F&& body) -> decltype(body()) {
  using Result = decltype(body());
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    try {
      if (write) {
        if constexpr (std::is_void_v<Result>) {
          db.RunWrite([&] { body(); });
          return;
        } else {
          std::optional<Result> result;
          db.RunWrite([&] { result.emplace(body()); });
          return std::move(*result);
        }
      }
      db.Begin(false);
      try {
        if constexpr (std::is_void_v<Result>) {
          body();
          db.Commit();
          return;
        } else {
          auto result = body();
          db.Commit();
          return result;
        }
      } catch (...) {
        try {
          db.Rollback();
        } catch (...) {
        }
        throw;
      }
    } catch (const DbConflict&) {
      if (attempt == kAttempts) throw;
    }
  }
}

// Connections opened on demand and reused; one per concurrent user at most.
class DbPool {
 public:
  using Factory = std::function<std::unique_ptr<Db>()>;
  explicit DbPool(Factory factory) : factory_(std::move(factory)) {}

  class Lease {
   public:
    Lease(DbPool& pool, std::unique_ptr<Db> db) : pool_(pool), db_(std::move(db)) {}
    ~Lease() { pool_.Return(std::move(db_)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Db& operator*() { return *db_; }
    Db* operator->() { return db_.get(); }

   private:
    DbPool& pool_;
    std::unique_ptr<Db> db_;
  };

  Lease Acquire();

 private:
  void Return(std::unique_ptr<Db> db);

  Factory factory_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Db>> idle_;
};

// Opens SQLite at `path` (WAL, busy timeout) or PostgreSQL at `url`. Throws DbError.
// `full_sync` false trades durability on power loss for commit rate: a commit then survives
// a crash of the process but may be lost when the machine goes down.
std::unique_ptr<Db> OpenSqlite(const std::string& path, bool full_sync = true);
std::unique_ptr<Db> OpenPostgres(const std::string& url);

}  // namespace api
