#include "platform/preference_store.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// "20261223T034501Z": sortable, and safe in a file name.
std::string UtcStamp() {
  std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// Renames an unusable store file (and its WAL companions, which must not be
// replayed into the fresh file) out of the way. Returns the new name.
std::optional<std::string> MoveAside(const std::string& path) {
  std::error_code ec;
  const std::string base = path + ".corrupt-" + UtcStamp();
  std::string target = base;
  for (int i = 1; fs::exists(target, ec); ++i) target = base + "-" + std::to_string(i);
  fs::rename(path, target, ec);
  if (ec) return std::nullopt;
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string side = path + suffix;
    if (!fs::exists(side, ec)) continue;
    fs::rename(side, target + suffix, ec);
    if (ec) fs::remove(side, ec);
  }
  return target;
}

// Failures that mean "this file is not a store we can use", as opposed to
// "we may not open it" (permissions, locks, full disk), which must not cost
// the player the file.
bool IsCorruption(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_ERROR;
}

int Exec(sqlite3* db, const char* sql, std::string* first_row = nullptr) {
  auto on_row = [](void* out, int cols, char** vals, char**) -> int {
    auto* row = static_cast<std::string*>(out);
    if (row != nullptr && row->empty() && cols > 0 && vals[0] != nullptr) *row = vals[0];
    return 0;
  };
  return sqlite3_exec(db, sql, on_row, first_row, nullptr);
}

// The one table, as SQLite keeps its text. The value column has no declared
// type, so SQLite keeps each value's own storage class: that is the key's
// remembered type.
constexpr const char* kCreateTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value)";

}  // namespace

PreferenceStore::PreferenceStore(std::string path) : path_(std::move(path)) {
  if (path_.empty() || path_ == kInMemory) {
    OpenInMemory();
    return;
  }
  if (!OpenFile()) OpenInMemory();
}

PreferenceStore::~PreferenceStore() { CloseDb(); }

void PreferenceStore::OpenInMemory() {
  CloseDb();
  durable_ = false;
}

void PreferenceStore::CloseDb() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(delete_one_);
  sqlite3_finalize(delete_all_);
  upsert_ = delete_one_ = delete_all_ = nullptr;
  if (db_ != nullptr) sqlite3_close(db_);
  db_ = nullptr;
}

bool PreferenceStore::OpenFile() {
  std::error_code ec;
  const fs::path file(path_);
  if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      Log::Error("PreferenceStore: cannot create folder of " + path_ + ": " + ec.message() +
                 "; keeping preferences in memory");
      return false;
    }
  }
  if (fs::is_directory(file, ec)) {
    Log::Error("PreferenceStore: " + path_ + " is a folder; keeping preferences in memory");
    return false;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string error;
    bool corrupt = false;
    const int rc =
        sqlite3_open_v2(path_.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK && PrepareSchemaAndLoad(&error, &corrupt)) {
      if (upsert_ == nullptr) {
        // Read-only file: the player keeps what it holds; changes last this run.
        Log::Error("PreferenceStore: " + path_ +
                   " is read-only; changes are kept in memory for this run");
        CloseDb();
        return false;
      }
      durable_ = true;
      return true;
    }
    if (rc != SQLITE_OK) {
      error = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      corrupt = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
    }
    CloseDb();
    values_.clear();
    if (!corrupt || attempt > 0) {
      Log::Error("PreferenceStore: cannot use " + path_ + " (" + error +
                 "); keeping preferences in memory");
      return false;
    }
    std::optional<std::string> moved = MoveAside(path_);
    if (!moved) {
      Log::Error("PreferenceStore: " + path_ + " is unusable (" + error +
                 ") and cannot be moved aside; keeping preferences in memory");
      return false;
    }
    Log::Error("PreferenceStore: " + path_ + " is not a usable store (" + error + "); moved to " +
               *moved + ", starting empty");
  }
  return false;
}

