// A seeded stand-in for the people at one device, for the simulator and the
// multi-device tests: it rolls when the roll control is offered, picks one of the
// highlighted pawns, and now and then does nothing so the turn clock runs out.
//
// It is the device's LudoView: the engine tells it what a person would see. It
// never acts inside a hook; every action is a deadline on the loop after a short
// "thinking" time, and an action that is no longer wanted is simply refused by the
// engine (RollDice and TapPawn return false).
#pragma once

#include <cstdint>
#include <vector>

#include "core/shared_random.h"
#include "ludo/ludo_view.h"
#include "platform/main_loop.h"
#include "platform/owner.h"

namespace ludo {

class GameGUIController;

class SimulatedPerson final : public LudoView {
 public:
  struct Habits {
    double idle = 0.01;     // chance to let a turn's clock run out instead of acting
    double minThink = 0.2;  // seconds before acting
    double maxThink = 2.0;
  };

  SimulatedPerson(platform::MainLoop& loop, std::uint64_t seed)
      : SimulatedPerson(loop, seed, Habits{}) {}
  SimulatedPerson(platform::MainLoop& loop, std::uint64_t seed, Habits habits);

  // The game this person plays at; set right after the game is made.
  void Attach(GameGUIController& game) { game_ = &game; }
  // From now on the person does nothing at all (the device is left alone).
  void Stop();

  int Rolls() const { return rolls_; }
  int Taps() const { return taps_; }
  int Idles() const { return idles_; }

  void OnRollEnabled(int seat, bool enabled) override;
  void OnChoosePawn(int seat, const std::vector<int>& pawns) override;

 private:
  bool Idle();
  void Later(platform::MainLoop::Callback act);

  platform::MainLoop* loop_;
  core::SharedRandom random_;
  Habits habits_;
  GameGUIController* game_ = nullptr;
  platform::Owner life_;
  platform::TimerId pending_ = 0;
  bool stopped_ = false;
  int rolls_ = 0;
  int taps_ = 0;
  int idles_ = 0;
};

}  // namespace ludo
