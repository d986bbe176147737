// The preference store: typed reads, durability across restarts and crashes,
// delete-all, and the paths where its file is missing, corrupt or unusable.
#include "platform/preference_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using VT = PreferenceStore::ValueType;

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("lb-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string File(const std::string& name = "prefs.db") const { return (dir_ / name).string(); }
  void WriteFile(const std::string& path, const std::string& bytes) const {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Files in the test folder whose name starts with `prefix`.
  std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    return out;
  }
  fs::path dir_;
};

// Each write type read back with each read type: only the matching read sees
// the value, the others get the reader's default. Checked in memory, on a file,
// and on the same file after a restart.
TEST_F(PreferenceStoreTest, ReadWithAnotherTypeYieldsTheReadersDefault) {
  enum class W { kInt, kFloat, kString };
  struct Case {
    W write;
    std::int64_t want_int;
    double want_float;
    std::string want_string;
    VT type;
  };
  const std::vector<Case> cases = {
      {W::kInt, 42, -1.5, "dflt", VT::kInt},
      {W::kFloat, -7, 12.5, "dflt", VT::kFloat},
      {W::kString, -7, -1.5, "250", VT::kString},
  };
  auto write = [](PreferenceStore& s, W w) {
    switch (w) {
      case W::kInt:
        return s.SetInt("k", 42);
      case W::kFloat:
        return s.SetFloat("k", 12.5);
      case W::kString:
        return s.SetString("k", "250");
    }
    return false;
  };
  auto check = [](const PreferenceStore& s, const Case& c, const char* where) {
    SCOPED_TRACE(where);
    EXPECT_TRUE(s.HasKey("k"));
    EXPECT_EQ(s.TypeOf("k"), c.type);
    EXPECT_EQ(s.GetInt("k", -7), c.want_int);
    EXPECT_EQ(s.GetFloat("k", -1.5), c.want_float);
    EXPECT_EQ(s.GetString("k", "dflt"), c.want_string);
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    PreferenceStore memory(std::string(PreferenceStore::kInMemory));
    ASSERT_TRUE(write(memory, c.write));
    check(memory, c, "memory");

    const std::string path = File("case" + std::to_string(i) + ".db");
    {
      PreferenceStore file(path);
      ASSERT_TRUE(file.Durable());
      // An earlier write of another type must not leak through.
      file.SetString("k", "old");
      file.SetInt("k", 1);
      ASSERT_TRUE(write(file, c.write));
      check(file, c, "file");
    }
    PreferenceStore reopened(path);
    check(reopened, c, "after restart");
  }
}

TEST_F(PreferenceStoreTest, MissingKeyYieldsDefaults) {
  PreferenceStore s(File());
  EXPECT_FALSE(s.HasKey("PID"));
  EXPECT_EQ(s.GetString("PID"), "");
  EXPECT_EQ(s.GetInt("pavixlogin"), 0);
  EXPECT_EQ(s.GetInt("GamesPlayed", 1), 1);
  EXPECT_EQ(s.TypeOf("PID"), std::nullopt);
}

// Keys and values that would break a query built from text, empty and long
// values, and every type survive a restart unchanged.
TEST_F(PreferenceStoreTest, ValuesSurviveRestartExactly) {
  const std::string hostile = "x'); DROP TABLE prefs; --";
  const std::string long_text(100000, 'z');
  {
    PreferenceStore s(File());
    s.SetString(hostile, hostile);
    s.SetString("empty", "");
    s.SetString("unicode", "\xE2\x82\xB9 250");
    s.SetString("long", long_text);
    s.SetInt("big", INT64_MIN);
    s.SetFloat("Comm", 12.75);
    s.SetInt("removed", 1);
    s.DeleteKey("removed");
  }
  PreferenceStore s(File());
  EXPECT_EQ(s.Size(), 6u);
  EXPECT_EQ(s.GetString(hostile), hostile);
  EXPECT_TRUE(s.HasKey("empty"));
  EXPECT_EQ(s.GetString("empty", "dflt"), "");
  EXPECT_EQ(s.GetString("unicode"), "\xE2\x82\xB9 250");
  EXPECT_EQ(s.GetString("long"), long_text);
  EXPECT_EQ(s.GetInt("big"), INT64_MIN);
  EXPECT_EQ(s.GetFloat("Comm"), 12.75);
  EXPECT_FALSE(s.HasKey("removed"));
}

