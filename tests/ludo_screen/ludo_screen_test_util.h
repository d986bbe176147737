// Test helper: a finger on one of the highlighted pawns.
#pragma once

#include <vector>

#include "ludo/screen/ludo_board_view.h"
#include "platform/ui/ui_driver.h"

namespace ludo::test {

// Taps the first of `pawns` that a finger reaches at its centre (pawns stacked on
// one cell cover each other); false when none can be reached.
inline bool TapHighlightedPawn(ui::UiDriver& driver, const LudoBoardView& board, int seat,
                               const std::vector<int>& pawns) {
  for (int pawn : pawns) {
    ui::Node* n = board.TapNodeOf(seat, pawn);
    if (n == nullptr || !n->IsShown()) continue;
    if (driver.Ui().Input().TapTargetAt(n->WorldRect().Center()) != n) continue;
    return driver.Tap(n->name);
  }
  return false;
}

}  // namespace ludo::test
