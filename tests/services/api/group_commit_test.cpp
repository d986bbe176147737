// SQLite's one writer commits many callers' transactions together: a body that fails inside a
// group answers only its own caller, with the failure it would have had alone. (A writer
// killed in the middle of a group: ledger_crash_test.)
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "api/store.h"
#include "api/token.h"
#include "test_support.h"

namespace {

using api::MoveStatus;

int64_t NewPlayer(api::Store& store, const std::string& mobile, int64_t bonus) {
  auto id = store.CreatePlayer({mobile, "P" + mobile, "", "", std::nullopt}, bonus, 0,
                               api::HashSecret(mobile), 0, "", 0);
  EXPECT_TRUE(id.has_value());
  return id.value_or(0);
}

void ExpectSound(api::Store& store) {
  api::LedgerAudit audit = store.Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.totals_off_ledger, 0);
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
}

// Many callers at once, so their transactions share groups; each kind of failure in the mix
// answers its own caller only, and every good movement beside it commits.
TEST(GroupCommitTest, AFailureInAGroupAnswersOnlyItsOwnCaller) {
  api::InitCrypto();
  apitest::TempDir dir;
  const std::string path = dir.path() + "/group.sqlite3";
  api::DbPool::Factory factory = [path] { return api::OpenSqlite(path); };
  api::Store store(factory);
  const std::string rich = api::PlayerAccount(NewPlayer(store, "9000000001", 0));
  const std::string poor = api::BonusAccount(NewPlayer(store, "9000000002", 5));
  ASSERT_EQ(store.Move("taken", api::kHouseOperator, rich, 3, "credit", 1), MoveStatus::kApplied);

  constexpr int kThreads = 16;
  constexpr int kEach = 100;
  std::vector<std::thread> threads;
  std::vector<std::string> failures(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto db = factory();
      std::ostringstream bad;
      for (int i = 0; i < kEach; ++i) {
        const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
        MoveStatus expected = MoveStatus::kApplied;
        MoveStatus got = MoveStatus::kApplied;
        std::string error;
        switch (i % 5) {
          case 0:
          case 1:
            got = store.Move(key, api::kHouseOperator, rich, 2, "credit", 1);
            break;
          case 2:
            expected = MoveStatus::kInsufficientFunds;
            got = store.Move(key, poor, rich, 6, "credit", 1);
            break;
          case 3:
            expected = MoveStatus::kKeyReused;
            got = store.Move("taken", api::kHouseOperator, rich, 4, "credit", 1);
            break;
          case 4:
            // A statement the database refuses: the caller gets the database's own words.
            try {
              api::InTransaction(*db, true, [&] {
                db->Query(
                    "INSERT INTO sessions(token_hash, kind, player_id, mobile, expires_at)"
                    " VALUES ($1, 'player', 1, 'm', 9)",
                    {"dup" + std::to_string(t)});
                db->Query(
                    "INSERT INTO sessions(token_hash, kind, player_id, mobile, expires_at)"
                    " VALUES ($1, 'player', 1, 'm', 9)",
                    {"dup" + std::to_string(t)});
              });
            } catch (const api::DbError& e) {
              error = e.what();
            }
            if (error.find("UNIQUE constraint failed: sessions.token_hash in: INSERT") != 0) {
              bad << key << " failed with \"" << error << "\"\n";
            }
            continue;
        }
        if (got != expected) bad << key << " answered " << static_cast<int>(got) << "\n";
      }
      failures[t] = bad.str();
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
  // Only the good credits moved money; the failed bodies left nothing, not even a session.
  EXPECT_EQ(store.Balance(rich), 3 + 2 * (kThreads * kEach * 2 / 5));
  EXPECT_EQ(store.Balance(poor), 5);
  EXPECT_FALSE(store.FindSession("dup0").has_value());
  EXPECT_EQ(store.Audit().movements, 2 + kThreads * kEach * 2 / 5);  // with the grant, "taken"
  ExpectSound(store);
}

}  // namespace