bool PreferenceStore::PrepareSchemaAndLoad(std::string* error, bool* corrupt) {
  auto fail = [&](int rc) {
    *error = sqlite3_errmsg(db_);
    *corrupt = IsCorruption(rc);
    return false;
  };
  auto refuse = [&](std::string why) {
    *error = std::move(why);
    *corrupt = true;
    return false;
  };
  sqlite3_busy_timeout(db_, 1000);
  const bool read_only = sqlite3_db_readonly(db_, "main") == 1;
  // Everything is checked before the first write, so that a file moved aside
  // keeps the bytes it had. The full check (not quick_check) also compares each
  // index with its table: a stale index would let a deleted key come back.
  std::string check;
  if (int rc = Exec(db_, "PRAGMA integrity_check", &check); rc != SQLITE_OK) return fail(rc);
  if (check != "ok") return refuse("integrity check: " + check);
  std::string encoding;
  if (int rc = Exec(db_, "PRAGMA encoding", &encoding); rc != SQLITE_OK) return fail(rc);
  if (encoding != "UTF-8") return refuse("text encoding " + encoding);
  bool has_table = false;
  if (!CheckSchema(&has_table, error)) {
    *corrupt = true;
    return false;
  }
  if (has_table) {
    sqlite3_stmt* select = nullptr;
    if (int rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &select, nullptr);
        rc != SQLITE_OK)
      return fail(rc);
    int rc = SQLITE_ROW;
    bool foreign_row = false;
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
      // Keys are only ever written as text: any other key would never match a
      // delete and could shadow a text key of the same bytes.
      if (sqlite3_column_type(select, 0) != SQLITE_TEXT) {
        foreign_row = true;
        break;
      }
      const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
      std::string key(k, static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
      switch (sqlite3_column_type(select, 1)) {
        case SQLITE_INTEGER:
          values_[key] = static_cast<std::int64_t>(sqlite3_column_int64(select, 1));
          break;
        case SQLITE_FLOAT:
          values_[key] = sqlite3_column_double(select, 1);
          break;
        case SQLITE_TEXT: {
          const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(select, 1));
          values_[key] = std::string(t, static_cast<std::size_t>(sqlite3_column_bytes(select, 1)));
          break;
        }
        default:  // NULL or BLOB: never written by this store
          foreign_row = true;
          break;
      }
      if (foreign_row) break;
    }
    sqlite3_finalize(select);
    if (foreign_row) return refuse("a row this store did not write");
    if (rc != SQLITE_DONE) return fail(rc);
  }
  std::string mode = "wal";
  if (!read_only) {
    // WAL + NORMAL: a commit is in the log before it returns, so it survives a
    // crash of the app; only a power loss can drop the last commits. FULL would
    // add an fsync to every write.
    mode.clear();
    if (int rc = Exec(db_, "PRAGMA journal_mode=WAL", &mode); rc != SQLITE_OK) return fail(rc);
    if (int rc = Exec(db_, "PRAGMA synchronous=NORMAL"); rc != SQLITE_OK) return fail(rc);
    if (!has_table) {
      if (int rc = Exec(db_, kCreateTable); rc != SQLITE_OK) return fail(rc);
    }
  }
  if (read_only) return true;  // no statements: the caller sees a read-only store

  const char* upsert =
      "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value";
  if (int r = sqlite3_prepare_v2(db_, upsert, -1, &upsert_, nullptr); r != SQLITE_OK)
    return fail(r);
  if (int r =
          sqlite3_prepare_v2(db_, "DELETE FROM prefs WHERE key = ?1", -1, &delete_one_, nullptr);
      r != SQLITE_OK)
    return fail(r);
  if (int r = sqlite3_prepare_v2(db_, "DELETE FROM prefs", -1, &delete_all_, nullptr);
      r != SQLITE_OK)
    return fail(r);
  if (mode != "wal") Log::Warning("PreferenceStore: " + path_ + " runs in journal mode " + mode);
  return true;
}

