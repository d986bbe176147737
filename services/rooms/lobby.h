// The lobby: the list of visible rooms, the random join filtered by properties, and the
// rooms found or made by name (creation's bounds per address and in all).
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "rooms/connection_registry.h"
#include "rooms/service_context.h"

namespace rooms {

class Membership;
class PaidTable;
class RemoteLobby;
class TableSetup;

// A room as a list shows it: its properties all, or only the listed ones.
RoomListing ListingOf(const Room& room, bool listedOnly);

class Lobby {
 public:
  Lobby(ServiceContext& ctx, Membership& members, TableSetup& setup, PaidTable& paid);

  void OnRoomList(ConnId id);
  void OnJoinRandom(ConnId id, Conn& c, const JoinRandom& f);
  void OnCreate(ConnId id, Conn& c, const CreateRoom& f);
  void OnJoin(ConnId id, Conn& c, const JoinRoom& f);
  // A join by name that asks no other node (a seat ticket's room); refusals name `request`.
  void EnterNamed(ConnId id, Conn& c, const std::string& name, std::uint8_t request);
  // In a cluster: what this node lacks is asked of the others.
  void SetRemote(RemoteLobby* remote) { remote_ = remote; }
  // The room is gone: its creator's address may create another.
  void RoomGone(const Room& room);

 private:
  std::string NewName(std::size_t bytes);
  void Make(ConnId id, Conn& c, const CreateRoom& f);

  ServiceContext& ctx_;
  Membership& members_;
  TableSetup& setup_;
  PaidTable& paid_;
  RemoteLobby* remote_ = nullptr;
  std::map<std::string, std::size_t> roomsByAddress_;  // live rooms created there
};

}  // namespace rooms
