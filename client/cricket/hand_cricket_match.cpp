/*
 * Keeps one game as an innings number that goes from 0 (no toss) through 1 and 2 to 3 (over), with
 * the batting seat, the totals and the uses beside it. Toss starts it, ResolveBall plays each ball
 * and calls EndInnings when a side is done, and Forfeit can end it early. Once a result is stored,
 * no call changes the game again. The free functions build a new generator from the seed on each
 * call, so they keep no state between calls.
 */
#include "cricket/hand_cricket_match.h"

#include <vector>

#include "core/shared_random.h"

namespace cricket {

std::string_view EndWhyText(EndWhy why) {
  switch (why) {
    case EndWhy::kInnings:
      return "innings";
    case EndWhy::kForfeit:
      return "forfeit";
  }
  return "innings";
}

std::string_view RefusalText(Refusal why) {
  switch (why) {
    case Refusal::kNone:
      return "taken";
    case Refusal::kOutOfRange:
      return "not a number from 1 to 6";
    case Refusal::kUsedUp:
      return "used twice in this innings";
    case Refusal::kNoBall:
      return "no ball is running";
    case Refusal::kAlreadyChosen:
      return "chosen already on this ball";
    case Refusal::kClosed:
      return "the ball is closed";
  }
  return "refused";
}

bool HandCricketMatch::Toss(int battingSeat) {
  if (innings_ != 0 || result_ || (battingSeat != 0 && battingSeat != 1)) return false;
  innings_ = 1;
  batting_ = battingSeat;
  return true;
}

int HandCricketMatch::Uses(int seat, int number) const {
  if (number < 1 || number > 6) return 0;
  return uses_[seat & 1][number - 1];
}

Refusal HandCricketMatch::CheckChoice(int seat, int number) const {
  if (!Running()) return Refusal::kNoBall;
  if (number < 1 || number > 6) return Refusal::kOutOfRange;
  if (uses_[seat & 1][number - 1] >= kUsesPerNumber) return Refusal::kUsedUp;
  return Refusal::kNone;
}

std::optional<BallOutcome> HandCricketMatch::ResolveBall(int number0, int number1) {
  if (!Running()) return std::nullopt;
  const std::array<int, 2> numbers{number0, number1};
  // Both numbers are checked before either is counted, so refusing the second cannot leave the
  // first one used.
  for (int seat = 0; seat < 2; ++seat) {
    if (numbers[seat] != 0 && CheckChoice(seat, numbers[seat]) != Refusal::kNone)
      return std::nullopt;
  }
  // Filled before EndInnings runs, so the outcome still names the innings and batter of this ball.
  BallOutcome o;
  o.innings = innings_;
  o.ball = balls_ + 1;
  o.batSeat = batting_;
  o.bat = numbers[batting_];
  o.bowl = numbers[1 - batting_];
  for (int seat = 0; seat < 2; ++seat)
    if (numbers[seat] != 0) ++uses_[seat][numbers[seat] - 1];
  ++played_;
  // 4 against 4 is out for no runs, and so is 0 against 0; 0 against 3 is a skip that still uses
  // up a ball.
  if (o.bat == o.bowl) {
    o.out = true;
  } else {
    o.runs = o.bat;
    o.skip = o.bat == 0;
    totals_[batting_] += o.bat;
    ++balls_;
  }
  if (o.out || balls_ >= kBallsPerInnings) {
    EndInnings();
    o.inningsOver = true;
    o.gameOver = result_.has_value();
  }
  return o;
}

void HandCricketMatch::EndInnings() {
  uses_ = {};
  balls_ = 0;
  if (innings_ == 1) {
    innings_ = 2;
    batting_ = 1 - batting_;
    return;
  }
  innings_ = 3;
  CricketResult r;
  r.why = EndWhy::kInnings;
  r.totals = totals_;
  r.winner = totals_[0] == totals_[1] ? -1 : (totals_[0] > totals_[1] ? 0 : 1);
  result_ = r;
}

bool HandCricketMatch::Forfeit(int seat) {
  if (result_ || (seat != 0 && seat != 1)) return false;
  innings_ = 3;
  CricketResult r;
  r.why = EndWhy::kForfeit;
  r.totals = totals_;
  r.winner = 1 - seat;
  r.leaver = seat;
  result_ = r;
  return true;
}

int TossSeat(std::uint64_t seed) {
  core::SharedRandom draw(seed ^ 0x70557055ULL);
  return draw.Int(0, 1);
}

// The ball number is part of the seed, so no earlier draw has to be remembered. With 2 and 5 used
// up, the list is 1, 3, 4, 6 and a drawn index of 2 gives 4.
int ComputerNumber(std::uint64_t seed, int ballNumber, const std::array<int, 6>& uses) {
  std::vector<int> allowed;
  for (int n = 1; n <= 6; ++n)
    if (uses[n - 1] < kUsesPerNumber) allowed.push_back(n);
  if (allowed.empty()) return 0;
  core::SharedRandom draw(seed * 0x9E3779B97F4A7C15ULL + static_cast<std::uint64_t>(ballNumber));
  return allowed[static_cast<std::size_t>(draw.Int(0, static_cast<int>(allowed.size()) - 1))];
}

}  // namespace cricket
