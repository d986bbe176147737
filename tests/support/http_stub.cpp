/*
 * Accepts loopback connections and answers their HTTP requests through the test's handler. Each
 * accepted socket becomes a session that reads a request, records it, calls the handler, writes
 * the answer and reads again while the connection is kept alive. The network callbacks and the
 * handler run on one background thread, while tests read the recorded requests from their own, so
 * that list is guarded by a mutex. The constructor listens and queues the first accept before it
 * starts the thread, and the destructor stops the loop and joins the thread before the state goes
 * away.
 */
#include "support/http_stub.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <cctype>
#include <thread>

namespace test_support {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::string Lower(std::string s) {
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Decodes form encoding: "a%20b+c" gives "a b c". A percent sign without two hex digits after it
// is copied as it stands, so "5%" stays "5%".
std::string UrlDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() &&
               std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits; the loop's own increment then moves on to the next character.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

// OnRead stores names in lower case, so a lookup with capitals finds nothing. A missing header and
// an empty one look the same to the caller.
std::string StubRequest::Header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

// Splits before decoding, so an encoded "%26" or "%3D" stays part of its value. "a=1&b" gives {a,
// 1} and {b, empty}; an empty body gives no fields.
std::vector<std::pair<std::string, std::string>> StubRequest::Form() const {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    if (eq == std::string::npos) {
      out.emplace_back(UrlDecode(pair), std::string());
    } else {
      // Only the first equals sign separates: "a=b=c" is the field "a" with the value "b=c".
      out.emplace_back(UrlDecode(pair.substr(0, eq)), UrlDecode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

// When a name repeats, the first value wins. The body is parsed anew on each call.
std::string StubRequest::Field(const std::string& name) const {
  for (const auto& [k, v] : Form()) {
    if (k == name) return v;
  }
  return {};
}

struct HttpStub::Impl {
  // Declared first so that it is destroyed last: the acceptor and the held streams below use this
  // context and must go before it.
  asio::io_context io;
  tcp::acceptor acceptor{io};
  Handler handler;
  // Guards `requests` and `hung`.
  mutable std::mutex mu;
  std::vector<StubRequest> requests;
  std::vector<std::shared_ptr<beast::tcp_stream>> hung;  // kept open until the stub stops
  std::thread thread;

  // One connection. The pending callback holds a shared pointer to the session, so it lives
  // exactly as long as there is a read or write to wait for; ending the chain frees it and closes
  // the socket, unless `hung` also holds the stream.
  struct Session : std::enable_shared_from_this<Session> {
    Session(Impl& impl, tcp::socket s)
        : owner(impl), stream(std::make_shared<beast::tcp_stream>(std::move(s))) {}
    Impl& owner;
    std::shared_ptr<beast::tcp_stream> stream;
    // Kept across requests, since a read may take in bytes that belong to the next one.
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::response<http::string_body> res;

    void DoRead() {
      // Clears the previous request, so its headers and body do not leak into the next on the same
      // connection.
      req = {};
      http::async_read(
          *stream, buffer, req,
          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }
    void OnRead(beast::error_code ec) {
      // A client that closes its side also ends up here, which is the normal end of a kept-alive
      // connection.
      if (ec) return;
      StubRequest r;
      r.method = std::string(req.method_string());
      r.target = std::string(req.target());
      for (const auto& f : req)
        r.headers[Lower(std::string(f.name_string()))] = std::string(f.value());
      r.body = req.body();
      {
        // Recorded before the handler runs, so a request that is never answered still counts. The
        // lock is released before the call, because a handler that asks for Requests() would
        // otherwise deadlock.
        std::lock_guard<std::mutex> lock(owner.mu);
        owner.requests.push_back(r);
      }
      StubResponse answer = owner.handler(r);
      if (answer.hang) {
        std::lock_guard<std::mutex> lock(owner.mu);
        owner.hung.push_back(stream);
        return;
      }
      res = {};
      res.version(req.version());
      res.result(static_cast<http::status>(answer.status));
      res.set(http::field::content_type, answer.content_type);
      // Needs the version set first, as HTTP/1.0 and 1.1 have opposite defaults for keeping a
      // connection open.
      res.keep_alive(req.keep_alive());
      res.body() = std::move(answer.body);
      // Works out Content-Length from the body, so it has to come after the body is set.
      res.prepare_payload();
      // `res` is a member because the write refers to it until the callback runs.
      http::async_write(*stream, res,
                        [self = shared_from_this()](beast::error_code wec, std::size_t) {
                          if (wec) return;
                          if (!self->res.keep_alive()) {
                            beast::error_code ignored;
                            self->stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
                            return;
                          }
                          self->DoRead();
                        });
    }
  };

  // One accept is pending at a time, and each success queues the next. An error ends accepting for
  // good.
  void DoAccept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket s) {
      if (ec) return;
      std::make_shared<Session>(*this, std::move(s))->DoRead();
      DoAccept();
    });
  }
};

HttpStub::HttpStub(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  // Port 0 lets the system choose a free port, which is why the real number is read back only
  // after the bind.
  const tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
  impl_->acceptor.open(ep.protocol());
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true));
  impl_->acceptor.bind(ep);
  impl_->acceptor.listen();
  port_ = impl_->acceptor.local_endpoint().port();
  // Must come before the thread starts: run() returns at once when the context has no work.
  impl_->DoAccept();
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

// A handler still running is waited for, so one that blocks forever would block this join too.
HttpStub::~HttpStub() {
  impl_->io.stop();
  impl_->thread.join();
}

std::string HttpStub::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

// Returns a copy made under the lock, so the caller can walk it while the server thread adds more.
std::vector<StubRequest> HttpStub::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

std::size_t HttpStub::RequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests.size();
}

}  // namespace test_support
