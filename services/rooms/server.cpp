// WebSocket sessions and the relay between them and RoomService.
#include "rooms/server.h"

#include <spdlog/spdlog.h>

#include <array>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <limits>
#include <optional>
#include <span>

#include "common/forwarded.h"
#include "common/request_parser.h"
#include "rooms/table_referees.h"

namespace rooms {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
// One thread runs everything: sessions and the service call each other directly, with
// no strand or post on the per-frame path. A typed executor: no polymorphic one either.
using Executor = asio::io_context::executor_type;
using Socket = tcp::socket::rebind_executor<Executor>::other;
constexpr auto kHandshakeTime = std::chrono::seconds(10);
constexpr auto kCloseTime = std::chrono::seconds(5);
constexpr std::size_t kUpgradeHeaderLimit = 8 * 1024;

// Delivers RoomService's frames to sessions.
class Server::Relay final : public Outbox {
 public:
  void Add(ConnId id, std::weak_ptr<Session> s) { sessions_[id] = std::move(s); }
  void Forget(ConnId id) { sessions_.erase(id); }
  void Send(ConnId id, SharedBytes frame) override;
  void Close(ConnId id) override;
  void CloseAll();

 private:
  std::unordered_map<ConnId, std::weak_ptr<Session>> sessions_;
};

// WebSocket framing after the opening handshake. Beast reads the upgrade request and
// writes the answer; the frames are this class's own so that a connection can write
// everything queued for it in one system call, each frame's payload being the very
// buffer the service encoded once for all its receivers.
namespace frames {
constexpr std::uint8_t kContinuation = 0x0;
constexpr std::uint8_t kText = 0x1;
constexpr std::uint8_t kBinary = 0x2;
constexpr std::uint8_t kClose = 0x8;
constexpr std::uint8_t kPing = 0x9;
constexpr std::uint8_t kPong = 0xA;
constexpr std::size_t kMaxHeader = 10;  // a server's frames carry no mask
constexpr std::size_t kMaxBatch = 32;   // frames per write (two buffers each)
constexpr std::size_t kBatchBytes = 64 * 1024;

std::size_t Header(std::uint8_t* h, std::uint8_t opcode, std::size_t size) {
  h[0] = static_cast<std::uint8_t>(0x80 | opcode);
  if (size < 126) {
    h[1] = static_cast<std::uint8_t>(size);
    return 2;
  }
  if (size <= 0xFFFF) {
    h[1] = 126;
    h[2] = static_cast<std::uint8_t>(size >> 8);
    h[3] = static_cast<std::uint8_t>(size);
    return 4;
  }
  h[1] = 127;
  for (int i = 0; i < 8; ++i)
    h[2 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(size) >> (56 - 8 * i));
  return 10;
}

SharedBytes CloseBody(std::uint16_t code) {
  return std::make_shared<const Bytes>(
      Bytes{static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code)});
}
}  // namespace frames

