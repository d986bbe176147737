// Bad input of every kind against the service on a loopback port: malformed and oversized
// requests, connections over the limits, and connections that never send a whole request.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>

#include "test_support.h"

namespace {

using apitest::Get;
using apitest::InProcessServer;

TEST(ApiEndpointsTest, MalformedAndOversizedRequestsGetClearErrors) {
  api::ApiSettings settings;
  settings.http.body_limit = 1024;
  settings.http.header_limit = 1024;
  InProcessServer server(settings);
  InProcessServer standard;  // the shipped limits: 8 KiB of header, 256 KiB of body
  auto status_of = [](const std::string& answer) { return answer.substr(0, answer.find("\r\n")); };
  const std::string form_head =
      "POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\n";
  const std::string chunked_head = form_head + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string body = "mobilenumber=9000000009";
  auto chunk = [](const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", data.size());
    return std::string(size) + "\r\n" + data + "\r\n";
  };
  // A chunked form body followed by the given trailer fields.
  auto chunked = [&](const std::string& trailer) {
    return chunked_head + chunk(body.substr(0, 10)) + chunk(body.substr(10)) + "0\r\n" + trailer +
           "\r\n";
  };
  std::string many_fields;
  for (int i = 0; i < 40; ++i)
    many_fields += "X-T" + std::to_string(i) + ": " + std::string(30, 'v') + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status;
    bool shipped_limits = false;
  };
  const Case cases[] = {
      {"a body over the limit", form_head + "Content-Length: 2000\r\n\r\n" + std::string(2000, 'a'),
       "HTTP/1.1 413 Payload Too Large"},
      {"a header over the limit",
       "GET /health HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(2000, 'h') + "\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"not HTTP", "NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a chunked body", chunked(""), "HTTP/1.1 200 OK"},
      {"a chunked body with a small trailer", chunked("X-Checksum: 1\r\n"), "HTTP/1.1 200 OK"},
      {"chunks over the body limit",
       chunked_head + chunk(std::string(800, 'a')) + chunk(std::string(800, 'a')) + "0\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"a bad chunk size", chunked_head + "zz\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a trailer field over the header limit",
       chunked("X-Big: " + std::string(2000, 't') + "\r\n"), "HTTP/1.1 413 Payload Too Large"},
      {"a trailer of many fields over the header limit", chunked(many_fields),
       "HTTP/1.1 413 Payload Too Large"},
      {"a trailer field of 60000 bytes", chunked("X-Big: " + std::string(60000, 't') + "\r\n"),
       "HTTP/1.1 413 Payload Too Large", true},
      {"a trailer field of 70000 bytes", chunked("X-Big: " + std::string(70000, 't') + "\r\n"),
       "HTTP/1.1 413 Payload Too Large", true},
      {"a trailer without an end",
       chunked_head + chunk(body) + "0\r\nX-Big: " + std::string(200000, 't'),
       "HTTP/1.1 413 Payload Too Large", true},
  };
  for (const Case& c : cases) {
    InProcessServer& target = c.shipped_limits ? standard : server;
    EXPECT_EQ(status_of(apitest::SendRaw(target.port(), c.request)), c.status) << c.what;
    // The server serves on, whatever came before.
    EXPECT_EQ(Get(target.port(), "health").status, 200) << "after " << c.what;
  }
  const std::pair<const char*, const char*> bodies[] = {
      {"application/x-www-form-urlencoded", "mobilenumber=%zz"},
      {"application/json", "{\"mobilenumber\":\"9876543210\"}"},
      {"multipart/form-data; boundary=b", "--b\r\nno headers end"},
  };
  for (const auto& [type, body] : bodies) {
    std::string request = std::string("POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\n") +
                          "Connection: close\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + std::to_string(strlen(body)) + "\r\n\r\n" + body;
    std::string answer = apitest::SendRaw(server.port(), request);
    EXPECT_EQ(status_of(answer), "HTTP/1.1 400 Bad Request") << type;
    EXPECT_NE(answer.find("{\"message\":\"Bad Request\"}"), std::string::npos);
  }
  EXPECT_EQ(server.sms().Count("9876543210"), 0);
  // A client that waits for leave to send its body gets it, then its answer.
  std::string asked =
      apitest::SendRaw(server.port(),
                       "POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                       "Connection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 23\r\n\r\nmobilenumber=9000000009");
  EXPECT_EQ(asked.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_NE(asked.find("User Not Exist !"), std::string::npos);
}

TEST(ApiEndpointsTest, ConnectionsOverTheLimitAreRefusedNotQueued) {
  api::ApiSettings settings;
  settings.http.max_connections = 2;
  InProcessServer server(settings);
  namespace net = boost::asio;
  net::io_context ioc;
  auto endpoint = net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port());
  net::ip::tcp::socket first(ioc), second(ioc);
  first.connect(endpoint);
  second.connect(endpoint);
  // Both held open and idle: the next one is told the server is busy and closed at once.
  auto refused = apitest::SendRaw(server.port(), "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  first.close();
  second.close();
  // Once they are gone, requests are served again (the close reaches the server first).
  int status = 0;
  for (int i = 0; i < 200 && status != 200; ++i) status = Get(server.port(), "health").status;
  EXPECT_EQ(status, 200);
}

// A connection held open from `from` (a loopback address), sending nothing.
struct HeldConnection {
  HeldConnection(unsigned short port, const std::string& from) : socket(ioc) {
    namespace net = boost::asio;
    socket.open(net::ip::tcp::v4());
    socket.bind({net::ip::make_address(from), 0});
    socket.connect({net::ip::make_address("127.0.0.1"), port});
  }
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket;
};

TEST(ApiEndpointsTest, OneCallerCannotTakeEverySlotNorTheServiceCallersOwn) {
  api::ApiSettings settings;
  settings.http.max_connections = 3;
  settings.http.per_address = 2;
  settings.http.reserved_connections = 2;
  settings.service_key = "room-service-key-for-tests";
  InProcessServer server(settings);
  auto status_of = [&](const std::string& from, const std::string& key) {
    std::string request =
        "POST /svc/token/owner HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!key.empty()) request += "X-Service-Key: " + key + "\r\n";
    request += "Content-Length: 70\r\n\r\ntoken=" + std::string(64, 'a');
    std::string answer = apitest::SendRaw(server.port(), request, false, from);
    return answer.substr(0, answer.find("\r\n"));
  };
  const std::string busy = "HTTP/1.1 503 Service Unavailable";
  const std::string unknown = "HTTP/1.1 404 Not Found";          // a served token check
  const std::string unauthorized = "HTTP/1.1 401 Unauthorized";  // served, without the key
  // One address holds its share; the next of its connections is refused, others' are not.
  std::vector<std::unique_ptr<HeldConnection>> held;
  for (int i = 0; i < 2; ++i)
    held.push_back(std::make_unique<HeldConnection>(server.port(), "127.0.0.1"));
  EXPECT_EQ(status_of("127.0.0.1", ""), busy);
  EXPECT_EQ(status_of("127.0.0.2", ""), unauthorized);
  // The room service's call comes through from the crowded address.
  EXPECT_EQ(status_of("127.0.0.1", settings.service_key), unknown);
  // The players' pool full: every player is refused, the service caller still served.
  held.push_back(std::make_unique<HeldConnection>(server.port(), "127.0.0.3"));
  EXPECT_EQ(status_of("127.0.0.4", ""), busy);
  EXPECT_EQ(status_of("127.0.0.4", "another key"), busy);
  EXPECT_EQ(status_of("127.0.0.5", settings.service_key), unknown);
}

TEST(ApiEndpointsTest, AConnectionWithoutAWholeHeaderSoonIsClosed) {
  api::ApiSettings settings;
  settings.http.header_timeout = std::chrono::milliseconds(200);
  InProcessServer server(settings);
  // Each stays open on this side: only the server's close ends the read, which gives up
  // after 5 s (the read limit is 20 s).
  const std::pair<const char*, std::string> cases[] = {
      {"nothing sent", ""},
      {"half a header", "GET /health HTTP/1.1\r\nHost: x\r\n"},
      {"idle after an answer", "GET /health HTTP/1.1\r\nHost: x\r\n\r\n"},
  };
  for (const auto& [what, bytes] : cases) {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), server.port()});
    timeval tv{5, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    net::write(socket, net::buffer(bytes));
    boost::system::error_code ec;
    std::string got;
    char chunk[4096];
    while (!ec) {
      size_t n = socket.read_some(net::buffer(chunk), ec);
      if (!ec) got.append(chunk, n);
    }
    EXPECT_EQ(ec, net::error::eof) << what << ": " << ec.message();
  }
}

TEST(ApiEndpointsTest, ARequestThatNeverCompletesIsDropped) {
  api::ApiSettings settings;
  settings.http.read_timeout = std::chrono::milliseconds(200);
  InProcessServer server(settings);
  EXPECT_EQ(apitest::SendRaw(server.port(),
                             "POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\n"
                             "Content-Length: 100\r\n\r\nmobilenumber=",
                             /*keep_open=*/true),
            "");
}

}  // namespace
