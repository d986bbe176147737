// The backend token check against a loopback stub of the details endpoint: only a
// 200 with the success message counts as valid.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <future>

#include "rooms/token_checker.h"
#include "support/http_stub.h"

namespace rooms {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// The details endpoint as the token check sees it: token "good" for player "7" is
// valid, "odd" gets a 200 with another message, anything else a 401.
test_support::StubResponse Details(const test_support::StubRequest& r) {
  const std::string auth = r.Header("authorization");
  if (auth == "Bearer good" && r.body == "playerid=7") {
    return {200, R"({"message":"All Details Fetched Successfully","playerdata":{}})"};
  }
  if (auth == "Bearer odd") return {200, R"({"message":"Something is wrong"})"};
  return {401, R"({"message":"Unauthorized"})"};
}

bool Ask(TokenChecker& checker, const std::string& player, const std::string& token) {
  std::promise<bool> answer;
  checker.Check(player, token, [&answer](bool valid) { answer.set_value(valid); });
  auto f = answer.get_future();
  EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  return f.get();
}

TEST(BackendTokenChecker, OnlyTheSuccessAnswerMakesATokenValid) {
  test_support::HttpStub stub(Details);
  auto checker = MakeBackendTokenChecker(stub.BaseUrl());
  EXPECT_TRUE(Ask(*checker, "7", "good"));
  ASSERT_EQ(stub.RequestCount(), 1u);
  EXPECT_EQ(stub.Requests()[0].target, "/api/player/details");
  EXPECT_FALSE(Ask(*checker, "8", "good")) << "another player's token";
  EXPECT_FALSE(Ask(*checker, "7", "odd")) << "a 200 with another message";
  EXPECT_FALSE(Ask(*checker, "7", "bad"));
}

TEST(BackendTokenChecker, AnUnreachableBackendRefusesTheToken) {
  asio::io_context io;
  tcp::acceptor closed(io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = closed.local_endpoint().port();
  closed.close();
  auto checker = MakeBackendTokenChecker("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_FALSE(Ask(*checker, "7", "good"));
}

}  // namespace
}  // namespace rooms
