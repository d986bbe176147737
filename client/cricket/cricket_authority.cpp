/*
 * Runs a table as alternating waits: with ball_ at 0 the next ball opens at nextAtMs_, otherwise
 * the open one closes at closeAtMs_. The caller sends Toss() first, then calls Step when NextDueMs
 * falls due and delivers what it returns. Choose only stores numbers in between; they reach the
 * match at the close.
 */
#include "cricket/cricket_authority.h"

#include <algorithm>

namespace cricket {

CricketAuthority::Timing CricketAuthority::Timing::Paced(int pace) {
  // A pace of 0 or less counts as 1, so nothing divides by zero; pace 4 makes the 10000 ms ball
  // clock 2500.
  const std::int64_t p = std::max(1, pace);
  Timing t;
  t.tossToBall /= p;
  t.ballClock /= p;
  t.resultToBall /= p;
  t.switchAfterOut /= p;
  t.switchAfterSix /= p;
  return t;
}

CricketAuthority::Send CricketAuthority::Make(const CricketMessage& m) {
  return Send{m, std::string(CallName(m.call)), FormatPayload(m)};
}

CricketAuthority::CricketAuthority(std::uint64_t seedWord, std::array<bool, 2> computer,
                                   std::int64_t nowMs, Timing timing)
    : timing_(timing), seed_(seedWord), computer_(computer) {
  CricketMessage m;
  m.call = CricketCall::kStartGameForAll;
  m.seat = TossSeat(seed_);
  match_.Toss(m.seat);
  toss_ = Make(m);
  nextAtMs_ = nowMs + timing_.tossToBall;
}

// The ball_ == 0 test keeps a choice for ball 0 from matching while no ball is open. `why` is
// written only when the rules are consulted, not on kNotOpen.
CricketAuthority::Choice CricketAuthority::Choose(int seat, int ball, int number, Refusal* why) {
  if (seat < 0 || seat > 1 || computer_[static_cast<std::size_t>(seat)] || !match_.Running() ||
      ball_ == 0 || ball != ball_)
    return Choice::kNotOpen;
  const Refusal r = match_.CheckChoice(seat, number);
  if (why != nullptr) *why = r;
  if (r != Refusal::kNone) return Choice::kRefused;
  chosen_[static_cast<std::size_t>(seat)] = number;
  return Choice::kKept;
}

void CricketAuthority::Forfeit(int seat) {
  if (match_.Forfeit(seat)) ball_ = 0;
}

std::optional<std::int64_t> CricketAuthority::NextDueMs() const {
  if (!match_.Running()) return std::nullopt;
  return ball_ == 0 ? nextAtMs_ : closeAtMs_;
}

// Does at most one thing per call and counts the next wait from nowMs: at default timing, a ball
// opened at 3200 closes at 13200.
std::optional<CricketAuthority::Send> CricketAuthority::Step(std::int64_t nowMs) {
  if (!match_.Running()) return std::nullopt;
  if (ball_ == 0) {
    if (nowMs < nextAtMs_) return std::nullopt;
    ball_ = match_.BallsPlayed() + 1;
    chosen_ = {};
    closeAtMs_ = nowMs + timing_.ballClock;
    CricketMessage m;
    m.call = CricketCall::kNextBall;
    m.ball = ball_;
    return Make(m);
  }
  if (nowMs < closeAtMs_) return std::nullopt;
  for (std::size_t seat = 0; seat < 2; ++seat)
    if (computer_[seat])
      chosen_[seat] = ComputerNumber(seed_, ball_, match_.UsesOf(static_cast<int>(seat)));
  auto outcome = match_.ResolveBall(chosen_[0], chosen_[1]);
  if (!outcome) {
    // Every number was checked against this same state; nothing chosen is always allowed.
    chosen_ = {};
    outcome = match_.ResolveBall(0, 0);
  }
  CricketMessage m;
  m.call = CricketCall::kShowResult;
  m.ball = ball_;
  // Copied after the fallback above, so the numbers sent are the ones the match was given.
  m.numbers = chosen_;
  ball_ = 0;
  chosen_ = {};
  // By default an innings ended by an out waits 7000 + 3000 ms, an ordinary ball 3000.
  const std::int64_t pause =
      outcome && outcome->inningsOver
          ? (outcome->out ? timing_.switchAfterOut : timing_.switchAfterSix) + timing_.resultToBall
          : timing_.resultToBall;
  nextAtMs_ = nowMs + pause;
  return Make(m);
}

}  // namespace cricket
