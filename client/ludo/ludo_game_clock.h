// The game clock of the timer variant (online only): `Timer` counts down once a
// second from kGameClockSeconds; the master client sends the time left every five
// seconds and, at zero, the turn at which every device ends the game.
//
// The end names a turn no device has started yet, so every device ends the game at
// the same point of play: instead of starting that turn.
#pragma once

#include "ludo/ludo_messages.h"
#include "ludo/ludo_types.h"
#include "ludo/ludo_view.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

class LudoGameClock {
 public:
  // What the clock asks of the game it runs in.
  class Host {
   public:
    virtual bool Halted() const = 0;
    virtual bool IsMaster() const = 0;
    virtual int TurnsTaken() const = 0;
    // Sends `call` to the other devices.
    virtual void SendClock(const SynClockCall& call) = 0;
    // The clock has ended the game.
    virtual void EndByClock() = 0;

   protected:
    ~Host() = default;
  };

  LudoGameClock(platform::MainLoop& loop, LudoView& view, Host& host)
      : loop_(&loop), view_(&view), host_(&host) {}
  LudoGameClock(const LudoGameClock&) = delete;
  LudoGameClock& operator=(const LudoGameClock&) = delete;

  // Shows the clock and ticks it every second while `life` lives.
  void Start(platform::OwnerRef life);
  // The game has ended: no more ticks.
  void Stop();

  int Timer() const { return Timer_; }
  // The game ends instead of starting turn number `EndTurn()` (0: not yet decided).
  int EndTurn() const { return clockEndTurn_; }

  // One second has passed (`Clock`).
  void Clock();
  // The master's call arrived: the time left, or the end and its turn.
  void OnSynClock(const SynClockCall& call);
  // As (new) master: sends the end if the clock has run out and no end was sent yet.
  void SendEndIfDue();
  // `seconds` passed that this device did not count (it caught up with a game it lost).
  void Elapse(int seconds);

 private:
  void SynClock(int seconds);
  void SendClockEnd();

  platform::MainLoop* loop_;
  LudoView* view_;
  Host* host_;
  int Timer_ = kGameClockSeconds;
  platform::TimerId tick_ = 0;
  bool clockEndSent_ = false;  // as master, this device ended the game clock
  int clockEndTurn_ = 0;       // the game clock ended: the game ends instead of this turn
};

}  // namespace ludo
