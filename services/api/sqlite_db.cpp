#include "api/sqlite_db.h"

#include <cstdlib>

namespace api {

SqliteDb::SqliteDb(const std::string& path, bool full_sync, bool own_writer) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError("cannot open " + path + ": " + message);
  }
  sqlite3_busy_timeout(db_, 5000);
  // WAL stays set in the file; switching needs a lock that does not wait for the busy
  // timeout, so only the first connection to a new file switches it.
  if (Query("PRAGMA journal_mode", {}).at(0).at(0).value_or("") != "wal") {
    Exec("PRAGMA journal_mode=WAL");
  }
  Exec(full_sync ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
  Exec("PRAGMA foreign_keys=ON");
  if (own_writer) {
    writer_ = SqliteWriter::For(path, full_sync);
  } else {
    // The writer's own: each body's savepoint journal stays in memory, and the write-ahead
    // log is copied back less often, so a page written by many groups (an account, the end
    // of an index) is copied once.
    Exec("PRAGMA temp_store=MEMORY");
    Exec("PRAGMA cache_size=-65536");
    Exec("PRAGMA wal_autocheckpoint=8000");
  }
}

SqliteDb::~SqliteDb() {
  // sqlite3_close() refuses to close while a statement is alive.
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

void SqliteDb::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw DbError(message + " in: " + sql);
  }
}

sqlite3_stmt* SqliteDb::Prepare(std::string_view sql) {
  auto it = statements_.find(std::string(sql));
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql));
  }
  statements_.emplace(std::string(sql), stmt);
  return stmt;
}

DbRows SqliteDb::Query(std::string_view sql, const std::vector<std::string>& params) {
  if (target_ != nullptr) return target_->Query(sql, params);
  sqlite3_stmt* stmt = Prepare(sql);
  struct Reset {
    sqlite3_stmt* s;
    ~Reset() {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  } reset{stmt};
  int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    // Parameters are spelled $N, so the name says which value binds here.
    const char* name = sqlite3_bind_parameter_name(stmt, i);
    if (name == nullptr || name[0] != '$')
      throw DbError("unnamed parameter in: " + std::string(sql));
    size_t index = std::strtoul(name + 1, nullptr, 10);
    if (index == 0 || index > params.size())
      throw DbError("missing parameter " + std::string(name));
    const std::string& value = params[index - 1];
    sqlite3_bind_text(stmt, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  DbRows rows;
  while (true) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW)
      throw DbError(std::string(sqlite3_errmsg(db_)) + " in: " + std::string(sql));
    int columns = sqlite3_column_count(stmt);
    DbRow row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c) {
      if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        row.emplace_back(std::string(text, sqlite3_column_bytes(stmt, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void SqliteDb::Begin(bool write) { Exec(write ? "BEGIN IMMEDIATE" : "BEGIN"); }
void SqliteDb::Commit() { Exec("COMMIT"); }
void SqliteDb::Rollback() { Exec("ROLLBACK"); }

void SqliteDb::RunWrite(const std::function<void()>& body) {
  if (writer_) {
    writer_->Run(*this, body);
  } else {
    Db::RunWrite(body);
  }
}

std::unique_ptr<Db> OpenSqlite(const std::string& path, bool full_sync) {
  return std::make_unique<SqliteDb>(path, full_sync);
}

}  // namespace api
