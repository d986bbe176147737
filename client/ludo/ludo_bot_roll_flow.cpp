// The computer roll's delay, value, sending and ordered replay.
#include "ludo/ludo_bot_roll_flow.h"

#include <algorithm>

namespace ludo {

void LudoBotRollFlow::Begin() {
  due_ = false;
  sent_ = false;
  taken_ = false;
  const int serial = ++serial_;
  const int seat = host_->CurrentSeat();
  // Drawn on every device alike, the master's included, so the shared draws stay in step.
  const auto delay = BotIntel::RollDelay(*shared_);
  if (!host_->PaidTable()) {
    // Planned rolls only online; against the computer on one device the die is plain.
    int planned = host_->Online() ? botIntel_->PlannedRoll(seat, host_->PaidTable()) : 0;
    // A plan no marked pawn can play (a joint on an odd value, home still barred)
    // would be rolled again every turn from the same state: draw instead.
    if (planned != 0) {
      const auto& table = host_->Table();
      bool playable = false;
      for (const auto& pawn : table.pawns[seat])
        playable = playable || (pawn.IntelBotmove && pawn.CheckIfCanMove(planned, table));
      if (!playable) planned = 0;
    }
    value_ = planned >= 1 && planned <= 6 ? planned : shared_->Int(1, 6);
  }
  host_->AfterInTurn(delay, [this, serial] { OnDue(serial); });
  TryApply();
}

void LudoBotRollFlow::OnDue(int serial) {
  // The delay of a roll that has been played already (the master's value came first)
  // must not send another one, not even from a device that has become master since.
  if (serial != serial_ || taken_) return;
  due_ = true;
  if (!host_->Online()) {
    rolls_.push_back(value_);
    TryApply();
    return;
  }
  if (host_->IsMaster()) Send();
}

void LudoBotRollFlow::SendIfDue() {
  if (host_->AwaitingBotRoll() && rolls_.empty() && due_) Send();
}

void LudoBotRollFlow::Send() {
  if (sent_) return;
  sent_ = true;
  const int seat = host_->CurrentSeat();
  if (host_->ServiceRolls()) {
    host_->RequestBotRoll(seat);
    return;
  }
  const auto ref = host_->TurnLife();
  auto deliver = [this, ref, seat](int value) {
    if (!ref.Alive() || host_->Halted()) return;
    value = std::clamp(value, 1, 6);
    host_->SendBotRoll(SyncBotRollCall{value, seat});
    rolls_.push_back(value);
    TryApply();
  };
  // At a paid table a computer seat rolls a fair die; the plan is not used there.
  if (host_->PaidTable())
    dice_->Draw(RollKind::kFair, seat, deliver);
  else
    deliver(value_);
}

void LudoBotRollFlow::Receive(int value) {
  rolls_.push_back(value);
  TryApply();
}

void LudoBotRollFlow::TryApply() {
  if (host_->Halted() || !host_->AwaitingBotRoll() || rolls_.empty()) return;
  const int value = rolls_.front();
  rolls_.pop_front();
  taken_ = true;
  host_->PlayBotRoll(value);
}

}  // namespace ludo
