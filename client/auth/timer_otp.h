// The countdown on the OTP panel: 60 s from each showing of the panel (and from
// each resend), one tick a second, then its resend button appears.
#pragma once

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ui {
class Node;
}  // namespace ui

namespace auth {

class TimerOTP {
 public:
  static constexpr int kSeconds = 60;

  TimerOTP() = default;
  // `timer` shows "N s"; `resend` is hidden until the count reaches 0.
  void Attach(platform::MainLoop& loop, ui::Node* timer, ui::Node* resend);

  // The panel was shown.
  void OnEnable() { ResetTimer(); }
  // Back to 60 s, button hidden, ticking again (an earlier tick is dropped).
  void ResetTimer();
  void resendOTP() { ResetTimer(); }

  ui::Node* Timer = nullptr;
  ui::Node* resendButton = nullptr;
  int Timeer = kSeconds;

 private:
  void Tick();

  platform::MainLoop* loop_ = nullptr;
  platform::Owner ticks_;  // reset to drop a running tick
};

}  // namespace auth
