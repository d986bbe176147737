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

  int steps = 5;                 // dice value of the current turn
  bool nextShotPossible = false; // the current seat rolls again after its move
  int SixStepsCount = 0;         // sixes in a row in this turn
  std::vector<LudoPawnController*> botPawns;  // movable pawns for the shown value

  void HighlightPawnsToMove(int value);
  void Unhighlight();
  // This device's person chose `pawn` (sends the move online).
  void MakeMove(LudoPawnController& pawn);
  // A move decided elsewhere or by the computer logic (sends nothing).
  void MakeMovePC(LudoPawnController& pawn);
  // Local play: one move per roll.
  void MakeLocalMove(LudoPawnController& pawn);
  void BotTurn(bool first);
  void RollDiceWithDelay();

 private:
  friend class GameGUIController;
  void movePawn(LudoPawnController& pawn, bool delay);
  void StartMove(LudoPawnController& pawn, bool myTurn);
  void MoveFinished(LudoPawnController& pawn);
  void Capture(LudoPawnController& by, LudoPawnController& victim);
  void sendFinishTurnWithDelay(PassWhy why);

  GameGUIController* gui_;
  LudoMoveRecord move_;  // the move being played
};

}  // namespace ludo