bool PreferenceStore::CheckSchema(bool* has_table, std::string* error) {
  // A file this store wrote holds its table and that table's key index, and
  // nothing else: no views (one can loop for ever), no triggers (one can
  // rewrite values), no other column types, no other tables.
  *has_table = false;
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT type, name, sql FROM sqlite_schema", -1, &st, nullptr);
  bool ok = rc == SQLITE_OK;
  if (!ok) *error = sqlite3_errmsg(db_);
  while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto text = [&](int col) {
      const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
      return t != nullptr ? std::string(t) : std::string();
    };
    const std::string type = text(0);
    const std::string name = text(1);
    const bool is_null_sql = sqlite3_column_type(st, 2) == SQLITE_NULL;
    if (type == "table" && name == "prefs" && text(2) == kCreateTable) {
      *has_table = true;
    } else if (type == "index" && name == "sqlite_autoindex_prefs_1" && is_null_sql) {
      // the primary key's own index
    } else {
      *error = "unexpected " + type + " \"" + name + "\" in the file";
      ok = false;
    }
  }
  if (ok && rc != SQLITE_DONE) {
    *error = sqlite3_errmsg(db_);
    ok = false;
  }
  sqlite3_finalize(st);
  return ok;
}

const PreferenceStore::Value* PreferenceStore::Find(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

std::int64_t PreferenceStore::GetInt(std::string_view key, std::int64_t fallback) const {
  const Value* v = Find(key);
  const auto* i = v != nullptr ? std::get_if<std::int64_t>(v) : nullptr;
  return i != nullptr ? *i : fallback;
}

double PreferenceStore::GetFloat(std::string_view key, double fallback) const {
  const Value* v = Find(key);
  const auto* d = v != nullptr ? std::get_if<double>(v) : nullptr;
  return d != nullptr ? *d : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
  const Value* v = Find(key);
  const auto* s = v != nullptr ? std::get_if<std::string>(v) : nullptr;
  return s != nullptr ? *s : std::string(fallback);
}

bool PreferenceStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

std::optional<PreferenceStore::ValueType> PreferenceStore::TypeOf(std::string_view key) const {
  const Value* v = Find(key);
  if (v == nullptr) return std::nullopt;
  return static_cast<ValueType>(v->index());
}

bool PreferenceStore::SetInt(std::string_view key, std::int64_t value) { return Write(key, value); }

bool PreferenceStore::SetFloat(std::string_view key, double value) {
  if (!std::isfinite(value)) {
    Log::Warning("PreferenceStore: refused a non-finite float for \"" + std::string(key) + "\"");
    return false;
  }
  return Write(key, value);
}

bool PreferenceStore::SetString(std::string_view key, std::string_view value) {
  return Write(key, std::string(value));
}

bool PreferenceStore::Write(std::string_view key, const Value& value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  if (db_ == nullptr) return true;

  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  switch (value.index()) {
    case 0:
      sqlite3_bind_int64(upsert_, 2, std::get<0>(value));
      break;
    case 1:
      sqlite3_bind_double(upsert_, 2, std::get<1>(value));
      break;
    default: {
      const std::string& s = std::get<2>(value);
      sqlite3_bind_text(upsert_, 2, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    }
  }
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) {
    // The value is never logged: some keys hold account data.
    Log::Error("PreferenceStore: writing \"" + std::string(key) + "\" to " + path_ +
               " failed: " + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool PreferenceStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return true;
  values_.erase(it);
  if (db_ == nullptr) return true;
  sqlite3_bind_text(delete_one_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(delete_one_);
  sqlite3_reset(delete_one_);
  sqlite3_clear_bindings(delete_one_);
  if (rc != SQLITE_DONE) {
    Log::Error("PreferenceStore: deleting \"" + std::string(key) +
               "\" failed: " + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool PreferenceStore::DeleteAll() {
  values_.clear();
  if (db_ == nullptr) return true;
  const int rc = sqlite3_step(delete_all_);
  sqlite3_reset(delete_all_);
  if (rc != SQLITE_DONE) {
    Log::Error("PreferenceStore: clearing " + path_ + " failed: " + sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

}  // namespace platform
