// A small HTTP/1.1 server on Boost.Beast for the services. Each connection is one session on
// its own strand: it reads one request, hands it to the handler, writes the one answer and
// reads the next (keep-alive). Limits hold for every outside input: the number of open
// connections, in all and from one address (the rest get 503 and are closed, never queued),
// the header, trailer and body sizes (413), and the time a request header and body may take
// to arrive (the connection is closed). Connections of the service callers (the header
// named by ReserveFor carrying its key) have slots of their own that no other caller takes.
// Nothing a parser or a handler throws leaves the server: the request gets 500, or the
// connection is closed.
#pragma once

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
  size_t max_connections = 1024;     // the players' pool, every caller but the reserved ones
  size_t per_address = 32;           // of those, from one address
  size_t reserved_connections = 64;  // the service callers' own slots (see ReserveFor)
  size_t header_limit = 8 * 1024;    // header and a chunked body's trailer together
  size_t body_limit = 256 * 1024;
  // Paths (as the request line has them, without the query) allowed another body limit.
  std::vector<std::pair<std::string, size_t>> path_body_limits;
  // A whole request header must arrive this soon after the connection opens or its last
  // answer is written: an idle or slowly talking connection gives its slot back.
  std::chrono::milliseconds header_timeout{5000};
  std::chrono::milliseconds read_timeout{20000};  // the body, and the answer's write
  // Peers whose X-Forwarded-For names the request's client (the cluster's proxy); none by
  // default, so the socket's peer is the client.
  std::vector<std::string> trusted_proxies;
};

struct ConnectionPools;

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
  // Requests whose header `name` (lower case) carries `key` are served in the reserved pool;
  // a connection admitted there only because the players' pool (or its address's share)
  // was full is answered 503 and closed when its request does not carry the key. The
  // handler still checks the key itself. Call before Listen.
  void ReserveFor(std::string name, std::string key);
  // Stops accepting; open sessions end as their clients go. Call it, and destroy the server,
  // only while no thread runs the io_context (stop and join first).
  void Stop();

  size_t OpenConnections() const;

 private:
  void DoAccept();

  boost::asio::io_context& ioc_;
  HttpLimits limits_;
  std::shared_ptr<HttpHandler> handler_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::shared_ptr<ConnectionPools> pools_;  // shared with the sessions
};

// Runs `ioc` until it is stopped. An exception that still escapes a completion handler
// ends only that handler (its connection closes as its objects go): it is logged and the
// loop serves on.
void RunServing(boost::asio::io_context& ioc);

// "127.0.0.1:8080" -> ("127.0.0.1", 8080); "[::1]:0" -> ("::1", 0). False when malformed.
bool SplitHostPort(std::string_view text, std::string* host, unsigned short* port);

}  // namespace svc
