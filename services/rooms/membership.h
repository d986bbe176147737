// A room's members: entering, the rejoin with a ticket (or by joining again), leaving and
// removal, the connection's loss, and the time rules (an away member's time-to-live, an
// empty room's). Rooms are plain data; this piece keeps their members' rules.
//
// A reader must know: a member keeps its number for life, the master is always the lowest
// number present (away members included), and a removal fans out before the master
// switches, so every device sees MemberLeft, then MasterSwitched.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rooms/connection_registry.h"
#include "rooms/service_context.h"

namespace rooms {

class PaidTable;
class RoomRelay;

class Membership {
 public:
  Membership(ServiceContext& ctx, ConnectionRegistry& conns, RoomRelay& relay, PaidTable& paid);

  // The connection's room, if it is in one.
  Room* RoomOf(const Conn& c);
  // A new member from `id`: MemberJoined to all, Joined, then what the room kept.
  void Enter(ConnId id, Conn& c, Room& room, bool created);
  // `received`: numbered frames the device read (from its hello); none: it cannot
  // know (a restarted app), so what was sent before the loss counts as read.
  void Rejoin(ConnId id, Conn& c, Room& room, Member& m, std::optional<std::uint32_t> received);
  // A welcome that carries a rejoin ticket: the seat back, or `rejoin refused`.
  void RejoinByTicket(ConnId id, Conn& c);
  // Gives `m` to connection `id` (a connection still holding it is closed as stale).
  void Reseat(ConnId id, Conn& c, Room& room, Member& m);
  void OnLeave(ConnId id, Conn& c);
  // Takes the member out for good: leave, time-to-live, flood, or missed more than is kept.
  void RemoveMember(Room& room, std::uint16_t number);
  // The connection `id` (as it was) is gone: its member is away, or removed at once in a
  // room without a member time-to-live.
  void ConnectionLost(ConnId id, const Conn& c);
  // Closes the connection and removes its member at once (a flooder, one over its share).
  void Expel(ConnId id, const Conn& c);
  // Removes the away members past their time-to-live; returns the rooms empty past theirs.
  std::vector<std::string> Tick();
  // The Joined a member gets: the room as it is now, with its number and ticket.
  Joined JoinedFrame(const Room& room, const Member& m, bool created, bool rejoined) const;

 private:
  // The same seat from a new connection: the old one is stale.
  void DropStaleConnection(Member& m);

  ServiceContext& ctx_;
  ConnectionRegistry& conns_;
  RoomRelay& relay_;
  PaidTable& paid_;
  std::map<std::string, std::pair<std::string, std::uint16_t>> tickets_;  // ticket: room, member
};

}  // namespace rooms
