// The rooms of the other nodes: a random join, a join by name or a resume that finds
// nothing here asks the cluster, and when the room lives on another node the answer is a
// Redirect with a seat ticket; a ticket brought here enters its room. It also claims a
// room's name across the cluster before the room is made, reports this node's rooms at
// each heartbeat (with its connections per address) and adds the others' rooms to the room
// list, their players to the count online and their connections to the per-address limit.
//
// A reader must know: the cluster's answers come later, so each lookup carries an attempt
// number, and an answer for a gone connection, a connection now in a room or an older
// attempt is dropped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "rooms/cluster.h"
#include "rooms/connection_registry.h"
#include "rooms/seat_ticket.h"
#include "rooms/service_context.h"

namespace rooms {

class Lobby;
class RoomRelay;

class RemoteLobby {
 public:
  RemoteLobby(ServiceContext& ctx, ConnectionRegistry& conns, Lobby& lobby, RoomRelay& relay);

  void Attach(ClusterDirectory* cluster, SeatTickets* tickets);
  bool Active() const { return cluster_ != nullptr; }

  // Nothing here: ask the others (`request` is the frame type being answered).
  void JoinRandomElsewhere(ConnId id, const JoinRandom& f);
  void JoinElsewhere(ConnId id, const std::string& room, std::uint8_t request);
  // A named room: the name is taken across the cluster first, then `make` runs (if the
  // connection is still there and in no room).
  void ClaimThenCreate(ConnId id, const std::string& name, std::function<void(Conn&)> make);
  void Release(const std::string& name);
  void OnEnter(ConnId id, Conn& c, const EnterWithTicket& f);

  const std::vector<RoomListing>& OthersListed() const;
  std::uint32_t OthersOnline() const;

 private:
  NodeReport Report(bool full);
  std::uint64_t Begin(ConnId id);
  Conn* Current(ConnId id, std::uint64_t attempt);
  void Redirect(ConnId id, const RemoteRoom& where, const std::string& player,
                std::uint8_t request);

  ServiceContext& ctx_;
  ConnectionRegistry& conns_;
  Lobby& lobby_;
  RoomRelay& relay_;
  ClusterDirectory* cluster_ = nullptr;
  SeatTickets* tickets_ = nullptr;
  std::unordered_map<ConnId, std::uint64_t> lookups_;  // the latest lookup per connection
  std::uint64_t attempts_ = 0;
  // What the last report said of each room, to report only what changed.
  struct Reported {
    std::uint64_t print = 0;
    std::string seatKey;  // empty: no open seat reported
  };
  std::unordered_map<std::string, Reported> reported_;
  std::uint64_t lobbyPrint_ = 0;
  std::map<std::string, std::size_t> reportedAddresses_;  // connections by address, as reported
};

}  // namespace rooms
