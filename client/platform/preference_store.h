// The device's typed key-value store that survives restarts.
//
// One SQLite file per device, one table; every key holds one integer, float or
// string and remembers the type of its last write, so a read with another type
// yields the reader's default. Each write is its own committed transaction
// (WAL, synchronous=NORMAL) before the setter returns: a crash of the app right
// after a write loses nothing (a power loss may drop the last writes). Reads
// come from an in-memory copy and never touch the disk. A file that is not a
// usable database, or not one this store wrote (other schema, views, triggers,
// not UTF-8, an index out of step with its table), is moved aside and the
// device starts with an empty store; the store never throws and never crashes
// on its file. Several stores (one per simulated device) may live in one process.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class PreferenceStore {
 public:
  // Path that keeps the store in memory only (tests, fallback).
  static constexpr std::string_view kInMemory = ":memory:";

  enum class ValueType { kInt, kFloat, kString };

  // Opens or creates the store at `path`, creating missing folders. A file that
  // is corrupt or not a database is renamed to "<path>.corrupt-<UTC time>" and an
  // empty store is created in its place (an error is logged). When the file
  // cannot be opened at all the store runs in memory (error logged; Durable()
  // is false).
  explicit PreferenceStore(std::string path);
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Reads yield `fallback` when the key is missing or was last written with
  // another type.
  std::int64_t GetInt(std::string_view key, std::int64_t fallback = 0) const;
  double GetFloat(std::string_view key, double fallback = 0.0) const;
  std::string GetString(std::string_view key, std::string_view fallback = {}) const;

  // Writes are visible to later reads at once. They return true when the value
  // is on disk (or the store is in memory); false when the disk write failed
  // (logged; the value still holds for this run). A float that is not finite is
  // refused (returns false, nothing changes): the file could not keep it.
  bool SetInt(std::string_view key, std::int64_t value);
  bool SetFloat(std::string_view key, double value);
  bool SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  // The type of the key's last write, or nullopt when the key is missing.
  std::optional<ValueType> TypeOf(std::string_view key) const;
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  const std::string& Path() const { return path_; }
  // False when the store fell back to memory because its file was unusable.
  bool Durable() const { return durable_; }
  std::size_t Size() const { return values_.size(); }

 private:
  using Value = std::variant<std::int64_t, double, std::string>;

  bool OpenFile();
  bool PrepareSchemaAndLoad(std::string* error, bool* corrupt);
  bool CheckSchema(bool* has_table, std::string* error);
  void OpenInMemory();
  void CloseDb();
  bool Write(std::string_view key, const Value& value);
  const Value* Find(std::string_view key) const;

  std::string path_;
  bool durable_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* delete_one_ = nullptr;
  sqlite3_stmt* delete_all_ = nullptr;
  std::map<std::string, Value, std::less<>> values_;  // mirror of the table
};

}  // namespace platform
