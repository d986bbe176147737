// The seats of a table, in the same order on every device: this device's player and
// the opponents of the configuration, sorted by id (plain ordinal order of the id
// texts); online each person's seat is matched with the room member whose nickname
// carries its id, which the room service stamps with the id that member's token proved
// (no member can pass for another). It also keeps who has gone: a seat whose member left
// for good (it left, or its time-to-live ran out) is not waited for and ranks after the
// seats still played.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ludo/ludo_config.h"
#include "ludo/ludo_messages.h"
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
  // The room's shared seed ("seed"), when it is a number (logged when it is not).
  static std::optional<std::uint64_t> RoomSeed(const match::TableChannel& room);
  // A paid table's game session ("gs") and first prize ("firstPrize"), which the room
  // service sets before the start, into `config`; a value that is not a whole number is
  // logged and left out (the settlement decides what a table without them may send).
  static void ReadSession(const match::TableChannel& room, LudoConfig& config);
  // The master's names for the computer seats ("SyncNames") into `config`.
  static void TakeComputerNames(const SyncNamesCall& names, LudoConfig& config);

  // The seat's member is gone for good; the first call for a seat counts.
  void MarkGone(int seat);
  bool Gone(int seat) const {
    return seat >= 0 && seat < static_cast<int>(gone_.size()) && gone_[seat];
  }
  // The gone seats, in the order they went.
  const std::vector<int>& GoneOrder() const { return goneOrder_; }
  // Fewer than two seats are still played, or no person is left to drive the computer
  // seats: the game cannot go on.
  bool CannotGoOn() const;
  // The seats of `table` that `member`'s person still plays (not gone, not a computer
  // seat): an away member's seats show it, and keep their turn and clock meanwhile (the
  // rules act once it is gone).
  std::vector<int> PlayedSeatsOf(const std::vector<PlayerObject>& table, int member) const;

  std::vector<PlayerObject> seats;
  int myIndex = 0;  // this device's seat (0 when its id is not found)

 private:
  std::vector<bool> gone_;
  std::vector<int> goneOrder_;
};

}  // namespace ludo
