// Everything the rules read about one running table: the board, the seats in seat
// order, their panels, the pawns and the cells, and the rule flags.
//
// It is plain data with small helpers so that a test can set up a position in a few
// lines; the same state on every device gives the same outcome for the same move.
#pragma once

#include <array>
#include <vector>

#include "ludo/ludo_board.h"
#include "ludo/ludo_path_object_controller.h"
#include "ludo/ludo_pawn_controller.h"
#include "ludo/ludo_types.h"
#include "ludo/player_avatar_controller.h"
#include "ludo/player_object.h"

namespace ludo {

class LudoTableState {
 public:
  LudoTableState(std::vector<PlayerObject> seats, std::vector<int> seatSlots, MyGameMode mode);
  LudoTableState(const LudoTableState&) = delete;
  LudoTableState& operator=(const LudoTableState&) = delete;

  LudoBoard board;
  std::vector<PlayerObject> seats;
  std::vector<PlayerAvatarController> panels;
  std::vector<std::array<LudoPawnController, 4>> pawns;
  MyGameMode mode;
  bool needToKillOpponentToEnterHome = false;
  // Pawns a seat brings home to finish: one in Quick mode, else all four.
  int PawnsToFinish() const { return mode == MyGameMode::Quick ? 1 : 4; }

  int SeatCount() const { return static_cast<int>(seats.size()); }
  LudoPawnController& Pawn(int seat, int pawn) { return pawns[seat][pawn]; }
  const LudoPawnController& Pawn(int seat, int pawn) const { return pawns[seat][pawn]; }
  LudoPathObjectController& CellObject(int cell) { return cells_[LudoBoard::CellIndex(cell)]; }
  const LudoPathObjectController& CellObject(int cell) const {
    return cells_[LudoBoard::CellIndex(cell)];
  }
  const LudoPathObjectController* CellAt(const LudoPawnController& pawn, int position) const;

  // Places a pawn without a move (`AddInstantly`): takes it off its cell, sets its
  // position (-1 the base) and adds it to the new cell.
  void AddInstantly(LudoPawnController& pawn, int position);
  // Clears a pawn's joint link and its partner's.
  static void ClearJoint(LudoPawnController& pawn);
  // Links two pawns of one seat as a joint, `main` leading.
  static void MakeJoint(LudoPawnController& main, LudoPawnController& other);
  // Can any pawn of the seat move with any value 1 to 6?
  bool SeatCanEverMove(int seat) const;
  int ActiveSeatCount() const;

 private:
  std::vector<LudoPathObjectController> cells_;
};

}  // namespace ludo
