// How the room service reaches the backend's game sessions (server to server, with the
// service key): open a paid table's session before its start is relayed, renew it while the
// table lives, and send its record. Answers may come later and on another thread; the server
// moves them back onto the service's strand, so RoomService sees them in order with frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rooms {

struct SessionOpenRequest {
  std::string key;  // one start of one room; a repeat opens nothing new
  std::string room;
  std::vector<std::string> seats;  // player ids in seat order; "" for a computer seat
  std::int32_t stake = 0;
  std::string kind;  // "menu", "private", "contest", "challenge", "league" or "tournament"
  std::string ref;
  std::string game;  // "cricket" at a hand-cricket table; empty (Ludo) sends nothing
};

struct SessionOpenAnswer {
  enum class Outcome { kOpened, kCannotPay, kFailed };
  Outcome outcome = Outcome::kFailed;
  std::string gs;  // kOpened: the session id
  std::int64_t firstPrize = 0;
  int seat = -1;                 // kCannotPay: the seat that cannot pay
  std::int64_t secondPrize = 0;  // a contest's second place; 0 elsewhere
};

struct SessionRecordRequest {
  std::string gs;
  std::vector<int> places;  // seats in place order
  std::vector<std::int64_t> points;
  std::string seed;
  bool tie = false;  // equal first places (hand cricket): sent as "tie" = "1"
};

class GameBackend {
 public:
  using Opened = std::function<void(SessionOpenAnswer)>;
  // acknowledged: settled now or before; false: not (yet) taken, send again later.
  using Recorded = std::function<void(bool acknowledged, bool refused)>;
  virtual ~GameBackend() = default;
  virtual void Open(const SessionOpenRequest& request, Opened done) = 0;
  virtual void Renew(const std::string& gs) = 0;
  virtual void Record(const SessionRecordRequest& request, Recorded done) = 0;
};

// The backend at `baseUrl` over HTTP, on a small pool of its own so that a slow backend
// never holds the service's strand; each request is bounded by a 5 s time-out.
std::unique_ptr<GameBackend> MakeHttpGameBackend(std::string baseUrl, std::string serviceKey);

}  // namespace rooms
