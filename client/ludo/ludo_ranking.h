// The places of a game that ends: the seats that finished first, then the others by
// score, highest first; a tie keeps seat order, so every device ranks alike.
#pragma once

#include <vector>

#include "ludo/ludo_table_state.h"

namespace ludo {

class LudoRanking {
 public:
  // `first` in their order, then every other seat by score, then `last` (-1: none),
  // the seat that lost by missed turns.
  static std::vector<int> OrderByScore(const LudoTableState& table, const std::vector<int>& first,
                                       int last = -1);
};

}  // namespace ludo
