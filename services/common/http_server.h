// A small HTTP/1.1 server on Boost.Beast for the services. Each connection is one session on
// its own strand: it reads one request, hands it to the handler, writes the one answer and
// reads the next (keep-alive). Limits hold for every outside input: the number of open
// connections (the rest get 503 and are closed, never queued), the header and body sizes
// (413), and the time a request may take to arrive (the connection is closed).
#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace svc {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // target without its query, e.g. "/api/player/details"
  std::string query;   // after "?", undecoded
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  std::string client_address;

  // The first header called `name` (lower case), or "".
  std::string_view Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string content_type = "application/json";
};

// Called exactly once per request, from any thread.
using HttpReply = std::function<void(HttpResponse)>;
// Runs on the session's strand; may answer at once or later through `reply`.
using HttpHandler = std::function<void(HttpRequest request, HttpReply reply)>;

struct HttpLimits {
  size_t max_connections = 1024;
  size_t header_limit = 8 * 1024;
  size_t body_limit = 256 * 1024;
  std::chrono::milliseconds read_timeout{20000};
};

class HttpServer {
 public:
  HttpServer(boost::asio::io_context& ioc, HttpLimits limits, HttpHandler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and starts accepting. Returns false with `error` filled when the address is bad or
  // taken. Port 0 picks a free port; LocalPort() then tells which.
  bool Listen(const std::string& address, unsigned short port, std::string* error);
  unsigned short LocalPort() const;
  // Stops accepting; open sessions end as their clients go. Call it, and destroy the server,
  // only while no thread runs the io_context (stop and join first).
  void Stop();

  size_t OpenConnections() const { return open_->load(); }

 private:
  void DoAccept();

  boost::asio::io_context& ioc_;
  HttpLimits limits_;
  std::shared_ptr<HttpHandler> handler_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<std::atomic<size_t>> open_;  // sessions alive, shared with them
};

// "127.0.0.1:8080" -> ("127.0.0.1", 8080); "[::1]:0" -> ("::1", 0). False when malformed.
bool SplitHostPort(std::string_view text, std::string* host, unsigned short* port);

}  // namespace svc
