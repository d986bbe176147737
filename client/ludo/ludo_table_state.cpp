// Table state set-up and the placement helpers.
#include "ludo/ludo_table_state.h"

#include <utility>

namespace ludo {

// The sizes of panels and pawns come from the member seats, not the moved-from parameter, so seats
// must stay declared before them.
LudoTableState::LudoTableState(std::vector<PlayerObject> seats_, std::vector<int> seatSlots,
                               MyGameMode mode_)
    : board(std::move(seatSlots)),
      seats(std::move(seats_)),
      panels(seats.size()),
      pawns(seats.size()),
      mode(mode_) {
  cells_.resize(LudoBoard::kCellCount);
  for (int c = 0; c < LudoBoard::kTrackCells; ++c) {
    auto& cell = CellObject(c);
    cell.cell = c;
    cell.isProtectedPlace = board.IsSafe(c);
    cell.BoardPos = LudoBoard::BoardPos(c);
  }
  // All four home stretches get their cell ids, even with fewer seats; these cells keep
  // isProtectedPlace false.
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < LudoBoard::kHomeStretch; ++k)
      CellObject(LudoBoard::HomeStretchCell(s, k)).cell = LudoBoard::HomeStretchCell(s, k);
  for (int s = 0; s < SeatCount(); ++s) {
    for (int p = 0; p < 4; ++p) {
      auto& pawn = pawns[s][p];
      pawn.playerIndex = s;
      pawn.index = p;
      // Points into this object's own board, one reason the table must not be copied.
      pawn.path = &board.Path(s);
      pawn.canMakeJoint = mode != MyGameMode::Master;
      pawn.isBot = seats[s].isBot;
      pawn.BoardPos =
          LudoBoard::BoardPos(pawn.CellAt(0));  // before the first move: its start value
    }
    panels[s].skipsCOunt = 0;
  }
}

const LudoPathObjectController* LudoTableState::CellAt(const LudoPawnController& pawn,
                                                       int position) const {
  // Null covers the base and any position past home, so CheckIfCanMove can probe a target before
  // it tests for overshoot.
  if (position < 0 || position > pawn.LastIndex()) return nullptr;
  return &CellObject(pawn.CellAt(position));
}

void LudoTableState::AddInstantly(LudoPawnController& pawn, int position) {
  // Must come before the position changes, because Cell() is derived from currentPosition. A base
  // pawn stands on no cell. Joint links are left alone, so Capture clears them first.
  if (!pawn.InBase()) CellObject(pawn.Cell()).RemovePawn(&pawn);
  pawn.currentPosition = position;
  pawn.isOnBoard = position >= 0;
  if (position >= 0) {
    auto& cell = CellObject(pawn.Cell());
    cell.AddPawn(&pawn);
    pawn.BoardPos = cell.BoardPos;
  }
}

void LudoTableState::ClearJoint(LudoPawnController& pawn) {
  // The partner is reachable only through this link, so its side is cleared first. A pawn without
  // a joint passes through unchanged.
  if (pawn.pawnInJoint != nullptr) {
    pawn.pawnInJoint->pawnInJoint = nullptr;
    pawn.pawnInJoint->mainInJoint = false;
  }
  pawn.pawnInJoint = nullptr;
  pawn.mainInJoint = false;
}

// Old links are overwritten, not undone: both pawns must be free, as LudoMove::Finish checks, or a
// former partner would keep a one-sided link.
void LudoTableState::MakeJoint(LudoPawnController& main, LudoPawnController& other) {
  main.pawnInJoint = &other;
  main.mainInJoint = true;
  other.pawnInJoint = &main;
  other.mainInJoint = false;
}

// Every value is tried because a base pawn needs a six and a joint an even value. One pawn in the
// base is enough for true.
bool LudoTableState::SeatCanEverMove(int seat) const {
  for (const auto& pawn : pawns[seat])
    for (int v = 1; v <= 6; ++v)
      if (pawn.CheckIfCanMove(v, *this)) return true;
  return false;
}

int LudoTableState::ActiveSeatCount() const {
  int n = 0;
  for (const auto& p : panels) n += p.Active ? 1 : 0;
  return n;
}

}  // namespace ludo
