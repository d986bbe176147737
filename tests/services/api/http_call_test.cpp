// Outgoing calls: a header or address that could end early (and so carry headers or a
// request of someone else's choosing) is never sent; a clean one is.
#include "common/http_call.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "common/http_server.h"

namespace {

// Runs an HTTP server on a loopback port in its own thread, answers 200 to each request and keeps
// it, so the test can compare what PostForm returned with what arrived. The bad calls go first and
// must leave the list empty, then one good call must arrive intact. The server thread and the test
// share the list under a mutex.
class Recorder {
 public:
  Recorder() {
    server_ = std::make_unique<svc::HttpServer>(ioc_, svc::HttpLimits{},
                                                [this](svc::HttpRequest r, svc::HttpReply reply) {
                                                  {
                                                    // The request is stored before the reply goes out,
                                                    // so a caller that has its answer will find the
                                                    // request in the list.
                                                    std::lock_guard lock(mutex_);
                                                    requests_.push_back(std::move(r));
                                                  }
                                                  reply({200, "{}", "application/json"});
                                                });
    std::string error;
    EXPECT_TRUE(server_->Listen("127.0.0.1", 0, &error)) << error;
    // Listening comes first because run() returns as soon as the context has no work.
    thread_ = std::thread([this] { ioc_.run(); });
  }
  ~Recorder() {
    ioc_.stop();
    thread_.join();
  }
  std::string url() const {
    return "http://127.0.0.1:" + std::to_string(server_->LocalPort()) + "/x";
  }
  std::vector<svc::HttpRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  // Declared before server_, so it is destroyed after the server that uses it.
  boost::asio::io_context ioc_;
  std::unique_ptr<svc::HttpServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<svc::HttpRequest> requests_;
};

TEST(HttpCallTest, AHeaderOrAddressThatCouldEndEarlyIsNeverSent) {
  Recorder stub;
  using namespace std::string_literals;
  const std::string token(64, 'a');
  struct Case {
    const char* what;
    std::string header;
    std::string path;
  };
  // The s suffix keeps the NUL inside the string; a plain literal would end at "ab".
  const Case cases[] = {
      {"CR LF and a second request",
       "Authorization: Bearer " + token + "\r\nContent-Length: 10\r\n\r\nplayerid=8", ""},
      {"a bare LF", "Authorization: Bearer " + token + "\nX-Other: 1", ""},
      {"a bare CR", "Authorization: Bearer " + token + "\r", ""},
      {"a NUL", "Authorization: Bearer "s + "ab\0cd"s, ""},
      {"a space in the address", "X-Ok: 1", "?a b"},
      {"a line break in the address", "X-Ok: 1", "?a\r\nHost: elsewhere"},
  };
  for (const Case& c : cases) {
    const svc::CallReply reply =
        svc::PostForm(stub.url() + c.path, {{"playerid", "7"}}, c.header, 1024, "test call");
    EXPECT_EQ(reply.status, 0) << c.what;
  }
  // Status 0 alone could also mean a failed connection, so the server's own list is checked too.
  EXPECT_TRUE(stub.requests().empty());

  const svc::CallReply clean = svc::PostForm(stub.url() + "?a=b%20c", {{"playerid", "7\r\n"}},
                                             "Authorization: Bearer " + token, 1024, "test call");
  EXPECT_EQ(clean.status, 200);
  const auto seen = stub.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Header("authorization"), "Bearer " + token);
  EXPECT_EQ(seen[0].body, "playerid=7%0D%0A") << "a body value is encoded, not refused";
}

}  // namespace
