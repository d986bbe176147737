// The room service's HTTP game backend client against the real endpoints.
#include <gtest/gtest.h>

#include <future>
#include <tuple>

#include "api/api_service.h"
#include "rooms/game_backend.h"
#include "test_support.h"

namespace {

// The room service's HTTP client against the real endpoints: the fields and answers both
// sides read.
TEST(RoomServiceGameBackend, OpensRenewsAndRecordsAgainstTheBackend) {
  api::ApiSettings settings;
  settings.service_key = "room-service-key-for-tests";
  // The server gets the same key that the second client below uses, so the first client's wrong
  // key is the one difference between them.
  apitest::InProcessServer server(settings);
  auto a = server.Register("9000000001", "A");
  auto b = server.Register("9000000002", "B");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  // Answers come on the client's pool; each is waited for, bounded.
  auto wait = [](std::future<void>& f) {
    // The wait is bounded so that a lost answer fails the test instead of hanging it.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  };
  {
    // A wrong key comes back as kFailed. The balances at the end also show that this stake of 10
    // was never taken.
    auto wrong = rooms::MakeHttpGameBackend(base, "not-the-key");
    std::promise<rooms::SessionOpenAnswer> answer;
    wrong->Open({"k0", "r", {a.first, b.first}, 10, "menu", ""},
                [&](rooms::SessionOpenAnswer x) { answer.set_value(x); });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get().outcome, rooms::SessionOpenAnswer::Outcome::kFailed);
  }
  auto games = rooms::MakeHttpGameBackend(base, settings.service_key);
  rooms::SessionOpenAnswer opened;
  {
    std::promise<void> done;
    games->Open({"k1", "r", {b.first, a.first, ""}, 40, "menu", ""},
                [&](rooms::SessionOpenAnswer x) {
                  // Stored before set_value, so the wait on the future makes the write visible to
                  // the test's thread.
                  opened = x;
                  done.set_value();
                });
    auto f = done.get_future();
    wait(f);
  }
  ASSERT_EQ(opened.outcome, rooms::SessionOpenAnswer::Outcome::kOpened);
  // Three seats at 40, the one with an empty id included, make 120; the first prize is 108 of it.
  EXPECT_EQ(opened.firstPrize, 108);
  {
    std::promise<rooms::SessionOpenAnswer> answer;
    // After k1 each player has 100 - 40 = 60, too little for 500. The answer names the first seat
    // that cannot pay, seat 0.
    games->Open({"k2", "r", {a.first, b.first}, 500, "menu", ""},
                [&](rooms::SessionOpenAnswer x) { answer.set_value(x); });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto poor = f.get();
    EXPECT_EQ(poor.outcome, rooms::SessionOpenAnswer::Outcome::kCannotPay);
    EXPECT_EQ(poor.seat, 0);
  }
  games->Renew(opened.gs);
  // Places {0, 0, 1} repeat a place and are refused, which leaves the session open for a proper
  // result. That result is then sent twice, and both times it is acknowledged.
  for (auto [places, ack, refused] : {std::tuple{std::vector<int>{0, 0, 1}, false, true},
                                      std::tuple{std::vector<int>{1, 0, 2}, true, false},
                                      std::tuple{std::vector<int>{1, 0, 2}, true, false}}) {
    std::promise<std::pair<bool, bool>> answer;
    games->Record({opened.gs, places, {}, "ab12"}, [&](bool x, bool y) {
      answer.set_value({x, y});
    });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), std::make_pair(ack, refused));
  }
  // Seat 1 came first: 100 - 40 + 108 = 168. A second payment for the repeated record would make
  // it 276.
  EXPECT_EQ(server.store().PlayerBalance(std::stoll(a.first)), 168);
  EXPECT_EQ(server.store().PlayerBalance(std::stoll(b.first)), 60);
}

}  // namespace
