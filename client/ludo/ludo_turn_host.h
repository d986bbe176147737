// What the turn logic and the dice ask of the game screen that runs the turn: the
// table, the current seat, the turn's phase and clock, and the steps that belong to
// the screen (hand-overs, the end, the other devices). The game screen implements
// it; the turn logic sees nothing else of it.
#pragma once

#include <functional>

#include "ludo/dice_source.h"
#include "ludo/ludo_messages.h"
#include "ludo/ludo_recorder.h"
#include "ludo/ludo_table_state.h"
#include "ludo/ludo_types.h"
#include "ludo/ludo_view.h"

namespace ludo {

// Where the current turn stands at this device.
enum class LudoTurnPhase {
  kIdle,         // no turn running (before the first, after the end)
  kAwaitRoll,    // a person here is to roll
  kRolling,      // a roll is drawn or its animation plays
  kAwaitChoice,  // a person here is to choose a pawn
  kMoveDelay,    // a computer seat thinks before its move
  kMoving,       // a move plays
  kPassPending,  // the hand-over waits its delay
  kAwaitRemote,  // another device plays the current seat
  kBotRollWait,  // a computer seat's roll is due or awaited from the master
};

// A roll, a move or a hand-over delay is playing: the turn moves on by itself.
inline bool StepPlaying(LudoTurnPhase phase) {
  return phase == LudoTurnPhase::kRolling || phase == LudoTurnPhase::kMoveDelay ||
         phase == LudoTurnPhase::kMoving || phase == LudoTurnPhase::kPassPending;
}

class LudoTurnHost {
 public:
  virtual LudoTableState& Table() = 0;
  virtual LudoView& View() = 0;
  virtual int CurrentSeat() const = 0;
  // Computer-played here (never in local play, where people take every seat).
  virtual bool SeatIsBot(int seat) const = 0;
  virtual bool LocalPlay() const = 0;
  virtual bool Online() const = 0;
  // This device decides the current seat's moves and hand-overs.
  virtual bool Responsible() const = 0;
  virtual LudoTurnPhase Phase() const = 0;
  virtual void SetPhase(LudoTurnPhase phase) = 0;

  // The current seat's turn clock.
  virtual void restartTimer() = 0;
  virtual void PauseTimers() = 0;
  // Runs `call` after `delay` unless the turn has changed by then.
  virtual void AfterInTurn(platform::Duration delay, std::function<void()> call) = 0;
  // A computer seat's thinking time before a move, drawn alike on every device.
  virtual platform::Duration ComputerMoveDelay() = 0;
  // A computer seat plans afresh (after its capture).
  virtual void Replan(int seat) = 0;

  // Tells the other devices of this device's person's move (online only).
  virtual void SendMove(const PawnMoveMessage& move) = 0;
  virtual void RecordMove(const LudoMoveRecord& move) = 0;
  // Messages that waited for the move go on.
  virtual void PumpInbox() = 0;

  // The turn's next steps.
  virtual void EnableShot() = 0;
  virtual void BotTurn(bool first) = 0;
  virtual void PassAfter(platform::Duration delay, PassWhy why) = 0;
  virtual void SetFinishGame(int seat) = 0;

  // The dice's entry points: a person's roll starts; a computer roll arrived.
  virtual void RollPerson(RollKind kind) = 0;
  virtual void ReceiveBotRoll(int value) = 0;

 protected:
  ~LudoTurnHost() = default;
};

}  // namespace ludo
