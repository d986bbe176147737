// The pawn rules: which moves are allowed and how a computer seat rates them.
#include "ludo/ludo_pawn_controller.h"

#include "ludo/ludo_table_state.h"

namespace ludo {

bool LudoPawnController::CheckIfCanMove(int steps, const LudoTableState& table) const {
  if (InBase()) return steps == 6;
  int s = steps;
  if (InJoint()) {
    if (steps % 2 != 0) return false;
    s = steps / 2;
  }
  const int last = LastIndex();
  // Joint against joint: the only way onto a cell where a joint stands.
  if (const auto* target = table.CellAt(*this, currentPosition + s)) {
    if (target->pawns.size() == 2 && target->pawns[0]->InJoint()) {
      return InJoint() && target->pawns[0]->playerIndex != playerIndex;
    }
  }
  // A joint blocks every cell passed and the target.
  for (int i = 1; i <= s; ++i) {
    const auto* cell = table.CellAt(*this, currentPosition + i);
    if (cell != nullptr && cell->pawns.size() > 1 && cell->pawns[0]->InJoint()) return false;
  }
  if (currentPosition == last || currentPosition + s > last) return false;
  if (currentPosition + s <= last - LudoBoard::kHomeStretch) return true;
  if (!table.needToKillOpponentToEnterHome) return true;
  return table.seats[playerIndex].canEnterHome;
}

int LudoPawnController::GetMoveScore(int steps, const LudoTableState& table) const {
  if (InBase()) return steps == 6 ? 300 : 0;
  const int s = InJoint() ? steps / 2 : steps;
  if (table.mode == MyGameMode::Quick && table.seats[playerIndex].canEnterHome) return 500;
  const int target = currentPosition + s;
  if (target == LastIndex()) return 1000;
  const bool hereSafe = table.CellObject(Cell()).isProtectedPlace;
  const auto* cell = table.CellAt(*this, target);
  if (cell == nullptr) return hereSafe ? -100 : 0;
  if (!hereSafe && cell->isProtectedPlace) return 400;
  for (const auto* p : cell->pawns)
    if (p->playerIndex == playerIndex && p != this && p != pawnInJoint) return 700;
  for (const auto* p : cell->pawns)
    if (p->playerIndex != playerIndex) return 500;
  if (!hereSafe) return 0;
  return -100;
}

}  // namespace ludo