class Server::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Socket socket, Server& server, ConnId id)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(server), id_(id) {}

  void Run() {
    CloseUnless(kHandshakeTime, accepted_);
    // The upgrade request is bounded as the backend's requests are, a chunked trailer too.
    parser_.emplace(kUpgradeHeaderLimit);
    in_.max_size(svc::RequestBufferLimit(kUpgradeHeaderLimit));
    beast::http::async_read(socket_, in_, *parser_,
                            beast::bind_front_handler(&Session::OnRequest, shared_from_this()));
  }

  // From the service: queue a frame; drop the client when its queue is full.
  void Deliver(SharedBytes frame) { Queue(std::move(frame)); }
  void CloseAfterWrites() {
    closing_ = true;
    if (!writing_) DoClose(websocket::close_code::normal);
  }

 private:
  struct Out {
    SharedBytes bytes;
    std::uint8_t opcode = frames::kBinary;
  };
  // The headers and buffers of the write in flight; held only while writing.
  struct Batch {
    std::array<std::uint8_t, frames::kMaxBatch * frames::kMaxHeader> headers;
    std::array<asio::const_buffer, 2 * frames::kMaxBatch> buffers;
  };

  // Closes the socket unless `done` is set by then: a peer that stalls the handshake
  // or the closing handshake is not waited for.
  void CloseUnless(std::chrono::seconds after, bool& done) {
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), &done](beast::error_code ec) {
      if (ec || done) return;
      beast::error_code ignored;
      self->socket_.close(ignored);
    });
  }

  void OnRequest(beast::error_code ec, std::size_t) {
    if (ec == beast::http::error::header_limit || ec == beast::http::error::buffer_overflow)
      return RefuseRequest("413 Payload Too Large");
    if (ec &&
        &ec.category() == &beast::http::make_error_code(beast::http::error::bad_target).category())
      return RefuseRequest("400 Bad Request");
    if (ec) return Abandon();
    request_ = parser_->release();
    parser_.reset();
    in_.max_size(std::numeric_limits<std::size_t>::max());
    // Bytes the peer sent after its request stay in `in_`: they are its first frames.
    handshake_ = std::make_unique<websocket::stream<Socket&>>(socket_);
    handshake_->async_accept(request_,
                             beast::bind_front_handler(&Session::OnAccept, shared_from_this()));
  }

  void OnAccept(beast::error_code ec) {
    accepted_ = true;
    timer_.cancel();
    handshake_.reset();
    const std::string forwarded(request_["X-Forwarded-For"]);
    request_ = {};
    if (ec) return Abandon();  // not a WebSocket peer: nothing was registered
    beast::error_code addrEc;
    const auto remote = socket_.remote_endpoint(addrEc);
    std::string address = addrEc ? std::string("?") : remote.address().to_string();
    // Behind the cluster's proxy the client is the one it names (a trusted proxy only).
    if (svc::TrustedPeer(address, server_.options_.trustedProxies))
      if (std::string client = svc::ForwardedClient(forwarded); !client.empty())
        address = std::move(client);
    if (!server_.service_->Open(id_, address)) {
      Queue(std::make_shared<const Bytes>(
          Encode(Error{0, ErrorCode::kTooManyConnections, "too many connections"})));
      closing_ = true;
      if (Parse()) DoRead();  // for the peer's answer to our close
      return;
    }
    server_.relay_->Add(id_, shared_from_this());
    if (Parse()) DoRead();
  }

  // Before the service knows the connection: just drop it.
  void Abandon() {
    beast::error_code ignored;
    socket_.close(ignored);
    timer_.cancel();
  }

  // An upgrade request the service will not read is answered with `status`, then dropped.
  void RefuseRequest(const char* status) {
    refusal_ =
        std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
    asio::async_write(socket_, asio::buffer(refusal_),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        beast::error_code ignored;
                        self->socket_.shutdown(tcp::socket::shutdown_send, ignored);
                        if (ec) return self->Abandon();
                        // Closing with unread input would reset the connection and could
                        // destroy the answer: read what still comes for a short while.
                        self->CloseUnless(std::chrono::seconds(2), self->closed_);
                        self->Drain();
                      });
  }

  void Drain() {
    in_.consume(in_.size());
    socket_.async_read_some(in_.prepare(512),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->Abandon();
                              self->Drain();
                            });
  }

  void DoRead() {
    // Sized to what the frame being read still lacks: an idle connection holds little.
    const std::size_t want = std::max<std::size_t>(need_, 512);
    socket_.async_read_some(in_.prepare(want),
                            beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t n) {
    if (ec) {
      Finished();
      return;
    }
    in_.commit(n);
    if (Parse()) DoRead();
  }

  // Handles every whole frame read. False once nothing more is to be read.
  bool Parse() {
    for (;;) {
      if (gone_ || peerClosed_) return false;
      auto* p = static_cast<std::uint8_t*>(in_.data().data());
      const std::size_t n = in_.size();
      need_ = 0;
      if (n < 2) {
        need_ = 2 - n;
        break;
      }
      const bool fin = (p[0] & 0x80) != 0;
      const std::uint8_t opcode = p[0] & 0x0F;
      // No extension was agreed, and a client masks every frame.
      if ((p[0] & 0x70) != 0 || (p[1] & 0x80) == 0)
        return Fail(websocket::close_code::protocol_error);
      std::uint64_t length = p[1] & 0x7F;
      std::size_t head = 2;
      if (length == 126) {
        if (n < 4) {
          need_ = 4 - n;
          break;
        }
        length = static_cast<std::uint64_t>(p[2]) << 8 | p[3];
        head = 4;
        if (length < 126) return Fail(websocket::close_code::protocol_error);
      } else if (length == 127) {
        if (n < 10) {
          need_ = 10 - n;
          break;
        }
        length = 0;
        for (int i = 0; i < 8; ++i) length = length << 8 | p[2 + i];
        head = 10;
        if (length <= 0xFFFF) return Fail(websocket::close_code::protocol_error);
      }
      head += 4;  // the mask
      const bool control = opcode >= 0x8;
      if (control ? !fin || length > 125 || opcode > frames::kPong
                  : opcode > frames::kBinary || (opcode == frames::kContinuation) != inMessage_)
        return Fail(websocket::close_code::protocol_error);
      if (!control && (inMessage_ ? message_.size() : 0) + length > kMaxFrame) {
        spdlog::info("rooms: connection {} sent an oversized frame; closed", id_);
        return Fail(websocket::close_code::too_big);
      }
      if (n < head + length) {
        need_ = head + static_cast<std::size_t>(length) - n;
        break;
      }
      std::uint8_t* payload = p + head;
      const std::uint8_t* mask = payload - 4;
      const auto size = static_cast<std::size_t>(length);
      for (std::size_t i = 0; i < size; ++i) payload[i] ^= mask[i & 3];
      if (!control) {
        if (fin && !inMessage_) {
          // The common case: one whole frame, read by the service where it lies.
          Hand(opcode == frames::kBinary, payload, size);
        } else {
          if (!inMessage_) binaryMessage_ = opcode == frames::kBinary;
          inMessage_ = true;
          message_.insert(message_.end(), payload, payload + size);
          if (fin) {
            Bytes whole;
            whole.swap(message_);
            inMessage_ = false;
            Hand(binaryMessage_, whole.data(), whole.size());
          }
        }
      } else if (opcode == frames::kPing) {
        if (!closeSent_ && !gone_)
          Push(Out{std::make_shared<const Bytes>(payload, payload + size), frames::kPong});
      } else if (opcode == frames::kClose) {
        peerClosed_ = true;
        if (closeSent_) {
          Shut();  // the answer to our close: both sides are done
        } else {
          // Echo the peer's code, then end the connection once that is written.
          const std::uint16_t code =
              size >= 2 ? static_cast<std::uint16_t>(payload[0] << 8 | payload[1])
                        : static_cast<std::uint16_t>(websocket::close_code::normal);
          closeSent_ = true;
          Push(Out{frames::CloseBody(code), frames::kClose});
        }
        Finished();
        return false;
      }
      in_.consume(head + size);
    }
    // Nothing left over: an idle connection holds no read buffer.
    if (in_.size() == 0) in_.shrink_to_fit();
    return true;
  }

  void Hand(bool binary, const std::uint8_t* data, std::size_t size) {
    if (closing_) return;  // the service has let this connection go
    try {
      server_.service_->Receive(id_, data, binary ? size : 0);  // a text frame is not ours
    } catch (const std::exception& e) {
      // One connection's frame must not end every table: this connection goes, the rest stay.
      spdlog::error("rooms: a frame of connection {} failed: {}; closed", id_, e.what());
      closing_ = true;
      Fail(websocket::close_code::internal_error);
    }
  }

  // Fails the connection: a close frame with the reason, and the socket closes once it is
  // written, without waiting for the peer's answer.
  bool Fail(websocket::close_code code) {
    Finished();
    if (closeSent_) {
      Shut();
    } else {
      closeSent_ = true;
      peerClosed_ = true;
      Push(Out{frames::CloseBody(static_cast<std::uint16_t>(code)), frames::kClose});
    }
    return false;
  }

  // The service hears once that the connection is gone. Told later, not from inside
  // whatever service call found the connection dead: the service may be walking the
  // room this member is in.
  void Finished() {
    if (gone_) return;
    gone_ = true;
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      self->server_.relay_->Forget(self->id_);
      self->server_.service_->Closed(self->id_);
    });
  }

  void Queue(SharedBytes frame) {
    if (closing_ || gone_) return;
    queuedBytes_ += frame->size();
    if (queuedBytes_ > server_.options_.sendQueueBytes) {
      spdlog::info("rooms: connection {} does not read; dropped", id_);
      Shut();
      queue_.clear();
      head_ = 0;
      Finished();
      return;
    }
    Push(Out{std::move(frame), frames::kBinary});
  }

  void Push(Out out) {
    queue_.push_back(std::move(out));
    if (!writing_) DoWrite();
  }

  // Writes what is queued, up to a batch, in one go.
  void DoWrite() {
    writing_ = true;
    if (!batch_) batch_ = std::make_unique<Batch>();
    batched_ = 0;
    std::size_t bytes = 0;
    while (head_ + batched_ < queue_.size() && batched_ < frames::kMaxBatch &&
           (batched_ == 0 || bytes < frames::kBatchBytes)) {
      const Out& o = queue_[head_ + batched_];
      std::uint8_t* h = batch_->headers.data() + batched_ * frames::kMaxHeader;
      batch_->buffers[2 * batched_] = asio::buffer(h, frames::Header(h, o.opcode, o.bytes->size()));
      batch_->buffers[2 * batched_ + 1] = asio::buffer(*o.bytes);
      bytes += o.bytes->size();
      ++batched_;
    }
    asio::async_write(socket_,
                      std::span<const asio::const_buffer>(batch_->buffers.data(), 2 * batched_),
                      beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    if (ec) {
      Finished();
      return;
    }
    bool closeWritten = false;
    for (std::size_t i = 0; i < batched_ && head_ < queue_.size(); ++i, ++head_) {
      Out& o = queue_[head_];
      if (o.opcode == frames::kBinary) queuedBytes_ -= o.bytes->size();
      closeWritten = closeWritten || o.opcode == frames::kClose;
      o.bytes.reset();
    }
    if (head_ == queue_.size()) {
      // Usually the queue holds a frame or two: an idle connection keeps no room for more.
      if (queue_.capacity() > 16) {
        std::vector<Out>().swap(queue_);
      } else {
        queue_.clear();
      }
      head_ = 0;
    } else if (head_ >= frames::kMaxBatch && 2 * head_ >= queue_.size()) {
      queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    if (closeWritten) {
      // Our close is out: done if the peer's came (or was not waited for), else wait a while.
      if (peerClosed_) {
        Shut();
      } else {
        CloseUnless(kCloseTime, closed_);
      }
      return;
    }
    if (head_ < queue_.size()) {
      DoWrite();
      return;
    }
    batch_.reset();
    if (closing_) DoClose(websocket::close_code::normal);
  }

  void DoClose(websocket::close_code code) {
    if (closeSent_) return;
    closeSent_ = true;
    Push(Out{frames::CloseBody(static_cast<std::uint16_t>(code)), frames::kClose});
  }

  void Shut() {
    closed_ = true;
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    timer_.cancel();
  }

  Socket socket_;
  asio::basic_waitable_timer<std::chrono::steady_clock,
                             asio::wait_traits<std::chrono::steady_clock>, Executor>
      timer_;
  Server& server_;
  ConnId id_;
  beast::flat_buffer in_;
  std::optional<svc::BoundedRequestParser<beast::http::empty_body>> parser_;
  beast::http::request<beast::http::empty_body> request_;
  std::string refusal_;  // the answer to an upgrade request refused
  std::unique_ptr<websocket::stream<Socket&>> handshake_;
  std::size_t need_ = 0;  // bytes the frame being read still lacks
  Bytes message_;         // a fragmented message so far
  bool inMessage_ = false;
  bool binaryMessage_ = false;
  std::vector<Out> queue_;  // written from head_ on
  std::size_t head_ = 0;
  std::size_t queuedBytes_ = 0;  // of the service's frames, written or not yet
  std::unique_ptr<Batch> batch_;
  std::size_t batched_ = 0;  // frames at the front of the queue being written
  bool writing_ = false;
  bool closing_ = false;     // close once the queue is written
  bool gone_ = false;        // the service has been told
  bool accepted_ = false;    // the handshake is over
  bool closeSent_ = false;   // our close frame is queued
  bool peerClosed_ = false;  // the peer's close came, or none is awaited
  bool closed_ = false;      // the socket is closed
};

void Server::Relay::Send(ConnId id, SharedBytes frame) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  if (auto s = it->second.lock()) s->Deliver(std::move(frame));
}

