// PostgreSQL behind Db through libpqxx 6.4. Transactions are plain BEGIN/COMMIT on one
// nontransaction so the store drives them the same way as SQLite's; statements are prepared
// once per connection.
#pragma once

#include <memory>
#include <pqxx/pqxx>
#include <string>
#include <unordered_map>

#include "api/db.h"

namespace api {

class PgDb : public Db {
 public:
  explicit PgDb(const std::string& url);
  ~PgDb() override;

  Dialect dialect() const override { return Dialect::kPostgres; }
  DbRows Query(std::string_view sql, const std::vector<std::string>& params) override;
  void Begin(bool write) override;
  void Commit() override;
  void Rollback() override;
  std::string EncodeBytes(const std::string& bytes) const override;
  std::string DecodeBytes(const std::string& stored) const override;

 private:
  std::unique_ptr<pqxx::connection> conn_;
  std::unique_ptr<pqxx::nontransaction> work_;
  std::unordered_map<std::string, std::string> prepared_;  // sql -> statement name
};

}  // namespace api
