// The turn logic of one device: takes a shown dice value, finds the movable pawns,
// moves at once when there is no real choice, lets a computer seat choose, counts
// sixes in a row, plays moves (LudoMove) and then grants another roll or hands the
// turn on.
//
// One move makes exactly one turn decision: the two pawns of a joint move as one and
// finish in one callback.
#pragma once

#include <optional>
#include <vector>

#include "ludo/ludo_move.h"
#include "ludo/ludo_turn_host.h"

namespace ludo {

class LudoPawnController;

class LudoGameController {
 public:
  explicit LudoGameController(LudoTurnHost& host) : host_(&host) {}

  int steps = 5;                              // dice value of the current turn
  bool nextShotPossible = false;              // the current seat rolls again after its move
  int SixStepsCount = 0;                      // sixes in a row in this turn
  std::vector<LudoPawnController*> botPawns;  // movable pawns for the shown value

  void HighlightPawnsToMove(int value);
  void Unhighlight();
  // This device's person chose `pawn` (sends the move online).
  void MakeMove(LudoPawnController& pawn);
  // A move decided elsewhere or by the computer logic (sends nothing).
  void MakeMovePC(LudoPawnController& pawn);
  // Local play: one move per roll.
  void MakeLocalMove(LudoPawnController& pawn);

  // The pawns a person here may choose now (highlighted), empty when no choice is open.
  const std::vector<int>& PawnsToChoose() const { return choice_; }
  // The turn is over: no choice stays open (the view has dropped its highlights).
  void ForgetChoice() { choice_.clear(); }

 private:
  // Starts a computer seat's move, after its thinking delay when `delay` is set.
  void movePawn(LudoPawnController& pawn, bool delay);
  void StartMove(LudoPawnController& pawn);
  void MoveFinished();
  void sendFinishTurnWithDelay(PassWhy why);

  LudoTurnHost* host_;
  std::optional<LudoMove> move_;  // the move being played, or the last one
  std::vector<int> choice_;
};

}  // namespace ludo
