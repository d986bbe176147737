// A killed process must settle each paid game session once after restarting.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "api/store.h"
#include "test_support.h"

namespace {

// Opens and records, each retried until answered, while the service is killed (SIGKILL) at
// random points of its work: afterwards each session was charged and paid exactly once.
TEST(GameSessionsCrashTest, KilledServiceChargesAndPaysEachSessionOnce) {
  namespace net = boost::asio;
  const std::string key = "crash-test-service-key-42";
  apitest::TempDir dir;
  std::vector<int64_t> players;
  {
    // The players are created straight in the database file. The block closes this store before
    // the service process opens the same file.
    api::Store store([path = dir.path() + "/api.sqlite3"] { return api::OpenSqlite(path); });
    for (int i = 0; i < 4; ++i) {
      players.push_back(*store.CreatePlayer({"900000000" + std::to_string(i), "p", "", "", {}},
                                            1000, 0, "h" + std::to_string(i), 0, "", 0));
    }
  }
  const std::string settings = dir.path() + "/settings.json";
  std::ofstream(settings) << R"({"service_key": ")" << key << R"("})";
  auto server = std::make_unique<apitest::ServerProcess>(
      dir.path(), std::vector<std::string>{"--settings", settings});
  // The seed repeats the same choices in each run, but where a kill lands in the service's work
  // still depends on timing.
  std::mt19937 rng(5);
  int kills = 0;
  // Sends one request until it is answered. About one attempt in three goes out without waiting
  // for the reply and the service is killed; the next round sends the same request again, whether
  // or not the first one took effect.
  auto step = [&](const std::string& path, const apitest::Fields& fields) {
    while (true) {
      if (rng() % 3 == 0) {
        std::string body;
        for (const auto& [k, v] : fields) body += (body.empty() ? "" : "&") + k + "=" + v;
        std::string request = "POST /" + path + " HTTP/1.1\r\nHost: x\r\nX-Service-Key: " + key +
                              "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
        // A failed connect or write does not matter here, because the request is sent again after
        // the restart.
        try {
          net::io_context ioc;
          net::ip::tcp::socket socket(ioc);
          socket.connect({net::ip::make_address("127.0.0.1"), server->port()});
          net::write(socket, net::buffer(request));
        } catch (const std::exception&) {
        }
        // Only picks the kill point; nothing depends on how long anything takes.
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));
        // The old process must be dead first, since the new one is started on the same directory
        // before the old object is destroyed.
        server->Kill();
        ++kills;
        server = std::make_unique<apitest::ServerProcess>(
            dir.path(), std::vector<std::string>{"--settings", settings});
        continue;
      }
      auto r = apitest::PostFormWith(server->port(), path, fields, {{"x-service-key", key}});
      if (r.status == 200) return r;
      // Any answer but 200 is a failure and ends the loop, which would otherwise repeat a refused
      // request forever.
      ADD_FAILURE() << path << " answered " << r.status << " " << r.body;
      return r;
    }
  };
  std::map<int64_t, int64_t> expected;
  for (int64_t p : players) expected[p] = 1000;
  for (int game = 0; game < 12; ++game) {
    // Each player sits in six of the twelve games and stakes 600 at most, so 1000 covers every
    // open.
    const int64_t a = players[game % 4];
    const int64_t b = players[(game + 1) % 4];
    // The key stays the same through all retries of a game, which lets a repeated open find the
    // session already charged.
    auto opened =
        step("svc/session/open", {{"room", "r"},
                                  {"key", "g" + std::to_string(game)},
                                  {"kind", "menu"},
                                  {"stake", "100"},
                                  {"seats", std::to_string(a) + ",0," + std::to_string(b)}});
    const std::string gs = opened.json.value("gs", "");
    // The winner goes round: the computer in seat 1, then `a` in seat 0, then `b` in seat 2. The
    // prize is 3 x 100 less 10 %, so 270, and no player gets it when the computer wins.
    const std::string places = game % 3 == 0 ? "1,0,2" : (game % 3 == 1 ? "0,1,2" : "2,1,0");
    step("svc/session/record", {{"gs", gs}, {"places", places}, {"seed", "s"}});
    expected[a] -= 100;
    expected[b] -= 100;
    if (game % 3 == 1) expected[a] += 270;
    if (game % 3 == 2) expected[b] += 270;
  }
  server->Stop();
  // Without a single kill the run would prove nothing.
  EXPECT_GT(kills, 0);
  api::Store store([path = dir.path() + "/api.sqlite3"] { return api::OpenSqlite(path); });
  for (int64_t p : players) EXPECT_EQ(store.PlayerBalance(p), expected[p]);
  api::LedgerAudit audit = store.Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
}

}  // namespace