// A process that dies right after a write (no destructors, no close) loses nothing.
TEST_F(PreferenceStoreTest, WriteIsOnDiskBeforeSetReturns) {
  const std::string path = File();
  EXPECT_EXIT(
      {
        PreferenceStore s(path);
        s.SetString("PID", "1234");
        s.SetInt("pavixlogin", 1);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  PreferenceStore s(path);
  EXPECT_EQ(s.GetString("PID"), "1234");
  EXPECT_EQ(s.GetInt("pavixlogin"), 1);
}

TEST_F(PreferenceStoreTest, DeleteAllEmptiesTheStoreForGood) {
  {
    PreferenceStore s(File());
    s.SetString("PID", "77");
    s.SetInt("GamesPlayed", 9);
    s.SetInt("GameRated", 1);
    ASSERT_TRUE(s.DeleteAll());
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_EQ(s.GetInt("GamesPlayed", 1), 1);
    s.SetInt("EnableSounds", 1);  // still usable after a clear
  }
  PreferenceStore s(File());
  EXPECT_EQ(s.Size(), 1u);
  EXPECT_FALSE(s.HasKey("PID"));
  EXPECT_EQ(s.GetInt("EnableSounds"), 1);
}

TEST_F(PreferenceStoreTest, MissingFoldersAreCreated) {
  const std::string path = (dir_ / "a" / "b" / "prefs.db").string();
  {
    PreferenceStore s(path);
    EXPECT_TRUE(s.Durable());
    s.SetString("N", "Guest123");
  }
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(PreferenceStore(path).GetString("N"), "Guest123");
}

// A file that is not a usable store is moved aside with a timestamp, the error
// is logged, and the device starts with an empty store that works and persists.
TEST_F(PreferenceStoreTest, UnusableFileIsMovedAsideAndStoreStartsEmpty) {
  // A real store whose pages after the header are overwritten.
  std::string damaged;
  {
    const std::string good = File("good.db");
    {
      PreferenceStore s(good);
      for (int i = 0; i < 200; ++i) s.SetString("key" + std::to_string(i), std::string(50, 'v'));
    }
    damaged = ReadFile(good);
    ASSERT_GT(damaged.size(), 8192u);
    for (std::size_t i = 100; i < 8192; ++i) damaged[i] = static_cast<char>(0xA5);
  }
  struct Case {
    const char* what;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"text", "this is not a database at all, just some words\n"},
      {"binary", std::string(5000, '\x7f')},
      {"damaged store", damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = File(std::string("bad-") + std::to_string(&c - cases.data()) + ".db");
    WriteFile(path, c.bytes);
    ScopedLogCapture log;
    {
      PreferenceStore s(path);
      EXPECT_TRUE(s.Durable());
      EXPECT_EQ(s.Size(), 0u);
      EXPECT_TRUE(s.SetString("PID", "5"));
    }
    EXPECT_TRUE(log.Contains("error: PreferenceStore:")) << log.Text();
    EXPECT_TRUE(log.Contains("moved to")) << log.Text();
    const std::string name = fs::path(path).filename().string();
    std::vector<fs::path> moved = FilesStartingWith(name + ".corrupt-");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(ReadFile(moved[0]), c.bytes);  // kept for inspection, untouched
    EXPECT_EQ(PreferenceStore(path).GetString("PID"), "5");
  }
}

// Runs SQL on a database file of its own, as another program would.
void ExecOn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// The first column of the first row of a query on the file.
std::string QueryOn(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0) != nullptr) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

constexpr const char* kStoreTable = "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value)";

// Valid databases this store did not write, or whose index no longer matches
// its table, are moved aside like a damaged file: used as they are, they would
// loop for ever, change types or text, rewrite values, or bring deleted keys back.
TEST_F(PreferenceStoreTest, DatabaseNotWrittenByTheStoreIsMovedAside) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
  };
  const std::string rows = "INSERT INTO prefs VALUES('GamesPlayed', 3), ('PID', '77');";
  const std::vector<Case> cases = {
      {"recursive view",
       [](const std::string& p) {
         ExecOn(p,
                "CREATE VIEW prefs(key, value) AS WITH RECURSIVE r(n) AS "
                "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT 'k' || n, n FROM r");
       }},
      {"float column",
       [&](const std::string& p) {
         ExecOn(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, value REAL);" + rows);
       }},
      {"UTF-16 file",
       [&](const std::string& p) {
         ExecOn(p, "PRAGMA encoding = 'UTF-16le';" + std::string(kStoreTable) + ";" + rows);
       }},
      {"trigger",
       [&](const std::string& p) {
         ExecOn(p, std::string(kStoreTable) + ";" + rows +
                       "CREATE TRIGGER t AFTER UPDATE ON prefs BEGIN "
                       "UPDATE prefs SET value = 0 WHERE key = new.key; END;");
       }},
      {"another table",
       [&](const std::string& p) {
         ExecOn(p, std::string(kStoreTable) + ";" + rows + "CREATE TABLE extra(x);");
       }},
      {"blob key",
       [&](const std::string& p) {
         ExecOn(p, std::string(kStoreTable) + ";" + rows + "INSERT INTO prefs VALUES(x'50', 1);");
       }},
      {"index that no longer matches its table",
       [](const std::string& p) {
         {
           PreferenceStore s(p);
           s.SetString("DeletedKey", "gone");
           s.SetInt("GamesPlayed", 3);
         }
         const int page = std::stoi(QueryOn(p, "PRAGMA page_size"));
         const int root = std::stoi(QueryOn(
             p, "SELECT rootpage FROM sqlite_schema WHERE name = 'sqlite_autoindex_prefs_1'"));
         std::string bytes = ReadFile(p);
         const std::size_t at =
             bytes.find("DeletedKey", static_cast<std::size_t>((root - 1) * page));
         ASSERT_LT(at, static_cast<std::size_t>(root * page));
         bytes[at + 9] = 'z';  // the index now says "DeletedKez"
         std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path =
        File(std::string("foreign-") + std::to_string(&c - cases.data()) + ".db");
    c.make(path);
    const std::string original = ReadFile(path);
    ScopedLogCapture log;
    {
      PreferenceStore s(path);
      EXPECT_TRUE(s.Durable());
      EXPECT_EQ(s.Size(), 0u);
      EXPECT_TRUE(s.SetInt("GamesPlayed", 5));
      EXPECT_TRUE(s.SetString("PID", "\xE2\x82\xB9 5"));
      EXPECT_TRUE(s.DeleteKey("DeletedKey"));
    }
    EXPECT_TRUE(log.Contains("moved to")) << log.Text();
    std::vector<fs::path> moved =
        FilesStartingWith(fs::path(path).filename().string() + ".corrupt-");
    EXPECT_EQ(moved.size(), 1u);
    if (moved.size() == 1u) {
      EXPECT_TRUE(ReadFile(moved[0]) == original);  // untouched (too long to print)
    }
    PreferenceStore reopened(path);
    EXPECT_EQ(reopened.TypeOf("GamesPlayed"), VT::kInt);
    EXPECT_EQ(reopened.GetInt("GamesPlayed"), 5);
    EXPECT_EQ(reopened.GetString("PID"), "\xE2\x82\xB9 5");
    EXPECT_FALSE(reopened.HasKey("DeletedKey"));
  }
}

TEST_F(PreferenceStoreTest, PathThatCannotHoldAFileFallsBackToMemory) {
  const std::string folder = File("a-folder");
  fs::create_directories(folder);
  ScopedLogCapture log;
  PreferenceStore s(folder);
  EXPECT_FALSE(s.Durable());
  EXPECT_TRUE(log.Contains("error: PreferenceStore:"));
  EXPECT_TRUE(s.SetInt("EN", 10));
  EXPECT_EQ(s.GetInt("EN"), 10);
  EXPECT_TRUE(fs::is_directory(folder));  // nothing was moved or removed
}

// A write-protected file keeps its values readable; changes last this run.
TEST_F(PreferenceStoreTest, ReadOnlyFileIsReadAndNotChanged) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores file permissions";
  const std::string path = File();
  { PreferenceStore(path).SetString("PID", "42"); }
  fs::permissions(path, fs::perms::owner_read);
  ScopedLogCapture log;
  {
    PreferenceStore s(path);
    EXPECT_FALSE(s.Durable());
    EXPECT_EQ(s.GetString("PID"), "42");
    EXPECT_TRUE(s.SetString("PID", "43"));
    EXPECT_EQ(s.GetString("PID"), "43");
  }
  EXPECT_TRUE(log.Contains("read-only"));
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(PreferenceStore(path).GetString("PID"), "42");
}

TEST_F(PreferenceStoreTest, NonFiniteFloatIsRefused) {
  const std::string path = File();
  {
    PreferenceStore s(path);
    s.SetFloat("Coins", 25.0);
    ScopedLogCapture log;
    EXPECT_FALSE(s.SetFloat("Coins", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(s.SetFloat("Coins", -std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(log.Contains("warning: PreferenceStore: refused"));
    EXPECT_EQ(s.GetFloat("Coins"), 25.0);
  }
  EXPECT_EQ(PreferenceStore(path).GetFloat("Coins"), 25.0);
}

// One store per device: several in one process do not see each other.
TEST_F(PreferenceStoreTest, StoresOfTwoDevicesAreIndependent) {
  PreferenceStore a(File("device-a.db"));
  PreferenceStore b(File("device-b.db"));
  a.SetString("PID", "A");
  b.SetString("PID", "B");
  a.DeleteAll();
  EXPECT_EQ(a.GetString("PID"), "");
  EXPECT_EQ(b.GetString("PID"), "B");
  EXPECT_EQ(PreferenceStore(File("device-b.db")).GetString("PID"), "B");
}

}  // namespace
}  // namespace platform
