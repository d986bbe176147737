/*
 * Plays one person's turn at a ball by making its random draws at the ball's start and leaving the
 * taps to a delayed call on the main loop. The call then acts on the game as it stands at that
 * moment, so a choice for a ball that has gone by is dropped.
 */
#include "cricket/sim/cricket_sim_person.h"

namespace cricket {

CricketSimPerson::CricketSimPerson(platform::MainLoop& l, CricketHabits h, std::uint64_t seed)
    : loop(&l), habits(h), draw(seed) {}

void CricketSimPerson::OnBallStart(int ball) {
  if (draw.Seconds(0, 1) < habits.idle) return;
  const bool late = draw.Seconds(0, 1) < habits.late;
  const double after = late ? draw.Seconds(10.0, 10.5) : draw.Seconds(0.2, 9.5);
  const bool twice = draw.Seconds(0, 1) < habits.doubleTap;
  const bool usedUp = draw.Seconds(0, 1) < habits.tryUsedUp;
  // The draws are made here rather than in the delayed call, so their sequence for a seed does not
  // depend on when that call runs.
  const int pick = draw.Int(0, 5);
  loop->CallLater(
      platform::Seconds(after),
      [this, ball, twice, usedUp, pick] {
        if (!game || game->OpenBall() != ball) return;
        const int seat = game->MySeat();
        if (usedUp) {
          for (int n = 1; n <= 6; ++n)
            if (game->Match().Uses(seat, n) >= kUsesPerNumber) game->Selectrun(n);
        }
        // The first usable number from a drawn place: every pick is one the rules allow.
        for (int k = 0; k < 6; ++k) {
          // With pick 4 the numbers tried are 5, 6, 1, 2, 3, 4.
          const int n = (pick + k) % 6 + 1;
          if (game->Match().CheckChoice(seat, n) != Refusal::kNone) continue;
          game->Selectrun(n);
          // The second tap takes the next number round, 3 to 4 or 6 to 1, without asking the rules
          // first.
          if (twice) game->Selectrun(n % 6 + 1);
          break;
        }
      },
      life.Ref());
}

}  // namespace cricket
