// Beast WebSocket sessions and the relay between them and RoomService.
#include "rooms/server.h"

#include <spdlog/spdlog.h>

#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "rooms/ludo_referee.h"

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

class Server::Session : public std::enable_shared_from_this<Session> {
 public:
  Session(Socket socket, Server& server, ConnId id)
      : ws_(std::move(socket)), timer_(ws_.get_executor()), server_(server), id_(id) {}

  void Run() {
    asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->DoAccept(); });
  }

  // From the service: queue a frame; drop the client when its queue is full.
  void Deliver(SharedBytes frame) { Queue(std::move(frame)); }
  void CloseAfterWrites() {
    closing_ = true;
    if (!writing_) DoClose();
  }

 private:
  // Closes the socket unless `done` is set by then: a peer that stalls the handshake
  // or the closing handshake is not waited for.
  void CloseUnless(std::chrono::seconds after, bool& done) {
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this(), &done](beast::error_code ec) {
      if (ec || done) return;
      beast::error_code ignored;
      self->ws_.next_layer().close(ignored);
    });
  }

  void DoAccept() {
    ws_.read_message_max(kMaxFrame);
    ws_.binary(true);
    CloseUnless(kHandshakeTime, accepted_);
    ws_.async_accept(beast::bind_front_handler(&Session::OnAccept, shared_from_this()));
  }

  void OnAccept(beast::error_code ec) {
    accepted_ = true;
    timer_.cancel();
    if (ec) return;  // not a WebSocket peer: nothing was registered
    beast::error_code addrEc;
    const auto remote = ws_.next_layer().remote_endpoint(addrEc);
    const std::string address = addrEc ? std::string("?") : remote.address().to_string();
    if (!server_.service_->Open(id_, address)) {
      Queue(std::make_shared<const Bytes>(
          Encode(Error{0, ErrorCode::kTooManyConnections, "too many connections"})));
      closing_ = true;
      return;
    }
    server_.relay_->Add(id_, shared_from_this());
    DoRead();
  }

  void DoRead() {
    ws_.async_read(buffer_, beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code ec, std::size_t) {
    if (ec) {
      if (ec == websocket::error::message_too_big)
        spdlog::info("rooms: connection {} sent an oversized frame; closed", id_);
      Gone();
      return;
    }
    // The service reads the frame in place; what it sends back is queued meanwhile.
    const auto data = buffer_.cdata();
    const std::size_t size = ws_.got_binary() ? data.size() : 0;  // a text frame is not ours
    server_.service_->Receive(id_, static_cast<const std::uint8_t*>(data.data()), size);
    buffer_.consume(buffer_.size());
    if (!gone_) DoRead();
  }

  // Told later, not from inside whatever service call found the connection dead: the
  // service may be walking the room this member is in.
  void Gone() {
    if (gone_) return;
    gone_ = true;
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      self->server_.relay_->Forget(self->id_);
      self->server_.service_->Closed(self->id_);
    });
  }

  void Queue(SharedBytes frame) {
    if (closing_ || gone_) return;
    queuedBytes_ += frame->size();
    queue_.push_back(std::move(frame));
    if (queuedBytes_ > server_.options_.sendQueueBytes) {
      spdlog::info("rooms: connection {} does not read; dropped", id_);
      beast::error_code ignored;
      ws_.next_layer().close(ignored);
      queue_.clear();
      Gone();
      return;
    }
    if (!writing_) DoWrite();
  }

  void DoWrite() {
    writing_ = true;
    const SharedBytes& front = queue_.front();
    ws_.async_write(asio::buffer(*front),
                    beast::bind_front_handler(&Session::OnWrite, shared_from_this()));
  }

  void OnWrite(beast::error_code ec, std::size_t) {
    writing_ = false;
    if (ec) {
      Gone();
      return;
    }
    if (!queue_.empty()) {
      queuedBytes_ -= queue_.front()->size();
      queue_.pop_front();
    }
    if (!queue_.empty()) {
      DoWrite();
    } else if (closing_) {
      DoClose();
    }
  }

  void DoClose() {
    if (closeStarted_) return;
    closeStarted_ = true;
    CloseUnless(kCloseTime, closed_);
    ws_.async_close(websocket::close_code::normal, [self = shared_from_this()](beast::error_code) {
      self->closed_ = true;
      self->Gone();
    });
  }

  websocket::stream<Socket> ws_;
  asio::steady_timer timer_;
  Server& server_;
  ConnId id_;
  beast::flat_buffer buffer_;
  std::deque<SharedBytes> queue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closing_ = false;  // close once the queue is written
  bool gone_ = false;     // the service has been told
  bool accepted_ = false;
  bool closeStarted_ = false;
  bool closed_ = false;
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
    inner_.Check(playerId, token, [strand = strand_, done = std::move(done)](bool valid) {
      asio::post(strand, [done, valid] { done(valid); });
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
    service_->SetRefereeFactory(MakeLudoReferee);
  }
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
