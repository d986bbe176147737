// Catching up with a game this device lost (a killed or restarted app): the channel's
// replay is played as the referee would play it, sending nothing, drawing nothing, with
// no time passing, before the game plays on live.
//
// While it runs, the game reads the room as it stood at each replayed step (a history
// channel: its members and master then) and draws on a quiet view; every delay the game
// asks for runs at once, in the order it was asked for, before the next replayed step.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

#include "ludo/dice_source.h"
#include "ludo/ludo_view.h"
#include "match/table_channel.h"
#include "platform/owner.h"

namespace ludo {

class LudoCatchUp {
 public:
  // What the catch-up asks of the game it runs in.
  class Host {
   public:
    // Swaps in what the game talks to and draws on; returns what was there.
    virtual match::TableChannel* SwapChannel(match::TableChannel* channel) = 0;
    virtual LudoView* SwapView(LudoView* view) = 0;
    // The replayed steps, as the live channel would hand them in.
    virtual void ReplayMessage(const match::TableMessage& msg) = 0;
    virtual void ReplayMemberLeft(const match::TableMember& member) = 0;
    virtual void ReplayMasterSwitched(int master) = 0;
    // The first turn has started.
    virtual bool GameUnderWay() const = 0;
    // The game clock was last set `seconds` before the replay arrived.
    virtual void ElapseGameClock(int seconds) = 0;

   protected:
    ~Host() = default;
  };

  explicit LudoCatchUp(Host& host) : host_(&host) {}
  LudoCatchUp(const LudoCatchUp&) = delete;
  LudoCatchUp& operator=(const LudoCatchUp&) = delete;

  // Plays `replay` through the host; `live` is the room as it is now. The person's
  // forced-six schedule of `dice` (null: the service draws the dice) then goes on where
  // the replay leaves it.
  void Run(const match::TableReplay& replay, match::TableChannel& live, DiceSource* dice);
  // A replay is being played now: the game sends nothing and plays no seat.
  bool Active() const { return active_; }
  // The game was caught up from a replay.
  bool Done() const { return done_; }
  // While active: a roll of this device's person was replayed.
  void OwnRoll(int value) {
    if (value == 6) {
      ownRollsSinceSix_ = 0;
      ownSix_ = true;
    } else {
      ++ownRollsSinceSix_;
    }
  }
  // While active: `call` runs (if `owner` lives) once the current replayed step is done.
  void Defer(std::function<void()> call, platform::OwnerRef owner) {
    due_.emplace_back(std::move(call), std::move(owner));
  }

 private:
  void RunDue();

  Host* host_;
  NullLudoView quietView_;  // what the game draws on while catching up
  bool active_ = false;
  bool done_ = false;
  int ownRollsSinceSix_ = 0;
  bool ownSix_ = false;
  std::deque<std::pair<std::function<void()>, platform::OwnerRef>> due_;
};

}  // namespace ludo
