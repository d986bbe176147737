// A paid hand-cricket table: the service, not a device, runs its toss and balls with the
// engine's authority (cricket::CricketAuthority over DiceAuthority::SeedWord, so the
// revealed seed replays the toss and the computer's numbers): each ball opens on the
// service's clock, each seat's sealed number (CricketChoice) counts for the open ball
// alone, and both show only when the ball closes. The referee follows the calls this
// table sends.
//
// A reader must know: members' own sends of the table's calls are refused at such a table
// (RoomRelay asks IsTableCall), so no number reaches the other seat before the close.
#pragma once

#include <string>

#include "rooms/connection_registry.h"
#include "rooms/service_context.h"

namespace rooms {

class Membership;
class RoomRelay;
class PaidTable;

class CricketTable {
 public:
  CricketTable(ServiceContext& ctx, Membership& members, RoomRelay& relay, PaidTable& paid);

  // A paid table whose matching key "m" starts with "HandCricket".
  static bool IsCricket(const Room& room);
  // The calls only the service sends at such a table.
  static bool IsTableCall(const std::string& method);

  void OnChoice(ConnId id, Conn& c, const CricketChoice& f);
  // Starts tables whose start was relayed (two seats fixed), opens and closes balls.
  void Tick();

 private:
  void Step(Room& room);
  void Send(Room& room, const std::string& method, const std::string& payload);

  ServiceContext& ctx_;
  Membership& members_;
  RoomRelay& relay_;
  PaidTable& paid_;
};

}  // namespace rooms
