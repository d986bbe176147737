// A simulated person at a hand-cricket game: on each ball it chooses after a drawn delay,
// sometimes too late or not at all, sometimes taps twice or first tries a number it used
// up (refused, then tries another). Every simulated table (in process, over the network)
// seats these.
#pragma once

#include <cstdint>
#include <memory>

#include "core/shared_random.h"
#include "cricket/hand_cricket_game.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace cricket {

struct CricketHabits {
  double idle = 0.05;      // chance of choosing nothing on a ball
  double late = 0.03;      // chance of choosing just after the clock
  double doubleTap = 0.1;  // chance of a second tap on the same ball
  double tryUsedUp = 0.1;  // chance of first trying a number used twice
};

struct CricketSimPerson : HandCricketView {
  CricketSimPerson(platform::MainLoop& l, CricketHabits h, std::uint64_t seed);
  void OnBallStart(int ball) override;

  platform::MainLoop* loop;
  CricketHabits habits;
  core::SharedRandom draw;
  std::unique_ptr<HandCricketGame> game;  // the game this person plays (set by the table)
  platform::Owner life;
};

}  // namespace cricket
