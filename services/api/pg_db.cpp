/*
 * Runs SQL text on one connection and turns each result into rows of optional strings, with
 * nullopt for SQL NULL. Query is the path for every statement, transaction control included, and
 * it turns driver errors into DbError or DbConflict so callers need not catch libpqxx types. The
 * two byte helpers convert between raw bytes and PostgreSQL's hex text for bytea.
 */
#include "api/pg_db.h"

namespace api {

PgDb::PgDb(const std::string& url) {
  try {
    conn_ = std::make_unique<pqxx::connection>(url);
    work_ = std::make_unique<pqxx::nontransaction>(*conn_);
  } catch (const std::exception& e) {
    throw DbError(std::string("cannot connect to PostgreSQL: ") + e.what());
  }
}

// The transaction object refers to the connection, so it goes first.
PgDb::~PgDb() {
  work_.reset();
  conn_.reset();
}

DbRows PgDb::Query(std::string_view sql, const std::vector<std::string>& params) {
  try {
    std::string text(sql);
    auto it = prepared_.find(text);
    if (it == prepared_.end()) {
      // The map only grows, so its size gives unused names: s0, s1, s2.
      std::string name = "s" + std::to_string(prepared_.size());
      conn_->prepare(name, text);
      it = prepared_.emplace(text, name).first;
    }
    pqxx::result result =
        work_->exec_prepared(it->second, pqxx::prepare::make_dynamic_params(params));
    DbRows rows;
    rows.reserve(result.size());
    for (const auto& r : result) {
      DbRow row;
      row.reserve(r.size());
      for (const auto& field : r) {
        if (field.is_null()) {
          row.emplace_back(std::nullopt);
        } else {
          row.emplace_back(std::string(field.c_str(), field.size()));
        }
      }
      rows.push_back(std::move(row));
    }
    return rows;
  } catch (const DbError&) {
    throw;
  } catch (const pqxx::statement_completion_unknown& e) {
    // In libpqxx this is a kind of transaction_rollback, so it must be caught before it or it
    // would become DbConflict.
    throw DbError(e.what());  // may have committed: never run again blindly
  } catch (const pqxx::transaction_rollback& e) {
    throw DbConflict(e.what());
  } catch (const std::exception& e) {
    throw DbError(e.what());
  }
}

// Said here, not left to the server's default_transaction_isolation: under REPEATABLE READ a
// statement that waited for a lock would still read the rows as they were before it waited.
void PgDb::Begin(bool) { Query("BEGIN ISOLATION LEVEL READ COMMITTED", {}); }
void PgDb::Commit() { Query("COMMIT", {}); }
void PgDb::Rollback() { Query("ROLLBACK", {}); }

// The bytes 0x41 0x0A become \x410a.
std::string PgDb::EncodeBytes(const std::string& bytes) const {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\\x";
  out.reserve(2 + bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
  }
  return out;
}

// Text without the \x prefix comes back unchanged. Otherwise each digit pair makes a byte, 41
// giving 4 * 16 + 1 = 65; a leftover odd digit is dropped.
std::string PgDb::DecodeBytes(const std::string& stored) const {
  if (stored.size() < 2 || stored[0] != '\\' || stored[1] != 'x') return stored;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  std::string out;
  out.reserve((stored.size() - 2) / 2);
  for (size_t i = 2; i + 1 < stored.size(); i += 2) {
    out.push_back(static_cast<char>(value(stored[i]) * 16 + value(stored[i + 1])));
  }
  return out;
}

std::unique_ptr<Db> OpenPostgres(const std::string& url) { return std::make_unique<PgDb>(url); }

}  // namespace api
