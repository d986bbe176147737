// The turn logic of one device: takes a shown dice value, finds the movable pawns,
// moves at once when there is no real choice, lets a computer seat choose, counts
// sixes in a row, plays moves step by step and applies their consequences (joints,
// captures, home, finish), then grants another roll or hands the turn on.
//
// One move makes exactly one turn decision: the two pawns of a joint move as one and
// finish in one callback.
#pragma once

#include <vector>

#include "ludo/ludo_recorder.h"

namespace ludo {

class GameGUIController;
class LudoPawnController;

class LudoGameController {
 public:
  explicit LudoGameController(GameGUIController& gui) : gui_(&gui) {}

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

 private:
  friend class GameGUIController;
  // Starts a computer seat's move, after its thinking delay when `delay` is set.
  void movePawn(LudoPawnController& pawn, bool delay);
  // Plays the move of `pawn` (both pawns of its joint) for the current value.
  void StartMove(LudoPawnController& pawn);
  void MoveFinished();
  void Capture(LudoPawnController& by, LudoPawnController& victim);
  void sendFinishTurnWithDelay(PassWhy why);

  GameGUIController* gui_;
  LudoMoveRecord move_;                                 // the move being played
  LudoPawnController* moving_[2] = {nullptr, nullptr};  // the main pawn, then its partner
};

}  // namespace ludo
