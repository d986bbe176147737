// The backend token check against a loopback stub of the owner endpoint: the answer is
// whose the token is, only from a 200 "valid" answer; a token not of the backend's form is
// never sent.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <future>

#include "rooms/token_checker.h"
#include "support/http_stub.h"

namespace rooms {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

const std::string kKey = "service-key-for-tests";
// All three tokens have the form the checker sends on, so what tells them apart is the stub's
// answer and not the check of the form.
const std::string kGood(64, 'a');  // player 7's
const std::string kOdd(64, 'b');   // a 200 with another status
const std::string kGone(64, 'c');  // no live session

// The owner endpoint as the token check sees it.
test_support::StubResponse Owner(const test_support::StubRequest& r) {
  // The key is looked at before the token, so a wrong key gets 401 even with a good token.
  if (r.Header("x-service-key") != kKey) return {401, R"({"message":"Unauthorized"})"};
  const std::string token = r.Field("token");
  if (token == kGood) return {200, R"({"status":"valid","playerid":"7"})"};
  if (token == kOdd) return {200, R"({"status":"something else","playerid":"7"})"};
  return {404, R"({"status":"unknown"})"};
}

// Turns the callback into a return value, whether it runs inside Check or later on another thread.
// It must run once: a second set_value on the promise would throw.
std::string Ask(TokenChecker& checker, const std::string& player, const std::string& token) {
  std::promise<std::string> answer;
  checker.Check(player, token, [&answer](std::string owner) { answer.set_value(owner); });
  auto f = answer.get_future();
  EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  return f.get();
}

TEST(BackendTokenChecker, TheAnswerIsTheTokensOwnerFromAValidAnswerOnly) {
  test_support::HttpStub stub(Owner);
  auto checker = MakeBackendTokenChecker(stub.BaseUrl(), kKey);
  EXPECT_EQ(Ask(*checker, "7", kGood), "7");
  ASSERT_EQ(stub.RequestCount(), 1u);
  EXPECT_EQ(stub.Requests()[0].target, "/svc/token/owner");
  EXPECT_EQ(stub.Requests()[0].Header("authorization"), "") << "the token travels in the body";
  EXPECT_EQ(Ask(*checker, "8", kGood), "7") << "the owner, whatever the hello names";
  EXPECT_EQ(Ask(*checker, "7", kOdd), "") << "a 200 with another status";
  EXPECT_EQ(Ask(*checker, "7", kGone), "");
  auto unkeyed = MakeBackendTokenChecker(stub.BaseUrl(), "another key");
  EXPECT_EQ(Ask(*unkeyed, "7", kGood), "");
}

TEST(BackendTokenChecker, ATokenNotOfTheBackendsFormGoesNowhere) {
  test_support::HttpStub stub(Owner);
  auto checker = MakeBackendTokenChecker(stub.BaseUrl(), kKey);
  // Each breaks the form in one way. Three have the right length of 64 but wrong characters, so a
  // check of the length alone would let them through. The zero byte is added as a counted string,
  // since a literal would end before it.
  const std::string cases[] = {
      "",
      kGood.substr(1),
      kGood + "a",
      std::string(64, 'A'),
      kGood.substr(0, 62) + "\r\n",
      kGood + "\r\nContent-Length: 11\r\n\r\nplayerid=8",
      kGood.substr(0, 63) + std::string(1, '\0'),
  };
  for (const std::string& token : cases) EXPECT_EQ(Ask(*checker, "7", token), "") << token;
  // An empty answer could also come from the stub's 404; the count shows that no request was made.
  EXPECT_EQ(stub.RequestCount(), 0u);
}

TEST(BackendTokenChecker, AnUnreachableBackendRefusesTheToken) {
  asio::io_context io;
  // Port 0 lets the system choose a free port. Closing the acceptor leaves a port where nothing
  // listens, so the connection fails.
  tcp::acceptor closed(io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = closed.local_endpoint().port();
  closed.close();
  auto checker = MakeBackendTokenChecker("http://127.0.0.1:" + std::to_string(port) + "/", kKey);
  EXPECT_EQ(Ask(*checker, "7", kGood), "");
}

}  // namespace
}  // namespace rooms
