// The backend token check against a loopback stub of the details endpoint: only a
// 200 with the success message counts as valid.
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <future>
#include <thread>

#include "rooms/token_checker.h"

namespace rooms {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Answers `count` requests: token "good" for player "7" is valid, "odd" gets a 200
// with another message, anything else a 401.
class DetailsStub {
 public:
  // The acceptor is already bound and listening before the thread starts, so Base() and a first
  // connection work at once.
  explicit DetailsStub(int count) : acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    thread_ = std::thread([this, count] {
      for (int i = 0; i < count; ++i) Serve();
    });
  }
  // Joins only after `count` connections were taken, so a test that makes fewer would hang here.
  ~DetailsStub() { thread_.join(); }
  std::string Base() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()) + "/";
  }
  // Written on the stub's thread before the answer goes out, so a test may read them once the
  // check has answered.
  std::string lastTarget;
  std::string lastBody;

 private:
  void Serve() {
    tcp::socket s(io_);
    acceptor_.accept(s);
    beast::flat_buffer buf;
    http::request<http::string_body> req;
    beast::error_code ec;
    http::read(s, buf, req, ec);
    // A failed read still uses up one of the `count` turns.
    if (ec) return;
    lastTarget = std::string(req.target());
    lastBody = req.body();
    const std::string auth(req[http::field::authorization]);
    http::response<http::string_body> res;
    res.version(11);
    // Both the token and the player must match: "good" with playerid=8 falls through to the 401.
    if (auth == "Bearer good" && req.body() == "playerid=7") {
      res.result(http::status::ok);
      res.body() = R"({"message":"All Details Fetched Successfully","playerdata":{}})";
    } else if (auth == "Bearer odd") {
      res.result(http::status::ok);
      res.body() = R"({"message":"Something is wrong"})";
    } else {
      res.result(http::status::unauthorized);
      res.body() = R"({"message":"Unauthorized"})";
    }
    res.prepare_payload();
    http::write(s, res, ec);
  }

  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
};

// Turns the callback into a blocking answer. The promise lives on this stack frame, so the
// callback must run before the function returns, and only once.
bool Ask(TokenChecker& checker, const std::string& player, const std::string& token) {
  std::promise<bool> answer;
  checker.Check(player, token, [&answer](bool valid) { answer.set_value(valid); });
  auto f = answer.get_future();
  EXPECT_EQ(f.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  return f.get();
}

TEST(BackendTokenChecker, OnlyTheSuccessAnswerMakesATokenValid) {
  // Four is the number of Ask calls below, each of which reaches the stub.
  DetailsStub stub(4);
  auto checker = MakeBackendTokenChecker(stub.Base());
  EXPECT_TRUE(Ask(*checker, "7", "good"));
  // Base() ends in a slash, and the target must still have just one between host and path.
  EXPECT_EQ(stub.lastTarget, "/api/player/details");
  EXPECT_FALSE(Ask(*checker, "8", "good")) << "another player's token";
  EXPECT_FALSE(Ask(*checker, "7", "odd")) << "a 200 with another message";
  EXPECT_FALSE(Ask(*checker, "7", "bad"));
}

TEST(BackendTokenChecker, AnUnreachableBackendRefusesTheToken) {
  // Binding port 0 and closing again yields a port number with no listener behind it, so the
  // connection is refused.
  asio::io_context io;
  tcp::acceptor closed(io, {asio::ip::make_address("127.0.0.1"), 0});
  const auto port = closed.local_endpoint().port();
  closed.close();
  auto checker = MakeBackendTokenChecker("http://127.0.0.1:" + std::to_string(port) + "/");
  EXPECT_FALSE(Ask(*checker, "7", "good"));
}

}  // namespace
}  // namespace rooms
