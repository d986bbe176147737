// The game clock's ticks, its sync and its one end.
#include "ludo/ludo_game_clock.h"

#include <algorithm>

namespace ludo {

void LudoGameClock::Start(platform::OwnerRef life) {
  view_->OnGameClock(Timer_);
  tick_ = loop_->CallEvery(
      platform::Seconds(1.0), [this] { Clock(); }, std::move(life));
}

void LudoGameClock::Stop() {
  if (tick_ != 0) loop_->Cancel(tick_);
  tick_ = 0;
}

void LudoGameClock::Clock() {
  if (host_->Halted()) return;
  if (Timer_ > 0) --Timer_;
  view_->OnGameClock(Timer_);
  if (!host_->IsMaster()) return;
  if (Timer_ > 0) {
    if (Timer_ % 5 == 0) host_->SendClock(SynClockCall{Timer_, std::nullopt});
    return;
  }
  SendClockEnd();
}

void LudoGameClock::Elapse(int seconds) {
  if (seconds <= 0) return;
  Timer_ = std::max(0, Timer_ - seconds);
  view_->OnGameClock(Timer_);
}

void LudoGameClock::SendEndIfDue() {
  if (Timer_ <= 0) SendClockEnd();
}

void LudoGameClock::SendClockEnd() {
  if (clockEndSent_ || host_->Halted()) return;
  clockEndSent_ = true;
  // A new master keeps the turn its predecessor named: some device may already
  // have ended there.
  if (clockEndTurn_ <= 0) clockEndTurn_ = host_->TurnsTaken() + 2;
  host_->SendClock(SynClockCall{0, clockEndTurn_});
}

void LudoGameClock::SynClock(int seconds) {
  Timer_ = std::max(0, seconds);
  view_->OnGameClock(Timer_);
}

void LudoGameClock::OnSynClock(const SynClockCall& call) {
  if (!call.Ended()) {
    SynClock(call.seconds);
    return;
  }
  SynClock(0);
  clockEndTurn_ = call.endTurn ? *call.endTurn : host_->TurnsTaken() + 1;
  // A device already past that turn (it should not be) ends at once.
  if (host_->TurnsTaken() >= clockEndTurn_) host_->EndByClock();
}

}  // namespace ludo
