// The current seat's turn clock: runs from full for `playerTime` seconds each time it
// is restarted, stands while a roll or a move plays, and calls `onEnd` when it runs
// out. Its deadline belongs to the turn's owner, so a new turn drops it with the rest.
#pragma once

#include <functional>

#include "ludo/ludo_view.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

class LudoTurnClock {
 public:
  LudoTurnClock(platform::MainLoop& loop, LudoView& view, double playerTime,
                std::function<void()> onEnd)
      : loop_(&loop),
        view_(&view),
        full_(platform::Seconds(playerTime)),
        onEnd_(std::move(onEnd)) {}
  LudoTurnClock(const LudoTurnClock&) = delete;
  LudoTurnClock& operator=(const LudoTurnClock&) = delete;

  // Runs the clock of `seat` from full again (`restartTimer`).
  void Restart(int seat, platform::OwnerRef turn);
  // Stops the clock of `seat` (`PauseTimers`).
  void Pause(int seat);
  // A new turn: its owner has dropped the deadline, and nothing has run out yet.
  void NewTurn() {
    timer_ = 0;
    expired_ = false;
  }
  // The game has ended: the deadline was dropped with the turn's owner.
  void Forget() { timer_ = 0; }
  // The current turn's clock ran out here.
  bool Expired() const { return expired_; }

 private:
  void OnEnd();

  platform::MainLoop* loop_;
  LudoView* view_;
  platform::Duration full_;
  std::function<void()> onEnd_;
  platform::TimerId timer_ = 0;
  bool expired_ = false;
};

}  // namespace ludo
