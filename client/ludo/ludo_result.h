// The decided result of a game on one device: how it ended, the places and the
// scores, and what this device reports.
#pragma once

#include <array>
#include <vector>

#include "ludo/ludo_types.h"

namespace ludo {

struct LudoResult {
  EndWhy why = EndWhy::kPawns;
  std::vector<int> places;      // seats: the finisher(s), then the others by score
  std::array<int, 4> scores{};  // by seat index, 0 for seats that do not exist
  int winner = -1;              // seat in first place
  bool localWon = false;        // the winning seat is this device's player
  bool computerWon = false;     // the winning seat is a computer seat
  int firstPlacePrize = 0;      // whole rupees
};

}  // namespace ludo
