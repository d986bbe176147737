// Turn logic and moves. A move changes the table state at its start (the pawns leave
// their cell and take their new position) and at its end (they join the target cell
// and the consequences apply); the animation in between is the view's, so the rules
// never wait on drawing.
#include "ludo/ludo_game_controller.h"

#include <algorithm>
#include <string>

#include "ludo/game_gui_controller.h"
#include "ludo/ludo_pawn_controller.h"
#include "platform/log.h"

namespace ludo {

void LudoGameController::HighlightPawnsToMove(int value) {
  auto& g = *gui_;
  auto& table = *g.state_;
  const int seat = g.currentPlayerIndex_;
  botPawns.clear();
  steps = value;
  if (value == 6) {
    nextShotPossible = true;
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
  const bool bot = g.SeatIsBot(seat);
  const std::size_t n = botPawns.size();
  if (n == 0) {
    g.PauseTimers();
    sendFinishTurnWithDelay(PassWhy::kNoMove);
    return;
  }
  LudoPawnController* last = botPawns.back();
  const bool onePair = n == 2 && last->InJoint() && botPawns.front() == last->pawnInJoint;
  if (n == 1 || onePair) {
    if (bot)
      movePawn(*last, false);
    else if (g.LocalPlay())
      MakeLocalMove(*last);
    else
      MakeMove(*last);
    return;
  }
  if (!bot) {
    g.choice_.clear();
    for (auto* p : botPawns) {
      g.choice_.push_back(p->index);
      g.view_->OnPawnHighlight(seat, p->index, true);
    }
    g.phase_ = GameGUIController::Phase::kAwaitChoice;
    g.view_->OnChoosePawn(seat, g.choice_);
    return;
  }
  // A computer seat: the planned mover online, else the best-rated pawn (first on ties).
  movePawn(*BotIntel::ChooseMover(botPawns, value, table, g.Online()), true);
}

void LudoGameController::Unhighlight() {
  auto& g = *gui_;
  for (int p : g.choice_) g.view_->OnPawnHighlight(g.currentPlayerIndex_, p, false);
  g.choice_.clear();
}

void LudoGameController::MakeMove(LudoPawnController& pawn) {
  auto& g = *gui_;
  if (g.LocalPlay()) {
    MakeLocalMove(pawn);
    return;
  }
  if (g.Online())
    g.channel_->SendEvent(kEventPawnMove,
                          std::to_string(pawn.index) + ";" + std::to_string(pawn.playerIndex) +
                              ";" + std::to_string(steps),
                          match::Receivers::kOthers);
  Unhighlight();
  StartMove(pawn);
}

void LudoGameController::MakeMovePC(LudoPawnController& pawn) {
  if (gui_->LocalPlay()) {
    MakeLocalMove(pawn);
    return;
  }
  StartMove(pawn);
}

void LudoGameController::MakeLocalMove(LudoPawnController& pawn) {
  auto& g = *gui_;
  if (g.phase_ == GameGUIController::Phase::kMoving) return;  // one move per roll
  Unhighlight();
  StartMove(pawn);
}

void LudoGameController::movePawn(LudoPawnController& pawn, bool delay) {
  auto& g = *gui_;
  if (!delay) {
    MakeMovePC(pawn);
    return;
  }
  g.phase_ = GameGUIController::Phase::kMoveDelay;
  LudoPawnController* p = &pawn;
  g.loop_->CallLater(
      BotIntel::MoveDelay(g.shared_), [this, p] { MakeMovePC(*p); }, g.TurnLife());
}

void LudoGameController::StartMove(LudoPawnController& pawn) {
  auto& g = *gui_;
  auto& table = *g.state_;
  LudoPawnController* main = &pawn;
  if (pawn.InJoint() && !pawn.mainInJoint) main = pawn.pawnInJoint;
  LudoPawnController* partner = main->InJoint() ? main->pawnInJoint : nullptr;
  moving_[0] = main;
  moving_[1] = partner;
  move_ = LudoMoveRecord{};
  move_.seat = main->playerIndex;
  move_.pawn = main->index;
  move_.value = steps;
  move_.from = main->currentPosition;
  move_.joint = partner != nullptr;
  g.phase_ = GameGUIController::Phase::kMoving;
  g.PauseTimers();
  platform::Duration duration;
  if (main->InBase()) {
    main->currentPosition = 0;
    main->isOnBoard = true;
    duration = kMoveToStartPositionSpeed;
    g.view_->OnPawnMove(main->playerIndex, main->index, {main->Cell()}, kMoveToStartPositionSpeed,
                        true);
  } else {
    const int s = partner != nullptr ? steps / 2 : steps;
    for (auto* p : moving_) {
      if (p == nullptr) continue;
      table.CellObject(p->Cell()).RemovePawn(p);
      std::vector<int> cells;
      cells.reserve(s + 1);
      for (int i = 0; i <= s; ++i) cells.push_back(p->CellAt(p->currentPosition + i));
      p->currentPosition += s;
      table.panels[p->playerIndex].Score += s;
      g.view_->OnPawnMove(p->playerIndex, p->index, cells, kSinglePathSpeed, false);
    }
    duration = kSinglePathSpeed * s;
  }
  move_.to = main->currentPosition;
  g.loop_->CallLater(
      duration, [this] { MoveFinished(); }, g.TurnLife());
}

void LudoGameController::Capture(LudoPawnController& by, LudoPawnController& victim) {
  auto& g = *gui_;
  auto& table = *g.state_;
  const int seat = victim.playerIndex;
  table.panels[seat].Score -= victim.currentPosition;
  if (victim.InJoint()) {
    g.view_->OnJoint(seat, victim.index, victim.pawnInJoint->index, false);
    LudoTableState::ClearJoint(victim);
  }
  table.AddInstantly(victim, 0);
  nextShotPossible = true;
  table.seats[by.playerIndex].canEnterHome = true;
  move_.captures.push_back(LudoCapture{seat, victim.index});
  g.view_->OnCapture(by.playerIndex, seat, victim.index);
  g.view_->OnPawnPlaced(seat, victim.index, victim.Cell());
  g.view_->OnScore(seat, table.panels[seat].Score);
  g.view_->OnSound(LudoSound::kCapture);
  if (g.SeatIsBot(by.playerIndex)) g.botIntel_.GetSteps(table, by.playerIndex, g.shared_);
}

void LudoGameController::MoveFinished() {
  auto& g = *gui_;
  auto& table = *g.state_;
  LudoPawnController* main = moving_[0];
  LudoPawnController* partner = moving_[1];
  const int seat = main->playerIndex;
  auto& cell = table.CellObject(main->Cell());
  for (auto* p : moving_) {
    if (p == nullptr) continue;
    cell.AddPawn(p);
    p->BoardPos = cell.BoardPos;
  }
  const bool home = main->AtHome();
  if (!home && !cell.isProtectedPlace) {
    // The earlier pawns on the cell, latest first. A pawn joins only a pawn that is
    // not already in a joint, so links always come in pairs.
    const std::vector<LudoPawnController*> earlier(cell.pawns.begin(),
                                                   cell.pawns.end() - (partner != nullptr ? 2 : 1));
    for (auto it = earlier.rbegin(); it != earlier.rend(); ++it) {
      LudoPawnController* q = *it;
      if (q->playerIndex == seat) {
        if (main->canMakeJoint && !main->InJoint() && !q->InJoint()) {
          LudoTableState::MakeJoint(*main, *q);
          g.view_->OnJoint(seat, main->index, q->index, true);
        }
        continue;
      }
      const auto same = std::count_if(
          earlier.begin(), earlier.end(),
          [q](const LudoPawnController* o) { return o->playerIndex == q->playerIndex; });
      if (same == 1 || main->canMakeJoint) {
        cell.RemovePawn(q);
        Capture(*main, *q);
      }
    }
  } else if (!home && main->InJoint()) {
    // A joint that lands on a safe cell splits; the turn goes on by the usual rule.
    g.view_->OnJoint(seat, main->index, partner->index, false);
    LudoTableState::ClearJoint(*main);
  }
  auto& panel = table.panels[seat];
  bool finished = false;
  if (home) {
    // Both pawns of a joint that lands home count as finished.
    for (auto* p : moving_) {
      if (p == nullptr) continue;
      panel.Score += 50;
      ++table.seats[seat].finishedPawns;
      g.view_->OnHome(seat, p->index);
    }
    if (main->InJoint()) LudoTableState::ClearJoint(*main);
    g.view_->OnSound(LudoSound::kHome);
    const int needed = table.PawnsToFinish();
    finished = table.seats[seat].finishedPawns >= needed;
    if (!finished) nextShotPossible = true;
  }
  g.view_->OnScore(seat, panel.Score);
  move_.home = home;
  if (g.recorder_ != nullptr) g.recorder_->OnMove(move_);
  moving_[0] = moving_[1] = nullptr;
  if (finished) {
    g.SetFinishGame(seat);
    return;
  }
  if (!g.Responsible()) {
    g.phase_ = GameGUIController::Phase::kAwaitRemote;
    g.restartTimer();
    g.PumpInbox();
    return;
  }
  if (!nextShotPossible) {
    if (g.SeatIsBot(seat)) Unhighlight();
    g.PassAfter(kTurnDelay, PassWhy::kMoved);
    return;
  }
  g.restartTimer();
  if (g.SeatIsBot(seat))
    g.BotTurn(false);
  else
    g.EnableShot();
}

void LudoGameController::sendFinishTurnWithDelay(PassWhy why) {
  gui_->PassAfter(kNoMoveDelay, why);
}

}  // namespace ludo
