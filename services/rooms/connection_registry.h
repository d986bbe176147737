// The connections of the room service: their admission per address, the hello and its
// token check, the rate limit, the decoding of every frame and the silence rules. A
// welcomed connection's frames go on to the dispatch it was given; a lost one's seat is
// Membership's business.
//
// A reader must know: a token's answer may come later, so each check carries an attempt
// number and an answer for an older attempt (or a gone connection) is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "rooms/service_context.h"

namespace rooms {

class Membership;

struct Conn {
  enum class Stage { kNew, kChecking, kReady };
  std::string address;
  Stage stage = Stage::kNew;
  std::int64_t openedMs = 0;
  std::int64_t lastHeardMs = 0;
  double tokens = 0;  // rate-limit bucket
  std::int64_t refillMs = 0;
  std::uint64_t attempt = 0;
  Hello hello;       // while checking; then the identity
  std::string room;  // empty: not in a room
  std::uint16_t member = 0;
};

class ConnectionRegistry {
 public:
  using Dispatch = std::function<void(ConnId, Conn&, ClientFrame&)>;
  ConnectionRegistry(ServiceContext& ctx, Membership& members, Dispatch dispatch);

  // False: too many from that address (here and, with `elsewhere`, on the other nodes);
  // nothing else is kept for it.
  bool Open(ConnId id, const std::string& address);
  // The connections from an address on the other nodes of a cluster (0: none or unknown).
  void SetElsewhere(std::function<std::size_t(const std::string&)> elsewhere) {
    elsewhere_ = std::move(elsewhere);
  }
  // Open connections by address, this node's only.
  const std::map<std::string, std::size_t>& PerAddress() const { return perAddress_; }
  void Receive(ConnId id, const std::uint8_t* data, std::size_t size);
  void TokenChecked(ConnId id, std::uint64_t attempt, const std::string& owner);
  // Forgets the connection (closing the transport when asked); its member, if any, is
  // away from then on. Unknown connections are ignored.
  void Lose(ConnId id, bool closeTransport);
  // Closes the connections that said no hello in time or went silent.
  void Tick();

  Conn* Find(ConnId id);
  std::size_t Count() const { return conns_.size(); }
  std::size_t PlayersOnline() const { return online_.size(); }

 private:
  void OnHello(ConnId id, Conn& c, Hello& hello);
  bool TakeToken(Conn& c);

  ServiceContext& ctx_;
  Membership& members_;
  Dispatch dispatch_;
  std::unordered_map<ConnId, Conn> conns_;
  std::map<std::string, std::size_t> perAddress_;  // open connections
  std::function<std::size_t(const std::string&)> elsewhere_;
  std::unordered_map<std::string, int> online_;  // player id: its welcomed connections
  std::uint64_t attempts_ = 0;
};

// A hello's id that the devices could take for a computer seat, or that a nickname cannot
// carry, is nobody's.
bool UsablePlayerId(const std::string& id);
// The nickname the others see: the display name the device chose, then the id its token
// proved in place of whatever id it wrote, so that every device seats the members by the
// ids the referee and the session use.
std::string StampedNickname(const std::string& nickname, const std::string& playerId);

}  // namespace rooms
