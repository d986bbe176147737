// The WebSocket front of the room service. Its io_context is run by one thread:
// connections and RoomService call each other directly, so a relayed frame costs no
// hand-over between threads. Each connection has one write in flight with a bounded
// queue behind it: a client that does not read is dropped once its queue is full.
// Answers from other threads (token checks, game sessions) are posted to that thread.
#pragma once

#include <boost/asio.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "rooms/clock.h"
#include "rooms/cluster.h"
#include "rooms/game_backend.h"
#include "rooms/room_service.h"
#include "rooms/room_store.h"
#include "rooms/seat_ticket.h"
#include "rooms/token_checker.h"

namespace rooms {

struct ServerOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 0;               // 0: the system picks a free one
  std::size_t sendQueueBytes = 1 << 20;  // per connection
  std::int64_t tickMs = 100;             // how often the time rules run
  Limits limits;
  GameBackend* games = nullptr;  // paid tables' sessions; none in development (not owned)
  // A node of a cluster (both or neither; not owned): see RoomService::SetCluster.
  ClusterDirectory* cluster = nullptr;
  // Peers whose X-Forwarded-For names the client, for the per-address limits (the
  // cluster's proxy); none by default.
  std::vector<std::string> trustedProxies;
  SeatTickets* tickets = nullptr;
};

class Server {
 public:
  Server(boost::asio::io_context& io, TokenChecker& tokens, ServerOptions options,
         const Clock& clock);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts accepting; false (with the reason logged) when it cannot bind.
  bool Start();
  unsigned short Port() const { return port_; }
  // Stops accepting and closes every connection.
  void Stop();

 private:
  class Session;
  class Relay;

  void Accept();
  void Tick();

  boost::asio::io_context& io_;
  ServerOptions options_;
  const Clock& clock_;
  boost::asio::io_context::executor_type
      strand_;  // implicitly one: the one thread everything runs on
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer ticker_;
  std::unique_ptr<Relay> relay_;
  std::unique_ptr<TokenChecker> strandTokens_;  // moves token answers onto that thread
  std::unique_ptr<GameBackend> strandGames_;    // moves session answers onto that thread
  MemoryRoomStore store_;
  std::unique_ptr<RoomService> service_;
  std::uint64_t nextId_ = 1;
  unsigned short port_ = 0;
  bool stopped_ = false;
};

}  // namespace rooms
