// The wallet survives crashes: sign-ups and operator credits are retried until they are
// confirmed while the service process and the credit commands are killed (SIGKILL) at random
// points. Afterwards every movement was applied exactly once and the ledger balances.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <random>

#include "api/store.h"
#include "test_support.h"

namespace {

namespace net = boost::asio;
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
  EXPECT_EQ(audit.negative_players, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
  for (int p = 0; p < kPlayers; ++p) {
    auto player = store.FindPlayerByMobile("91000000" + std::to_string(10 + p));
    ASSERT_TRUE(player.has_value());
    EXPECT_EQ(store.Balance(api::PlayerAccount(player->id)), 100 + 7 * kCredits);
  }
}

}  // namespace
