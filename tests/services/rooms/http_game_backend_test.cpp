// The room service's client of the backend's session record: which answers are a decision
// (acknowledged, or refused for good) and which leave the record to be sent again.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "rooms/game_backend.h"
#include "support/http_stub.h"

namespace {

// Runs the client that MakeHttpGameBackend returns against a local HTTP stub and checks what comes
// out on each side: the two flags its Record callback gets for a canned answer, and the form
// fields the stub receives. The status code alone does not settle a record, since a 409 is a
// refusal or no decision depending on the status word in its body. Both flags false means the
// record stays due.
TEST(HttpGameBackend, OnlyADecidedAnswerEndsTheRecordsResending) {
  struct Case {
    int status;
    const char* body;
    bool acknowledged;
    bool refused;
  };
  const Case cases[] = {
      {200, R"({"status":"settled"})", true, false},
      {200, R"({"status":"already_settled"})", true, false},
      {409, R"({"status":"unlike_first"})", false, true},
      {409, R"({"status":"void"})", false, true},
      {409, R"({"status":"unknown_session"})", false, true},
      {409, R"({"status":"bad_record"})", false, true},
      {400, R"({"status":"bad_record"})", false, true},
      // Not decisions: sent again.
      {500, R"({"message":"Server Error"})", false, false},
      {503, R"({"message":"Server Busy"})", false, false},
      {409, R"({"status":"something_new"})", false, false},
      {409, "<html>conflict</html>", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    test_support::HttpStub stub([&](const test_support::StubRequest& r) {
      EXPECT_EQ(r.target, "/svc/session/record");
      // The places vector {1, 0} travels as comma-joined text, seat 1 first.
      EXPECT_EQ(r.Field("places"), "1,0");
      return test_support::StubResponse{c.status, c.body};
    });
    auto games = rooms::MakeHttpGameBackend(stub.BaseUrl(), "key");
    // A promise takes one value, so a second callback for the same record would throw from
    // set_value.
    std::promise<std::pair<bool, bool>> answer;
    games->Record({"7", {1, 0}, {}, "seed"}, [&](bool acknowledged, bool refused) {
      answer.set_value({acknowledged, refused});
    });
    auto f = answer.get_future();
    // The bounded wait turns a callback that never comes into a failure instead of a hang.
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), std::make_pair(c.acknowledged, c.refused));
  }
}

// A hand-cricket table's open says its game and a tied record says so; Ludo's send neither.
TEST(HttpGameBackend, TheOpenCarriesTheGameAndATiedRecordItsTie) {
  struct Case {
    std::string game;
    bool tie;
  };
  for (const Case& c : {Case{"cricket", true}, Case{"", false}}) {
    SCOPED_TRACE(c.game);
    // Declared before the stub, whose handler appends to it by reference, so it outlives the stub.
    std::vector<std::pair<std::string, std::string>> seen;
    test_support::HttpStub stub([&](const test_support::StubRequest& r) {
      const bool open = r.target == "/svc/session/open";
      // Every target other than the open is taken for a record, and only the field under test is
      // kept.
      seen.emplace_back(open ? "game" : "tie", r.Field(open ? "game" : "tie"));
      return open ? test_support::StubResponse{200,
                                               R"({"status":"opened","gs":"7","firstPrize":"9"})"}
                  : test_support::StubResponse{200, R"({"status":"settled"})"};
    });
    auto games = rooms::MakeHttpGameBackend(stub.BaseUrl(), "key");
    rooms::SessionOpenRequest open{"k", "r", {"1", "2"}, 5, "menu", "", c.game};
    std::promise<void> opened;
    games->Open(open, [&](rooms::SessionOpenAnswer) { opened.set_value(); });
    // Waiting here before recording fixes the order: seen[0] is the open and seen[1] the record.
    ASSERT_EQ(opened.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    std::promise<void> recorded;
    games->Record({"7", {0, 1}, {}, "seed", c.tie}, [&](bool, bool) { recorded.set_value(); });
    ASSERT_EQ(recorded.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].second, c.game);
    // A tie is sent as "1"; without one the field reads as empty.
    EXPECT_EQ(seen[1].second, c.tie ? "1" : "");
  }
}

}  // namespace
