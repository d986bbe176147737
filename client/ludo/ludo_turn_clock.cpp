// The turn clock's one deadline.
#include "ludo/ludo_turn_clock.h"

namespace ludo {

void LudoTurnClock::Restart(int seat, platform::OwnerRef turn) {
  if (timer_ != 0) loop_->Cancel(timer_);
  timer_ = loop_->CallLater(
      full_, [this] { OnEnd(); }, std::move(turn));
  view_->OnTurnClock(seat, true, full_);
}

void LudoTurnClock::Pause(int seat) {
  if (timer_ != 0) loop_->Cancel(timer_);
  timer_ = 0;
  view_->OnTurnClock(seat, false, platform::Duration(0));
}

void LudoTurnClock::OnEnd() {
  // The id is cleared before onEnd_ runs, so a Restart or Pause made from inside it does not try
  // to cancel the timer that has just fired.
  timer_ = 0;
  expired_ = true;
  onEnd_();
}

}  // namespace ludo
