// One pawn and the rules that ask about it: may it move a dice value, and how good
// would the move be for a computer seat.
//
// Positions are indices into the seat's path: -1 the base, 0 the start cell, the
// last index the home cell. The rules read the table through LudoTableState and
// change nothing; moves themselves are played by LudoGameController.
#pragma once

#include <vector>

namespace ludo {

class LudoTableState;

class LudoPawnController {
 public:
  int playerIndex = 0;  // seat index of the owner
  int index = 0;        // number within the seat, 0 to 3
  const std::vector<int>* path = nullptr;
  int currentPosition = -1;
  bool isOnBoard = false;
  LudoPawnController* pawnInJoint = nullptr;  // partner while in a joint
  bool mainInJoint = false;
  bool canMakeJoint = true;  // false in mode Master
  bool isBot = false;
  bool IntelBotmove = false;  // planned mover of the computer logic
  bool YesHome = false;       // a home plan exists for the pawn
  int BoardPos = 150;

  bool InJoint() const { return pawnInJoint != nullptr; }
  bool InBase() const { return currentPosition < 0; }
  int LastIndex() const { return static_cast<int>(path->size()) - 1; }
  bool AtHome() const { return currentPosition == LastIndex(); }
  int CellAt(int position) const { return (*path)[position]; }
  int Cell() const { return InBase() ? -1 : CellAt(currentPosition); }

  // May the pawn move `steps`? A base pawn needs a six; a joint moves only on even
  // values by half; joints block; no overshoot of home; the home stretch may need
  // the seat's first capture.
  bool CheckIfCanMove(int steps, const LudoTableState& table) const;
  // How good the move is for a computer seat (higher is better).
  int GetMoveScore(int steps, const LudoTableState& table) const;
};

}  // namespace ludo