void Server::Relay::Close(ConnId id) {
  auto it = sessions_.find(id);
  if (it == sessions_.end()) return;
  if (auto s = it->second.lock()) s->CloseAfterWrites();
  sessions_.erase(it);
}

void Server::Relay::CloseAll() {
  for (auto& [id, weak] : sessions_)
    if (auto s = weak.lock()) s->CloseAfterWrites();
  sessions_.clear();
}

namespace {

// Hands every token answer back to the service's thread, whichever thread gave it.
class StrandTokens final : public TokenChecker {
 public:
  StrandTokens(TokenChecker& inner, Executor strand) : inner_(inner), strand_(std::move(strand)) {}
  void Check(const std::string& playerId, const std::string& token, Done done) override {
    inner_.Check(playerId, token, [strand = strand_, done = std::move(done)](std::string owner) {
      asio::post(strand, [done, owner = std::move(owner)] { done(owner); });
    });
  }

 private:
  TokenChecker& inner_;
  Executor strand_;
};

// The same for the backend's session answers.
class StrandGames final : public GameBackend {
 public:
  StrandGames(GameBackend& inner, Executor strand) : inner_(inner), strand_(std::move(strand)) {}
  void Open(const SessionOpenRequest& request, Opened done) override {
    inner_.Open(request, [strand = strand_, done = std::move(done)](SessionOpenAnswer a) {
      asio::post(strand, [done, a = std::move(a)] { done(a); });
    });
  }
  void Renew(const std::string& gs) override { inner_.Renew(gs); }
  void Record(const SessionRecordRequest& request, Recorded done) override {
    inner_.Record(request, [strand = strand_, done = std::move(done)](bool ack, bool refused) {
      asio::post(strand, [done, ack, refused] { done(ack, refused); });
    });
  }

