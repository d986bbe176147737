#include "common/http_server.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <map>
#include <mutex>
#include <optional>

#include "common/forwarded.h"
#include "common/log.h"
#include "common/request_parser.h"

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

// Which pool each open connection holds. A connection takes a player slot when the players'
// pool and its address's share have room; otherwise a reserved slot on probation, which its
// request must earn with the service key.
enum class Slot { kPlayer, kProbation, kReserved };

struct ConnectionPools {
  std::mutex mutex;
  size_t players = 0;
  size_t reserved = 0;                                    // on probation or earned
  std::map<std::string, size_t, std::less<>> by_address;  // player slots
  std::map<std::string, size_t, std::less<>> probation_by_address;
  std::string reserved_header;
  std::string reserved_key;

  // A caller holds a few reserved slots at a time; one address cannot take them all.
  static constexpr size_t kProbationPerAddress = 8;

  // `proxied`: the peer is a trusted proxy, whose connections carry many clients, so the
  // per-address bound is not its to meet (each request's client is counted where it matters).
  std::optional<Slot> Admit(const HttpLimits& limits, const std::string& address,
                            bool proxied = false) {
    std::lock_guard lock(mutex);
    auto& mine = by_address[address];
    if (players < limits.max_connections && (proxied || mine < limits.per_address)) {
      ++players;
      ++mine;
      return Slot::kPlayer;
    }
    if (mine == 0) by_address.erase(address);
    if (reserved_key.empty() || reserved >= limits.reserved_connections) return std::nullopt;
    auto& probation = probation_by_address[address];
    if (probation >= kProbationPerAddress) return std::nullopt;
    ++reserved;
    ++probation;
    return Slot::kProbation;
  }

  // A probation slot whose request carried the key: kept, no longer counted on probation.
  void Earn(const std::string& address) {
    std::lock_guard lock(mutex);
    Drop(probation_by_address, address);
  }

  void Release(Slot slot, const std::string& address) {
    std::lock_guard lock(mutex);
    if (slot == Slot::kPlayer) {
      --players;
      Drop(by_address, address);
      return;
    }
    --reserved;
    if (slot == Slot::kProbation) Drop(probation_by_address, address);
  }

  size_t Open() {
    std::lock_guard lock(mutex);
    return players + reserved;
  }

 private:
  static void Drop(std::map<std::string, size_t, std::less<>>& counts, const std::string& key) {
    auto it = counts.find(key);
    if (it != counts.end() && --it->second == 0) counts.erase(it);
  }
};

namespace {

// Equal texts, compared in time independent of where they differ.
bool SameKey(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, const HttpLimits& limits, std::shared_ptr<HttpHandler> handler,
          std::shared_ptr<ConnectionPools> pools, Slot slot, std::string address,
          bool proxied = false)
      : stream_(std::move(socket)),
        buffer_(RequestBufferLimit(limits.header_limit)),
        limits_(limits),
        handler_(std::move(handler)),
        pools_(std::move(pools)),
        slot_(slot),
        client_address_(std::move(address)),
        proxied_(proxied) {}
  ~Session() { pools_->Release(slot_, client_address_); }

