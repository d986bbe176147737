// Seat tickets: what a node hands a player it sends to another node, so that node seats
// the player in the room found for it without a second matchmaking. A ticket names the
// node, the room, the player and the request it answers, expires soon, and is signed with
// the cluster's secret (from the environment), so no client can make or change one; each
// is taken once.
//
// A reader must know: tickets cross processes, so their time is wall-clock milliseconds
// (the caller passes it), not a node's own clock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

namespace rooms {

struct SeatGrant {
  std::string node;
  std::string room;
  std::string player;
  std::uint8_t request = 0;  // the frame type the redirect answered
  std::int64_t expiresMs = 0;
};

class SeatTickets {
 public:
  // `secret`: the cluster's shared secret, at least 32 bytes (the caller checks).
  explicit SeatTickets(const std::string& secret, std::int64_t lifetimeMs = 20'000);
  SeatTickets(const SeatTickets&) = delete;
  SeatTickets& operator=(const SeatTickets&) = delete;
  ~SeatTickets();

  std::string Issue(const std::string& node, const std::string& room, const std::string& player,
                    std::uint8_t request, std::int64_t nowMs) const;

  enum class Refusal { kForged, kUsed, kExpired, kOtherPlayer, kOtherNode };
  struct Checked {
    std::optional<SeatGrant> grant;
    Refusal refusal = Refusal::kForged;
  };
  // Checks the ticket for `node` and `player` and, when good, uses it up.
  Checked Take(const std::string& ticket, const std::string& node, const std::string& player,
               std::int64_t nowMs);
  static const char* Why(Refusal r);

 private:
  unsigned char key_[32];
  std::int64_t lifetimeMs_;
  std::unordered_map<std::string, std::int64_t> used_;  // nonce: its ticket's expiry
  std::multimap<std::int64_t, std::string> usedByExpiry_;
};

}  // namespace rooms
