// A paid hand-cricket table: the service, not a device, runs its toss and balls. It draws
// the toss and the computer seat's numbers from the table's committed seed (the engine's
// own draws over DiceAuthority::SeedWord, so the revealed seed replays them), opens each
// ball on its own clock, takes each seat's sealed number (CricketChoice) for the open ball
// alone and shows both only when it closes the ball. The rules are the engine's
// (cricket::HandCricketMatch); the referee follows the calls this table sends.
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
  // The delays of the table's flow, in ms.
  static constexpr std::int64_t kTossToBall = 3000;
  static constexpr std::int64_t kBallClock = 10000;
  static constexpr std::int64_t kResultToBall = 3000;
  static constexpr std::int64_t kSwitchAfterOut = 7000;
  static constexpr std::int64_t kSwitchAfterSix = 3000;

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
  void Close(Room& room);

  ServiceContext& ctx_;
  Membership& members_;
  RoomRelay& relay_;
  PaidTable& paid_;
};

}  // namespace rooms
