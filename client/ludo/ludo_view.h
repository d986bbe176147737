// The one hook through which a game screen draws the engine.
//
// The engine decides everything and tells the view what to show and for how long;
// the view never drives a rule and never calls back into the engine from these hooks
// (a person's input goes through GameGUIController::RollDice and TapPawn). Cells are
// board cell ids (LudoBoard); seats are seat indices; the view maps them to screen
// slots and grid points with GameGUIController::Board(). Every hook has an empty
// default, so the headless simulator uses the view as it is (NullLudoView).
#pragma once

#include <vector>

#include "ludo/ludo_result.h"
#include "platform/main_loop.h"

namespace ludo {

class GameGUIController;

enum class LudoSound {
  kDice,
  kStep,
  kCapture,
  kHome,
  kMyTurn,
  kOpponentTurn,
  kWarning,
  kWin,
  kPlayerLeft
};

class LudoView {
 public:
  virtual ~LudoView() = default;

  // The seats are built and placed: read seats, slots, pawns from the game.
  virtual void OnSeatsBuilt(const GameGUIController& /*game*/) {}
  // A pawn walks `cells` (the first is where it starts; a pawn leaving its base has
  // just its start cell) taking `perStep` per cell; `fromBase` for the base exit.
  virtual void OnPawnMove(int /*seat*/, int /*pawn*/, const std::vector<int>& /*cells*/,
                          platform::Duration /*perStep*/, bool /*fromBase*/) {}
  // A pawn is put somewhere at once: a captured pawn on its start cell, -1 the base.
  virtual void OnPawnPlaced(int /*seat*/, int /*pawn*/, int /*cell*/) {}
  virtual void OnPawnHighlight(int /*seat*/, int /*pawn*/, bool /*on*/) {}
  // Two pawns of a seat now form (or no longer form) a joint.
  virtual void OnJoint(int /*seat*/, int /*pawnA*/, int /*pawnB*/, bool /*formed*/) {}
  virtual void OnCapture(int /*bySeat*/, int /*seat*/, int /*pawn*/) {}
  virtual void OnHome(int /*seat*/, int /*pawn*/) {}
  virtual void OnScore(int /*seat*/, int /*score*/) {}

  virtual void OnDiceRollStart(int /*seat*/, platform::Duration /*rollTime*/) {}
  virtual void OnDiceValue(int /*seat*/, int /*value*/) {}
  // The roll control is usable for `seat` at this device (a person is to roll).
  virtual void OnRollEnabled(int /*seat*/, bool /*enabled*/) {}
  // A person at this device is to choose one of `pawns` of `seat` (they are highlighted).
  virtual void OnChoosePawn(int /*seat*/, const std::vector<int>& /*pawns*/) {}

  virtual void OnTurnChange(int /*seat*/) {}
  // The seat's turn clock runs from full for `left` (running) or stands (paused).
  virtual void OnTurnClock(int /*seat*/, bool /*running*/, platform::Duration /*left*/) {}
  virtual void OnMissedTurn(int /*seat*/, int /*count*/) {}
  // The seat's member is gone for good (it left, or its time-to-live ran out).
  virtual void OnSeatLeft(int /*seat*/) {}
  // The seat's member lost its connection: its seat is held for `left` unless it comes
  // back (OnSeatBack) first. Nothing of the game changes meanwhile.
  virtual void OnSeatAway(int /*seat*/, platform::Duration /*left*/) {}
  virtual void OnSeatBack(int /*seat*/) {}
  virtual void OnGameClock(int /*secondsLeft*/) {}
  virtual void OnTurnCount(int /*mine*/, int /*limit*/) {}
  virtual void OnSound(LudoSound /*sound*/) {}
  // The result is decided: open the position window.
  virtual void OnResult(const LudoResult& /*result*/) {}
};

// The view of the headless simulator: shows nothing.
class NullLudoView final : public LudoView {};

}  // namespace ludo
