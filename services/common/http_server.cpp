/*
 * Accepts TCP connections and serves HTTP requests on them through one shared handler. HttpServer
 * accepts in a loop and starts a Session for each connection, or a Refusal when too many are open.
 * A Session cycles through reading the header, reading the body, calling the handler and writing
 * the answer, then reads again or closes. Each connection has its own strand, and the pending
 * callbacks hold the shared pointer that keeps it alive. The handler and the count of open
 * sessions are shared, so sessions can outlive the server object.
 */
#include "common/http_server.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <optional>

namespace svc {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Names are stored in lowercase and compared exactly, so `name` must be lowercase too. An absent
// header and an empty one both give an empty view; of repeated headers the first wins. The view
// points into this request.
std::string_view HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// One client connection, handling one request at a time: the next read starts only after the
// previous answer is written. It dies when the last callback holding it is gone, which also closes
// the socket.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const HttpLimits& limits, std::shared_ptr<HttpHandler> handler,
          std::shared_ptr<std::atomic<size_t>> open)
      : stream_(std::move(socket)),
        limits_(limits),
        handler_(std::move(handler)),
        open_(std::move(open)) {}
  // Gives back the slot that DoAccept took before creating this session.
  ~Session() { open_->fetch_sub(1); }

  void Start() {
    beast::error_code ec;
    auto remote = stream_.socket().remote_endpoint(ec);
    // The peer may already have gone, in which case the address stays empty and the read that
    // follows finds the error.
    if (!ec) client_address_ = remote.address().to_string();
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&Session::DoRead, shared_from_this()));
  }

 private:
  void DoRead() {
    // A parser serves a single message, so each request gets a new one. `buffer_` is kept, because
    // it may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(limits_.header_limit));
    parser_->body_limit(limits_.body_limit);
    // One deadline covers the header, the optional 100 answer and the body together, so sending
    // slowly does not extend it. On a kept connection it also bounds the idle wait for the next
    // request.
    stream_.expires_after(limits_.read_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnReadHeader, shared_from_this()));
  }

  // A client that asks before sending its body ("Expect: 100-continue") is told to go on,
  // instead of waiting out its own timer.
  void OnReadHeader(beast::error_code ec, std::size_t bytes) {
    // A request without a body is complete once its header is read, and errors are sorted out in
    // OnRead, so both skip the body step.
    if (ec || parser_->is_done()) {
      OnRead(ec, bytes);
      return;
    }
    auto expect = parser_->get()[http::field::expect];
    if (beast::iequals(expect, "100-continue")) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      net::async_write(stream_, net::buffer(kContinue, sizeof kContinue - 1),
                       [self = shared_from_this()](beast::error_code write_ec, std::size_t) {
                         if (write_ec) {
                           self->Close();
                           return;
                         }
                         self->ReadBody();
                       });
      return;
    }
    ReadBody();
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    // The client left, went silent or the operation was cancelled, so there is nobody to answer
    // and the connection is closed without a response.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      Close();
      return;
    }
    // An oversized header is answered with the same status as an oversized body.
    if (ec == http::error::body_limit || ec == http::error::header_limit ||
        ec == http::error::buffer_overflow) {
      WriteError(413);
      return;
    }
    if (ec) {
      WriteError(400);
      return;
    }
    http::request<http::string_body> raw = parser_->release();
    keep_alive_ = raw.keep_alive();
    version_ = raw.version();

    HttpRequest request;
    request.method = std::string(raw.method_string());
    std::string_view target = raw.target();
    size_t q = target.find('?');
    request.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) request.query = std::string(target.substr(q + 1));
    for (const auto& field : raw) {
      request.headers.emplace_back(Lower(field.name_string()), std::string(field.value()));
    }
    request.body = std::move(raw.body());
    request.client_address = client_address_;

    // The answer may come from another thread; it is written on this session's strand.
    auto self = shared_from_this();
    (*handler_)(std::move(request), [self](HttpResponse response) {
      // Holding `self` keeps the session alive while the handler works. The callback must be used
      // at most once per request, since a second call would start a write over one still running.
      // If it is dropped unused, the session ends and the connection closes without an answer.
      net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        self->Write(std::move(response));
      });
    });
  }

  void WriteError(int status) {
    // After a failed read the start of the next request can't be found in the stream, so the
    // connection must end with this answer.
    keep_alive_ = false;
    version_ = 11;
    HttpResponse response;
    response.status = status;
    response.body = R"({"message":"Bad Request"})";
    Write(std::move(response));
  }

  void Write(HttpResponse response) {
    // The message lives in a member because async_write refers to it until OnWrite runs.
    response_.emplace(static_cast<http::status>(response.status), version_);
    response_->set(http::field::content_type, response.content_type);
    response_->keep_alive(keep_alive_);
    response_->body() = std::move(response.body);
    // Sets Content-Length from the body, so it must come after the body is in place.
    response_->prepare_payload();
    // A client that does not read its answer is dropped after the same limit.
    stream_.expires_after(limits_.read_timeout);
    http::async_write(stream_, *response_,
                      beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code ec, std::size_t) {
    if (ec) {
      Close();
      return;
    }
    if (!keep_alive_) {
      LingeringClose();
      return;
    }
    response_.reset();
    DoRead();
  }

  void Close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.socket().close(ec);
  }

  // After an answer that ends the connection, unread input may still be on its way (a body
  // over the limit); closing at once would reset the connection and could destroy the answer
  // before the client reads it. So: stop sending, drain for a short while, then close.
  void LingeringClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    // Set once and not renewed by Drain, so a client that keeps sending is still cut off after two
    // seconds in total.
    stream_.expires_after(std::chrono::seconds(2));
    Drain();
  }

  void Drain() {
    stream_.async_read_some(net::buffer(drain_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) {
                                self->Close();
                                return;
                              }
                              self->Drain();
                            });
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  const HttpLimits limits_;
  std::shared_ptr<HttpHandler> handler_;
  std::shared_ptr<std::atomic<size_t>> open_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  std::string client_address_;
  char drain_[512];
  bool keep_alive_ = false;
  unsigned version_ = 11;
};

