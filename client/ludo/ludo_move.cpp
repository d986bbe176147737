// A move's two halves. The table changes at the start (the pawns leave their cell and
// take their new position) and at the end (they join the target cell and the
// consequences apply), so the state is whole at every point the loop can stop.
#include "ludo/ludo_move.h"

#include <algorithm>
#include <vector>

namespace ludo {

platform::Duration LudoMove::Begin(LudoPawnController& pawn, int steps) {
  auto& table = *table_;
  LudoPawnController* main = &pawn;
  if (pawn.InJoint() && !pawn.mainInJoint) main = pawn.pawnInJoint;
  LudoPawnController* partner = main->InJoint() ? main->pawnInJoint : nullptr;
  moving_[0] = main;
  moving_[1] = partner;
  anotherRoll_ = seatFinished_ = false;
  record_ = LudoMoveRecord{};
  record_.seat = main->playerIndex;
  record_.pawn = main->index;
  record_.value = steps;
  record_.from = main->currentPosition;
  record_.joint = partner != nullptr;
  platform::Duration duration;
  if (main->InBase()) {
    main->currentPosition = 0;
    main->isOnBoard = true;
    duration = kMoveToStartPositionSpeed;
    if (view_ != nullptr)
      view_->OnPawnMove(main->playerIndex, main->index, {main->Cell()}, kMoveToStartPositionSpeed,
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
      if (view_ != nullptr)
        view_->OnPawnMove(p->playerIndex, p->index, cells, kSinglePathSpeed, false);
    }
    duration = kSinglePathSpeed * s;
  }
  record_.to = main->currentPosition;
  return duration;
}

void LudoMove::Capture(LudoPawnController& by, LudoPawnController& victim) {
  auto& table = *table_;
  const int seat = victim.playerIndex;
  table.panels[seat].Score -= victim.currentPosition;
  if (victim.InJoint()) {
    if (view_ != nullptr) view_->OnJoint(seat, victim.index, victim.pawnInJoint->index, false);
    LudoTableState::ClearJoint(victim);
  }
  table.AddInstantly(victim, 0);
  anotherRoll_ = true;
  table.seats[by.playerIndex].canEnterHome = true;
  record_.captures.push_back(LudoCapture{seat, victim.index});
  if (view_ == nullptr) return;
  view_->OnCapture(by.playerIndex, seat, victim.index);
  view_->OnPawnPlaced(seat, victim.index, victim.Cell());
  view_->OnScore(seat, table.panels[seat].Score);
  view_->OnSound(LudoSound::kCapture);
}

void LudoMove::Finish(const std::function<void(int bySeat)>& onCapture) {
  auto& table = *table_;
  LudoPawnController* main = moving_[0];
  LudoPawnController* partner = moving_[1];
  if (main == nullptr) return;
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
          if (view_ != nullptr) view_->OnJoint(seat, main->index, q->index, true);
        }
        continue;
      }
      const auto same = std::count_if(
          earlier.begin(), earlier.end(),
          [q](const LudoPawnController* o) { return o->playerIndex == q->playerIndex; });
      if (same == 1 || main->canMakeJoint) {
        cell.RemovePawn(q);
        Capture(*main, *q);
        if (onCapture) onCapture(main->playerIndex);
      }
    }
  } else if (!home && main->InJoint()) {
    // A joint that lands on a safe cell splits; the turn goes on by the usual rule.
    if (view_ != nullptr) view_->OnJoint(seat, main->index, partner->index, false);
    LudoTableState::ClearJoint(*main);
  }
  auto& panel = table.panels[seat];
  if (home) {
    // Both pawns of a joint that lands home count as finished.
    for (auto* p : moving_) {
      if (p == nullptr) continue;
      panel.Score += 50;
      ++table.seats[seat].finishedPawns;
      if (view_ != nullptr) view_->OnHome(seat, p->index);
    }
    if (main->InJoint()) LudoTableState::ClearJoint(*main);
    if (view_ != nullptr) view_->OnSound(LudoSound::kHome);
    seatFinished_ = table.seats[seat].finishedPawns >= table.PawnsToFinish();
    if (!seatFinished_) anotherRoll_ = true;
  }
  if (view_ != nullptr) view_->OnScore(seat, panel.Score);
  record_.home = home;
  moving_[0] = moving_[1] = nullptr;
}

LudoMoveRecord LudoMove::Play(LudoTableState& table, LudoPawnController& pawn, int steps,
                              bool* anotherRoll) {
  LudoMove move(table, nullptr);
  move.Begin(pawn, steps);
  move.Finish();
  if (anotherRoll != nullptr) *anotherRoll = move.AnotherRoll();
  return move.Record();
}

}  // namespace ludo
