// Turn logic: which pawns may move, who chooses, and what the turn does after a move.
#include "ludo/ludo_game_controller.h"

#include <algorithm>

#include "ludo/bot_intel.h"
#include "ludo/ludo_pawn_controller.h"

namespace ludo {

// Records the shown value, then settles the turn in a fixed order: a third six ends it before any
// pawn is looked at, no movable pawn passes it, a single possible move is played at once, and only
// a real choice goes to the person or the computer logic.
void LudoGameController::HighlightPawnsToMove(int value) {
  auto& h = *host_;
  auto& table = h.Table();
  const int seat = h.CurrentSeat();
  botPawns.clear();
  steps = value;
  if (value == 6) {
    nextShotPossible = true;
    // Rolls 6, 6, 6 bring the count to 3 and the turn passes with the last six unplayed; 6, 6, 4
    // sets it back to 0.
    if (++SixStepsCount == 3) {
      nextShotPossible = false;
      Unhighlight();
      sendFinishTurnWithDelay(PassWhy::kThreeSixes);
      return;
    }
  } else {
    SixStepsCount = 0;
    nextShotPossible = false;
  }
  for (auto& pawn : table.pawns[seat])
    if (pawn.CheckIfCanMove(value, table)) botPawns.push_back(&pawn);
  const bool bot = h.SeatIsBot(seat);
  const std::size_t n = botPawns.size();
  // This comes before any use of nextShotPossible, so even a six passes the turn when no pawn can
  // play it.
  if (n == 0) {
    h.PauseTimers();
    sendFinishTurnWithDelay(PassWhy::kNoMove);
    return;
  }
  LudoPawnController* last = botPawns.back();
  // Two movable pawns that form one joint move together, so picking either gives the same move and
  // nobody is asked.
  const bool onePair = n == 2 && last->InJoint() && botPawns.front() == last->pawnInJoint;
  if (n == 1 || onePair) {
    if (bot)
      movePawn(*last, false);
    else if (h.LocalPlay())
      MakeLocalMove(*last);
    else
      MakeMove(*last);
    return;
  }
  if (!bot) {
    choice_.clear();
    for (auto* p : botPawns) {
      choice_.push_back(p->index);
      h.View().OnPawnHighlight(seat, p->index, true);
    }
    h.SetPhase(LudoTurnPhase::kAwaitChoice);
    h.View().OnChoosePawn(seat, choice_);
    return;
  }
  // A computer seat: the planned mover online, else the best-rated pawn (first on ties).
  movePawn(*BotIntel::ChooseMover(botPawns, value, table, h.Online()), true);
}

// Switches highlights off for the current seat, so it must run before the turn goes to another
// seat. With no open choice it does nothing.
void LudoGameController::Unhighlight() {
  for (int p : choice_) host_->View().OnPawnHighlight(host_->CurrentSeat(), p, false);
  choice_.clear();
}

void LudoGameController::MakeMove(LudoPawnController& pawn) {
  if (host_->LocalPlay()) {
    MakeLocalMove(pawn);
    return;
  }
  // The move is sent before it starts here, ahead of anything its outcome may send.
  if (host_->Online()) host_->SendMove(PawnMoveMessage{pawn.index, pawn.playerIndex, steps});
  Unhighlight();
  StartMove(pawn);
}

void LudoGameController::MakeMovePC(LudoPawnController& pawn) {
  if (host_->LocalPlay()) {
    MakeLocalMove(pawn);
    return;
  }
  StartMove(pawn);
}

void LudoGameController::MakeLocalMove(LudoPawnController& pawn) {
  // A second tap during a move would otherwise replace the LudoMove being played in move_.
  if (host_->Phase() == LudoTurnPhase::kMoving) return;  // one move per roll
  Unhighlight();
  StartMove(pawn);
}

void LudoGameController::movePawn(LudoPawnController& pawn, bool delay) {
  if (!delay) {
    MakeMovePC(pawn);
    return;
  }
  // The phase shows that a mover is chosen but has not started. The callback keeps a pointer, so
  // the pawn must outlive the delay.
  host_->SetPhase(LudoTurnPhase::kMoveDelay);
  LudoPawnController* p = &pawn;
  host_->AfterInTurn(host_->ComputerMoveDelay(), [this, p] { MakeMovePC(*p); });
}

void LudoGameController::StartMove(LudoPawnController& pawn) {
  // Replaces the previous move. This one stays in move_ after its callback is scheduled, because
  // MoveFinished reads the outcome from it.
  move_.emplace(host_->Table(), &host_->View());
  host_->SetPhase(LudoTurnPhase::kMoving);
  host_->PauseTimers();
  host_->AfterInTurn(move_->Begin(pawn, steps), [this] { MoveFinished(); });
}

void LudoGameController::MoveFinished() {
  auto& h = *host_;
  move_->Finish([&h](int bySeat) {
    if (h.SeatIsBot(bySeat)) h.Replan(bySeat);
  });
  // Only ever adds a roll: a six's roll is kept even when the move itself earns none.
  if (move_->AnotherRoll()) nextShotPossible = true;
  const int seat = move_->Record().seat;
  h.RecordMove(move_->Record());
  // Checked before the extra roll, so a seat that finishes with a six does not roll again.
  if (move_->SeatFinished()) {
    h.SetFinishGame(seat);
    return;
  }
  // A device that does not decide for this seat waits for the message that does. The inbox is
  // pumped last, so held messages meet the kAwaitRemote phase.
  if (!h.Responsible()) {
    h.SetPhase(LudoTurnPhase::kAwaitRemote);
    h.restartTimer();
    h.PumpInbox();
    return;
  }
  if (!nextShotPossible) {
    if (h.SeatIsBot(seat)) Unhighlight();
    h.PassAfter(kTurnDelay, PassWhy::kMoved);
    return;
  }
  h.restartTimer();
  if (h.SeatIsBot(seat))
    h.BotTurn(false);
  else
    h.EnableShot();
}

void LudoGameController::sendFinishTurnWithDelay(PassWhy why) {
  host_->PassAfter(kNoMoveDelay, why);
}

}  // namespace ludo
