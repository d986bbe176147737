// The places of a game that ends: the seats that finished first, then the others by
// score, highest first; a tie keeps seat order, so every device ranks alike. A seat
// whose member left for good ranks after every seat still played, so leaving never
// beats staying; among those, the latest leaver ranks highest.
#pragma once

#include <vector>

#include "ludo/ludo_table_state.h"

namespace ludo {

class LudoRanking {
 public:
  // `first` in their order (a finisher keeps its place even if it left afterwards), then
  // every other seat still played by score, then `last` (-1: none), the seat that lost by
  // missed turns, then the seats of `gone` (in the order they went) latest first.
  static std::vector<int> OrderByScore(const LudoTableState& table, const std::vector<int>& first,
                                       int last = -1, const std::vector<int>& gone = {});
};

}  // namespace ludo
