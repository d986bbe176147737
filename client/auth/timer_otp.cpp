/*
 * Counts whole seconds down through a chain of one-shot calls, each tick booking the next until
 * zero shows the resend button.
 */
#include "auth/timer_otp.h"

#include <string>

#include "platform/ui/node.h"

namespace auth {

void TimerOTP::Attach(platform::MainLoop& loop, ui::Node* timer, ui::Node* resend) {
  loop_ = &loop;
  Timer = timer;
  resendButton = resend;
}

void TimerOTP::ResetTimer() {
  if (loop_ == nullptr) return;
  // Dropping the pending tick first keeps a restart from running two chains, which would count two
  // seconds at a time.
  ticks_.Reset();
  Timeer = kSeconds;
  if (resendButton != nullptr) resendButton->visible = false;
  if (Timer != nullptr) Timer->text = std::to_string(Timeer) + " s";
  loop_->CallLater(
      platform::Seconds(1), [this] { Tick(); }, ticks_.Ref());
}

void TimerOTP::Tick() {
  --Timeer;
  if (Timer != nullptr) Timer->text = std::to_string(Timeer) + " s";
  if (Timeer <= 0) {
    if (resendButton != nullptr) resendButton->visible = true;
    return;
  }
  loop_->CallLater(
      platform::Seconds(1), [this] { Tick(); }, ticks_.Ref());
}

}  // namespace auth
