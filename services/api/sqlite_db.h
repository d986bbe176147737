// SQLite behind Db: WAL journal, a busy timeout instead of immediate "database is locked",
// full sync on commit (money), statements prepared once per connection. SQLite has one
// writer at a time; writers of one process queue on a mutex per file instead of polling
// the busy handler, which under load can starve a writer past its timeout. Other processes
// (the operator commands) still meet the busy timeout.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "api/db.h"

namespace api {

class SqliteDb : public Db {
 public:
  SqliteDb(const std::string& path, bool full_sync);
  ~SqliteDb() override;

  Dialect dialect() const override { return Dialect::kSqlite; }
  DbRows Query(std::string_view sql, const std::vector<std::string>& params) override;
  void Begin(bool write) override;
  void Commit() override;
  void Rollback() override;
  std::string EncodeBytes(const std::string& bytes) const override { return bytes; }
  std::string DecodeBytes(const std::string& stored) const override { return stored; }

 private:
  void Exec(const char* sql);
  sqlite3_stmt* Prepare(std::string_view sql);

  sqlite3* db_ = nullptr;
  std::shared_ptr<std::mutex> write_mutex_;  // shared by every connection to this file
  std::unique_lock<std::mutex> write_lock_;  // held from Begin(true) to Commit/Rollback
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace api
