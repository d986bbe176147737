// The room service's client of the backend's session record: which answers are a decision
// (acknowledged, or refused for good) and which leave the record to be sent again.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "rooms/game_backend.h"
#include "support/http_stub.h"

namespace {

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
      EXPECT_EQ(r.Field("places"), "1,0");
      return test_support::StubResponse{c.status, c.body};
    });
    auto games = rooms::MakeHttpGameBackend(stub.BaseUrl(), "key");
    std::promise<std::pair<bool, bool>> answer;
    games->Record({"7", {1, 0}, {}, "seed"}, [&](bool acknowledged, bool refused) {
      answer.set_value({acknowledged, refused});
    });
    auto f = answer.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(f.get(), std::make_pair(c.acknowledged, c.refused));
  }
}

}  // namespace