  void Start() {
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&Session::DoRead, shared_from_this()));
  }

 private:
  void DoRead() {
    parser_.emplace(limits_.header_limit);
    // The largest limit any path has, until the header says which path this is.
    size_t widest = limits_.body_limit;
    for (const auto& entry : limits_.path_body_limits) widest = std::max(widest, entry.second);
    parser_->body_limit(widest);
    stream_.expires_after(limits_.header_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::OnReadHeader, shared_from_this()));
  }

  // A client that asks before sending its body ("Expect: 100-continue") is told to go on,
  // instead of waiting out its own timer.
  void OnReadHeader(beast::error_code ec, std::size_t bytes) {
    if (!ec && !MayUseSlot()) {
      WriteError(503);
      return;
    }
    if (!ec) {
      // The path's own limit: a declared length is checked now, a chunked body as it comes.
      size_t limit = limits_.body_limit;
      std::string_view target = parser_->get().target();
      target = target.substr(0, target.find('?'));
      for (const auto& [path, path_limit] : limits_.path_body_limits) {
        if (target == path) limit = path_limit;
      }
      parser_->body_limit(limit);
      if (parser_->content_length() && *parser_->content_length() > limit) {
        WriteError(413);
        return;
      }
    }
    stream_.expires_after(limits_.read_timeout);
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

  // A reserved slot serves only requests that carry the service key; a probation slot that
  // shows it keeps its place.
  bool MayUseSlot() {
    if (slot_ == Slot::kPlayer) return true;
    const auto& header = parser_->get();
    auto it = header.find(pools_->reserved_header);
    const bool keyed = it != header.end() && SameKey(it->value(), pools_->reserved_key);
    if (keyed && slot_ == Slot::kProbation) {
      pools_->Earn(client_address_);
      slot_ = Slot::kReserved;
    }
    return keyed;
  }

  void ReadBody() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof) {
      Close();
      return;
    }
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
    if (proxied_) {
      // The proxy names the client; a request without the header is the proxy's own.
      for (const auto& [name, value] : request.headers)
        if (name == "x-forwarded-for")
          if (std::string client = ForwardedClient(value); !client.empty())
            request.client_address = std::move(client);
    }

    // The answer may come from another thread; it is written on this session's strand.
    auto self = shared_from_this();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    HttpReply reply = [self, answered](HttpResponse response) {
      if (answered->exchange(true)) return;
      net::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
        self->Write(std::move(response));
      });
    };
    try {
      (*handler_)(std::move(request), reply);
    } catch (const std::exception& e) {
      spdlog::error("{} {} failed: {}", raw.method_string(), Printable(raw.target()), e.what());
      reply(HttpResponse{500, R"({"message":"Server Error"})"});
    }
  }

  void WriteError(int status) {
    keep_alive_ = false;
    version_ = 11;
    HttpResponse response;
    response.status = status;
    response.body = status == 503 ? R"({"message":"Too Busy"})" : R"({"message":"Bad Request"})";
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
  std::shared_ptr<ConnectionPools> pools_;
  Slot slot_;
  std::optional<BoundedRequestParser<http::string_body>> parser_;
  std::optional<http::response<http::string_body>> response_;
  std::string client_address_;
  bool proxied_ = false;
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
      pools_(std::make_shared<ConnectionPools>()) {}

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

void HttpServer::ReserveFor(std::string name, std::string key) {
  pools_->reserved_header = std::move(name);
  pools_->reserved_key = std::move(key);
}

size_t HttpServer::OpenConnections() const { return pools_->Open(); }

// Ends accepting only; sessions already open carry on until they finish by themselves.
void HttpServer::Stop() {
  beast::error_code ec;
  acceptor_.close(ec);
}

void HttpServer::DoAccept() {
  acceptor_.async_accept(net::make_strand(ioc_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (!ec) {
      beast::error_code address_ec;
      auto remote = socket.remote_endpoint(address_ec);
      std::string address = address_ec ? std::string("?") : remote.address().to_string();
      const bool proxied = TrustedPeer(address, limits_.trusted_proxies);
      if (auto slot = pools_->Admit(limits_, address, proxied)) {
        std::make_shared<Session>(std::move(socket), limits_, handler_, pools_, *slot,
                                  std::move(address), proxied)
            ->Start();
      } else {
        std::make_shared<Refusal>(std::move(socket))->Start();
      }
    }
    DoAccept();
  });
}

void RunServing(net::io_context& ioc) {
  for (;;) {
    try {
      ioc.run();
      return;
    } catch (const std::exception& e) {
      spdlog::error("a handler failed and was dropped: {}", e.what());
    } catch (...) {
      spdlog::error("a handler failed and was dropped");
    }
  }
}

}  // namespace svc
