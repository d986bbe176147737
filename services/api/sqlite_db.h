// SQLite behind Db: WAL journal, a busy timeout instead of immediate "database is locked",
// full sync on commit (money), statements prepared once per connection. SQLite has one
// writer at a time: every write transaction of this process goes to the file's one writer
// (sqlite_writer.h), which commits them in groups; reads run on the caller's own connection.
// Other processes (the operator commands) meet the busy timeout.
#pragma once

#include <sqlite3.h>

#include <memory>
#include <string>
#include <unordered_map>

#include "api/db.h"
#include "api/sqlite_writer.h"

namespace api {

class SqliteDb : public Db {
 public:
  // `own_writer` false: this connection is the writer's own and writes on itself.
  SqliteDb(const std::string& path, bool full_sync, bool own_writer = true);
  ~SqliteDb() override;

  Dialect dialect() const override { return Dialect::kSqlite; }
  DbRows Query(std::string_view sql, const std::vector<std::string>& params) override;
  void Begin(bool write) override;
  void Commit() override;
  void Rollback() override;
  void RunWrite(const std::function<void()>& body) override;
  std::string EncodeBytes(const std::string& bytes) const override { return bytes; }
  std::string DecodeBytes(const std::string& stored) const override { return stored; }

 private:
  friend class SqliteWriter;
  void Exec(const char* sql);
  sqlite3_stmt* Prepare(std::string_view sql);
  // While the writer runs this connection's body, its statements go to the writer's.
  void SendTo(SqliteDb* target) { target_ = target; }
  bool InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

  sqlite3* db_ = nullptr;
  std::shared_ptr<SqliteWriter> writer_;
  SqliteDb* target_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace api
