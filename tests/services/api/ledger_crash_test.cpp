// The wallet survives crashes: sign-ups and operator credits are retried until they are
// confirmed while the service process and the credit commands are killed (SIGKILL) at random
// points. Afterwards every movement was applied exactly once and the ledger balances. The same
// for SQLite's writer killed while it commits many callers' movements in groups.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "api/store.h"
#include "api/token.h"
#include "test_support.h"

namespace {

namespace net = boost::asio;
using api::MoveStatus;
using apitest::Fields;

// Sends a request without waiting for its answer, so the service can be killed while it works.
void Fire(unsigned short port, const std::string& path, const Fields& fields,
          const std::string& token = "") {
  std::string body;
  for (const auto& [k, v] : fields) body += (body.empty() ? "" : "&") + k + "=" + v;
  std::string request = "POST /" + path + " HTTP/1.1\r\nHost: x\r\n" +
                        (token.empty() ? "" : "Authorization: Bearer " + token + "\r\n") +
                        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body;
  try {
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), port});
    net::write(socket, net::buffer(request));
  } catch (const std::exception&) {
  }
}

class Rig {
 public:
  Rig() : rng_(7), settings_(dir_.path() + "/settings.json") {
    // Retries must not be held back by the sign-in limits.
    std::ofstream(settings_) << R"({"otp_resend_after_seconds": 0, "otp_per_number_per_hour": 1000,
                                   "otp_per_client_per_hour": 100000})";
    Start();
  }

  void Start() {
    server_ = std::make_unique<apitest::ServerProcess>(
        dir_.path(), std::vector<std::string>{"--settings", settings_});
  }

  // One step of a flow: either it is answered, or the service is killed while it works on it
  // (the answer lost) and started again. Nullopt when killed.
  std::optional<apitest::HttpResult> Step(const std::string& path, const Fields& fields,
                                          const std::string& token = "") {
    if (rng_() % 4 == 0) {
      Fire(server_->port(), path, fields, token);
      // Only picks the kill point; nothing here depends on how long anything takes.
      std::this_thread::sleep_for(std::chrono::microseconds(rng_() % 3000));
      server_->Kill();
      ++kills_;
      Start();
      return std::nullopt;
    }
    return apitest::PostForm(server_->port(), path, fields, token);
  }

  void SignUp(const std::string& mobile) {
    while (true) {
      auto check = Step("api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
      if (!check) continue;
      if (check->json.value("message", "") == "User Already Exist !") return;
      std::string code = apitest::LastSandboxCode(dir_.path(), mobile);
      auto verify = Step("api/mobile/verifyotp",
                         {{"mobilenumber", mobile}, {"otp", code}, {"device_token", "d"}});
      if (!verify || verify->json.value("message", "") != "OTP Verified") continue;
      if (!verify->json.value("playerid", "").empty()) return;
      auto reg = Step("api/mobile/registration",
                      {{"device_token", "d"},
                       {"email", "e"},
                       {"mobilenumber", mobile},
                       {"playername", "P" + mobile},
                       {"adult", "1"}},
                      verify->json.value("token", ""));
      if (reg && reg->json.value("message", "") == "User Created Successfully !") return;
    }
  }

  void Credit(const std::string& mobile, int64_t amount, const std::string& key) {
    std::vector<std::string> args = {"credit", mobile,     std::to_string(amount), "--key", key,
                                     "--data", dir_.path()};
    while (true) {
      if (rng_() % 3 == 0) {
        pid_t pid = apitest::SpawnApi(args, "/dev/null");
        std::this_thread::sleep_for(std::chrono::microseconds(rng_() % 20000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ++kills_;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;  // finished before the kill
        continue;
      }
      if (apitest::RunApiCommand(args) == 0) return;
    }
  }

  void StopServer() { server_->Stop(); }
  const std::string& dir() const { return dir_.path(); }
  int kills() const { return kills_; }

 private:
  apitest::TempDir dir_;
  std::mt19937 rng_;
  std::string settings_;
  std::unique_ptr<apitest::ServerProcess> server_;
  int kills_ = 0;
};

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

TEST(LedgerCrashTest, KilledProcessesNeitherLoseNorRepeatMoney) {
  Rig rig;
  const int kPlayers = 8;
  const int kCredits = 3;
  for (int p = 0; p < kPlayers; ++p) {
    std::string mobile = "91000000" + std::to_string(10 + p);
    rig.SignUp(mobile);
    for (int c = 0; c < kCredits; ++c) {
      rig.Credit(mobile, 7, "p" + std::to_string(p) + "c" + std::to_string(c));
    }
  }
  rig.StopServer();
  EXPECT_GT(rig.kills(), 0);
  RecordProperty("kills", rig.kills());

  std::string path = rig.dir() + "/api.sqlite3";
  api::Store store([path] { return api::OpenSqlite(path); });
  api::LedgerAudit audit = store.Audit();
  EXPECT_EQ(audit.movements, kPlayers * (1 + kCredits));
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.totals_off_ledger, 0);
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
  for (int p = 0; p < kPlayers; ++p) {
    auto player = store.FindPlayerByMobile("91000000" + std::to_string(10 + p));
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(store.PlayerBalance(player->id), 100 + 7 * kCredits);
  }
}

// Random movements among a few accounts from many threads in a child process that is killed
// (SIGKILL) at a random moment, again and again; each thread goes on from its first
// unanswered movement. After each kill the ledger is sound, every answered movement is there
// as answered (and every refused one absent), and the balances are what the movements present
// make in a plain model; `ludobrisk-api audit` agrees.
TEST(LedgerCrashTest, AWriterKilledInAGroupLosesNothingAnsweredAndAppliesNothingTwice) {
  api::InitCrypto();
  apitest::TempDir dir;
  const std::string path = dir.path() + "/api.sqlite3";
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
  int kills = 0;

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
    const auto kill_at = std::chrono::steady_clock::now() +
                         std::chrono::milliseconds(2 + static_cast<int>(rng() % 40));
    bool killed = last;  // the last round runs to its end
    char buffer[4096];
    while (true) {
      int wait_ms = -1;
      if (!killed) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            kill_at - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          kill(pid, SIGKILL);
          killed = true;
        } else {
          wait_ms = static_cast<int>(left.count());
        }
      }
      pollfd pfd{pipe_fds[0], POLLIN, 0};
      if (poll(&pfd, 1, wait_ms) == 0) continue;
      ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      received.append(buffer, static_cast<size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (last) ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (WIFSIGNALED(status)) ++kills;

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

    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(apitest::RunApiCommand({"audit", "--data", dir.path()}), 0);
    api::Store store(factory);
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
  EXPECT_GT(kills, 0);
  RecordProperty("kills", kills);
}

}  // namespace
