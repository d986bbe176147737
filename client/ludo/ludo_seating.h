// The seats of a table, in the same order on every device: this device's player and
// the opponents of the configuration, sorted by id (plain ordinal order of the id
// texts); online each person's seat is matched with the room member whose nickname
// carries its id, which the room service stamps with the id that member's token proved
// (no member can pass for another).
#pragma once

#include <vector>

#include "ludo/ludo_config.h"
#include "ludo/player_object.h"
#include "match/table_channel.h"

namespace ludo {

class LudoSeating {
 public:
  // The seats of `config`; in local play every seat is a person at this device.
  static LudoSeating FromConfig(const LudoConfig& config);

  // Online: each person's seat gets the member with its id; this device's seat gets
  // `localMember` whatever nickname the room shows for it (none when negative: a
  // referee plays no seat).
  void MatchMembers(const std::vector<match::TableMember>& members, int localMember);

  std::vector<PlayerObject> seats;
  int myIndex = 0;  // this device's seat (0 when its id is not found)
};

}  // namespace ludo