// Answers a connection over the limit with 503 and closes it, draining its request first for
// the same reason as Session::LingeringClose.
class Refusal : public std::enable_shared_from_this<Refusal> {
 public:
  explicit Refusal(tcp::socket socket) : stream_(std::move(socket)) {}

  void Start() {
    // Static because the write uses the text after Start has returned. Content-Length is written
    // by hand: the JSON body is 22 bytes, so changing the text means changing the number.
    static const std::string kBusy =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
        "Content-Length: 22\r\nConnection: close\r\n\r\n{\"message\":\"Too Busy\"}";
    stream_.expires_after(std::chrono::seconds(2));
    net::async_write(stream_, net::buffer(kBusy),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       beast::error_code ignored;
                       self->stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
                       // When the write or a later read fails, no new callback takes `self`, and
                       // the destructor closes the socket.
                       if (!ec) self->Drain();
                     });
  }

 private:
  void Drain() {
    stream_.async_read_some(net::buffer(drain_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (!ec) self->Drain();
                            });
  }

  beast::tcp_stream stream_;
  char drain_[512];
};

}  // namespace

// Splits at the last colon, so IPv6 works: "[::1]:8080" gives host "::1" and port 8080. The
// outputs are written only on success. Port 0 is accepted, and a missing host or port is refused.
bool SplitHostPort(std::string_view text, std::string* host, unsigned short* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view h = text.substr(0, colon);
  std::string_view p = text.substr(colon + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  unsigned value = 0;
  auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), value);
  // The end check refuses trailing text such as "80x", the range check refuses 70000, and a number
  // too big for `unsigned` is reported through `ec`.
  if (ec != std::errc() || end != p.data() + p.size() || p.empty() || value > 65535) return false;
  *host = std::string(h);
  *port = static_cast<unsigned short>(value);
  return true;
}

HttpServer::HttpServer(net::io_context& ioc, HttpLimits limits, HttpHandler handler)
    : ioc_(ioc),
      limits_(limits),
      handler_(std::make_shared<HttpHandler>(std::move(handler))),
      acceptor_(net::make_strand(ioc)),
      open_(std::make_shared<std::atomic<size_t>>(0)) {}

HttpServer::~HttpServer() { Stop(); }

// Opens the socket and queues the first accept; connections are served only while the io_context
// runs. On failure it returns false with the reason in `error`. With port 0 the system picks a
// free port, which LocalPort then reports.
bool HttpServer::Listen(const std::string& address, unsigned short port, std::string* error) {
  beast::error_code ec;
  auto ip = net::ip::make_address(address, ec);
  if (ec) {
    *error = "bad listen address " + address;
    return false;
  }
  tcp::endpoint endpoint(ip, port);
  acceptor_.open(endpoint.protocol(), ec);
  // Each step runs only if the ones before it succeeded, so `ec` keeps the first failure. Address
  // reuse has to be set before bind to have an effect there.
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) {
    *error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
    return false;
  }
  DoAccept();
  return true;
}

unsigned short HttpServer::LocalPort() const {
  beast::error_code ec;
  auto endpoint = acceptor_.local_endpoint(ec);
  return ec ? 0 : endpoint.port();
}

// Ends accepting only; sessions already open carry on until they finish by themselves.
void HttpServer::Stop() {
  beast::error_code ec;
  acceptor_.close(ec);
}

void HttpServer::DoAccept() {
  acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
    // The aborted check comes first: closing the acceptor cancels the pending accept, and its
    // callback may run after the server is destroyed, when `acceptor_` must not be touched.
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      // Only this callback raises the count, and the next accept is queued at its end, so check
      // and increment can't race with another accept. Sessions ending meanwhile only lower it.
      // Refusals are not counted.
      if (open_->load() >= limits_.max_connections) {
        std::make_shared<Refusal>(std::move(socket))->Start();
      } else {
        open_->fetch_add(1);
        std::make_shared<Session>(std::move(socket), limits_, handler_, open_)->Start();
      }
    }
    // Reached after a failed accept as well, so one bad connection does not stop the server from
    // listening.
    DoAccept();
  });
}

}  // namespace svc
