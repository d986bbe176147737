// SQLite behind Db: WAL journal, a busy timeout instead of immediate "database is locked",
// full sync on commit (money), statements prepared once per connection.
#pragma once

#include <sqlite3.h>

#include <string>
#include <unordered_map>

#include "api/db.h"

namespace api {

class SqliteDb : public Db {
 public:
  explicit SqliteDb(const std::string& path);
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
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace api
