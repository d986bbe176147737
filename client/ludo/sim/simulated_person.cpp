// The simulated person's choices, all drawn from its own seeded generator.
#include "ludo/sim/simulated_person.h"

#include "ludo/game_gui_controller.h"

namespace ludo {

// Answers the engine's offers to roll or to choose a pawn with a delayed call back into the game,
// or with deliberate silence. Each hook first draws whether to idle, then hands its action to
// Later, which keeps at most one deadline pending. The draws come from one generator in call
// order, so the same offers in the same order get the same answers.
SimulatedPerson::SimulatedPerson(platform::MainLoop& loop, std::uint64_t seed, Habits habits)
    : loop_(&loop), random_(seed), habits_(habits) {}

void SimulatedPerson::Stop() {
  stopped_ = true;
  life_.Reset();
}

bool SimulatedPerson::Idle() {
  // Per mille, so the draw is an integer like every other shared-style draw.
  if (random_.Int(0, 999) < static_cast<int>(habits_.idle * 1000.0)) {
    ++idles_;
    return true;
  }
  return false;
}

void SimulatedPerson::Later(platform::MainLoop::Callback act) {
  loop_->Cancel(pending_);
  pending_ =
      loop_->CallLater(platform::Seconds(random_.Seconds(habits_.minThink, habits_.maxThink)),
                       std::move(act), life_.Ref());
}

void SimulatedPerson::OnRollEnabled(int /*seat*/, bool enabled) {
  if (stopped_ || game_ == nullptr) return;
  if (!enabled) {
    loop_->Cancel(pending_);
    pending_ = 0;
    return;
  }
  if (Idle()) return;
  Later([this] {
    pending_ = 0;
    if (game_->RollDice()) ++rolls_;
  });
}

void SimulatedPerson::OnChoosePawn(int seat, const std::vector<int>& pawns) {
  if (stopped_ || game_ == nullptr || pawns.empty()) return;
  if (Idle()) return;
  // The pawn is picked now, not when the deadline comes, so the tap may be out of date by then and
  // be refused; only accepted taps count.
  const int pawn =
      pawns[static_cast<std::size_t>(random_.Int(0, static_cast<int>(pawns.size()) - 1))];
  Later([this, seat, pawn] {
    pending_ = 0;
    if (game_->TapPawn(seat, pawn)) ++taps_;
  });
}

}  // namespace ludo
