// SQLite's one writer commits many callers' transactions together: a body that fails inside a
// group answers only its own caller, with the failure it would have had alone, and a process
// killed at any moment of a group loses nothing it answered and applies nothing twice.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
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
  const std::string poor = api::PlayerAccount(NewPlayer(store, "9000000002", 5));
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

// Random movements among a few accounts from many threads in a child process that is killed
// (SIGKILL) at a random moment, again and again; each thread goes on from its first
// unanswered movement. After each kill the ledger is sound, every answered movement is there
// as answered (and every refused one absent), and the balances are what the movements present
// make in a plain model.
TEST(GroupCommitTest, KilledWritersLoseNothingAnsweredAndApplyNothingTwice) {
  api::InitCrypto();
  apitest::TempDir dir;
  const std::string path = dir.path() + "/kill.sqlite3";
  api::DbPool::Factory factory = [path] { return api::OpenSqlite(path); };
  std::vector<std::string> accounts = {api::kHouseOperator};
  {
    api::Store store(factory);
    for (int p = 0; p < 4; ++p) {
      accounts.push_back(api::PlayerAccount(NewPlayer(store, "900000000" + std::to_string(p), 0)));
    }
  }

  struct Op {
    std::string key, from, to;
    int64_t amount;
  };
  constexpr int kThreads = 8;
  constexpr int kEach = 300;
  std::mt19937 rng(11);
  std::vector<std::vector<Op>> ops(kThreads);
  std::map<std::string, const Op*> by_key;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      size_t from = rng() % accounts.size();
      size_t to = (from + 1 + rng() % (accounts.size() - 1)) % accounts.size();
      // Mostly credits from the house, so the players have money to move among themselves.
      if (rng() % 3 == 0) from = 0;
      if (from == to) to = 1 + (to % (accounts.size() - 1));
      ops[t].push_back({"t" + std::to_string(t) + "-" + std::to_string(i), accounts[from],
                        accounts[to], 1 + static_cast<int64_t>(rng() % 20)});
    }
  }
  for (auto& list : ops) {
    for (const Op& op : list) by_key[op.key] = &op;
  }
  std::vector<int> next(kThreads, 0);          // first unanswered op of each thread
  std::map<std::string, MoveStatus> answered;  // every answer any child gave

  for (int round = 0;; ++round) {
    const bool last = round == 8;
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(pipe_fds[0]);
      {
        api::Store store(factory);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
          threads.emplace_back([&, t] {
            for (int i = next[t]; i < kEach; ++i) {
              const Op& op = ops[t][i];
              MoveStatus s = store.Move(op.key, op.from, op.to, op.amount, "test", 1);
              // One short write per answer, whole or not at all.
              std::string line = std::to_string(t) + " " + std::to_string(i) + " " +
                                 std::to_string(static_cast<int>(s)) + "\n";
              if (write(pipe_fds[1], line.data(), line.size()) < 0) _exit(3);
            }
          });
        }
        for (auto& th : threads) th.join();
      }
      _exit(0);
    }
    close(pipe_fds[1]);
    std::string received;
    // Only picks the kill point; nothing here depends on how long anything takes.
    const int kill_after_ms = last ? -1 : 2 + static_cast<int>(rng() % 40);
    bool killed = false;
    char buffer[4096];
    while (true) {
      pollfd pfd{pipe_fds[0], POLLIN, 0};
      int ready = poll(&pfd, 1, killed ? -1 : kill_after_ms);
      if (ready == 0 && !killed) {
        kill(pid, SIGKILL);
        killed = true;
        continue;
      }
      ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (last) ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::istringstream lines(received);
    int t = 0, i = 0, s = 0;
    while (lines >> t >> i >> s) {
      const Op& op = ops[t][i];
      auto got = static_cast<MoveStatus>(s);
      ASSERT_TRUE(got == MoveStatus::kApplied || got == MoveStatus::kAlreadyApplied ||
                  got == MoveStatus::kInsufficientFunds)
          << op.key << " answered " << s;
      // A movement answered applied in an earlier round stays applied, never refused later.
      auto earlier = answered.find(op.key);
      if (earlier != answered.end()) {
        EXPECT_NE(earlier->second, MoveStatus::kInsufficientFunds) << op.key;
      }
      answered[op.key] = got;
      next[t] = std::max(next[t], i + 1);
    }

    api::Store store(factory);
    SCOPED_TRACE("round " + std::to_string(round));
    ExpectSound(store);
    auto db = factory();
    std::set<std::string> present;
    std::map<std::string, int64_t> model;
    for (const api::DbRow& row :
         db->Query("SELECT op_key, from_account, to_account, amount FROM movements"
                   " WHERE kind = 'test'",
                   {})) {
      const std::string key = row[0].value_or("");
      auto it = by_key.find(key);
      ASSERT_NE(it, by_key.end()) << key;
      const Op& op = *it->second;
      EXPECT_EQ(row[1], op.from);
      EXPECT_EQ(row[2], op.to);
      EXPECT_EQ(row[3], std::to_string(op.amount));
      present.insert(key);
      model[op.from] -= op.amount;
      model[op.to] += op.amount;
    }
    for (const auto& [key, got] : answered) {
      EXPECT_EQ(present.contains(key), got != MoveStatus::kInsufficientFunds) << key;
    }
    for (size_t a = 1; a < accounts.size(); ++a) {
      EXPECT_EQ(store.Balance(accounts[a]), model[accounts[a]]) << accounts[a];
    }
    if (last) break;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kEach);
}

}  // namespace