 private:
  GameBackend& inner_;
  Executor strand_;
};

}  // namespace

Server::Server(asio::io_context& io, TokenChecker& tokens, ServerOptions options,
               const Clock& clock)
    : io_(io),
      options_(std::move(options)),
      clock_(clock),
      strand_(io.get_executor()),
      acceptor_(io),
      ticker_(strand_),
      relay_(std::make_unique<Relay>()),
      strandTokens_(std::make_unique<StrandTokens>(tokens, strand_)) {
  service_ =
      std::make_unique<RoomService>(clock_, *strandTokens_, *relay_, store_, options_.limits);
  if (options_.games != nullptr) {
    strandGames_ = std::make_unique<StrandGames>(*options_.games, strand_);
    service_->SetGameBackend(strandGames_.get());
    // A paid table's result comes from the service's own referee, not from a device.
    service_->SetRefereeFactory(MakeTableReferee);
  }
  // The directory answers on this same thread (it posts to io).
  if (options_.cluster != nullptr && options_.tickets != nullptr)
    service_->SetCluster(options_.cluster, options_.tickets);
}

Server::~Server() = default;

bool Server::Start() {
  beast::error_code ec;
  const auto address = asio::ip::make_address(options_.address, ec);
  if (ec) {
    spdlog::error("rooms: not an address: {}", options_.address);
    return false;
  }
  const tcp::endpoint endpoint(address, options_.port);
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    spdlog::error("rooms: cannot listen on {}:{}: {}", options_.address, options_.port,
                  ec.message());
    return false;
  }
  port_ = acceptor_.local_endpoint().port();
  Accept();
  asio::post(strand_, [this] { Tick(); });
  return true;
}

void Server::Accept() {
  acceptor_.async_accept(io_.get_executor(), [this](beast::error_code ec, Socket socket) {
    if (ec) {
      if (ec == asio::error::operation_aborted || stopped_) return;
      spdlog::warn("rooms: accept failed: {}", ec.message());
    } else {
      socket.set_option(tcp::no_delay(true), ec);
      std::make_shared<Session>(std::move(socket), *this, nextId_++)->Run();
    }
    Accept();
  });
}

void Server::Tick() {
  if (stopped_) return;
  service_->Tick();
  ticker_.expires_after(std::chrono::milliseconds(options_.tickMs));
  ticker_.async_wait([this](beast::error_code ec) {
    if (!ec) Tick();
  });
}

void Server::Stop() {
  asio::post(strand_, [this] {
    stopped_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    ticker_.cancel();
    relay_->CloseAll();
  });
}

}  // namespace rooms
