// The rules of one hand-cricket game as a function of its state: the toss, each
// ball's two numbers, the uses of every number in an innings, outs, skips, the
// switch of sides, the end and a forfeit. No clock, no device, no network: the
// table flow on a device and, later, the room service's referee run this same code,
// so both reach the same result from the same numbers.
//
// Seats are 0 and 1 (the seats sorted by player id, the same on every device). A
// number is 1 to 6; 0 means "nothing chosen". A seat may use each number at most
// twice in an innings, batting or bowling; the counters start again each innings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace cricket {

inline constexpr int kBallsPerInnings = 6;
inline constexpr int kUsesPerNumber = 2;

enum class EndWhy { kInnings, kForfeit };
std::string_view EndWhyText(EndWhy why);

// Why a number cannot be chosen.
enum class Refusal { kNone, kOutOfRange, kUsedUp, kNoBall, kAlreadyChosen, kClosed };
std::string_view RefusalText(Refusal why);

struct BallOutcome {
  int innings = 1;  // 1 or 2
  int ball = 1;     // 1 to 6 within the innings
  int batSeat = 0;
  int bat = 0;   // the batter's number (0: none)
  int bowl = 0;  // the bowler's number (0: none)
  int runs = 0;
  bool out = false;   // equal numbers, both 0 included
  bool skip = false;  // the batter chose nothing and the bowler did: 0 runs
  bool inningsOver = false;
  bool gameOver = false;
};

struct CricketResult {
  EndWhy why = EndWhy::kInnings;
  std::array<int, 2> totals{};
  int winner = -1;  // seat; -1 a tie
  int leaver = -1;  // the seat that left (forfeit), else -1
};

class HandCricketMatch {
 public:
  // Names the seat that bats first. False (nothing changes) when the toss was made
  // already, the game is over or the seat is not 0 or 1.
  bool Toss(int battingSeat);
  bool Tossed() const { return innings_ > 0; }
  // 0 before the toss, 1 or 2 while playing, 3 once both innings are over.
  int Innings() const { return innings_; }
  bool Running() const { return innings_ == 1 || innings_ == 2; }
  int BattingSeat() const { return batting_; }
  int BowlingSeat() const { return 1 - batting_; }
  // Balls of the current innings that were not an out.
  int BallsInInnings() const { return balls_; }
  // Balls resolved in the whole game; the next ball is number BallsPlayed() + 1.
  int BallsPlayed() const { return played_; }
  int Total(int seat) const { return totals_[seat & 1]; }
  int Uses(int seat, int number) const;
  const std::array<int, 6>& UsesOf(int seat) const { return uses_[seat & 1]; }

  // kNone when `seat` may choose `number` on the current ball: 1 to 6 and not yet
  // used twice in this innings.
  Refusal CheckChoice(int seat, int number) const;
  // Resolves the current ball with each seat's number (0: none). nullopt (nothing
  // changes) when no ball can be played or a number is refused; a refused 0 is not
  // possible. The ball's numbers count as uses.
  std::optional<BallOutcome> ResolveBall(int number0, int number1);
  // `seat` leaves: the other seat wins, whatever the totals. False once over.
  bool Forfeit(int seat);
  const std::optional<CricketResult>& Result() const { return result_; }

 private:
  void EndInnings();

  int innings_ = 0;
  int batting_ = 0;
  int balls_ = 0;
  int played_ = 0;
  std::array<int, 2> totals_{};
  std::array<std::array<int, 6>, 2> uses_{};
  std::optional<CricketResult> result_;
};

// The toss of a free table: the seat that bats first, drawn from the shared seed.
int TossSeat(std::uint64_t seed);
// A computer seat's number for game ball `ballNumber` (1, 2, ... over the whole
// game), drawn from the shared seed alone among the numbers `uses` still allows, so
// it never depends on what the person chose. 0 when none is left.
int ComputerNumber(std::uint64_t seed, int ballNumber, const std::array<int, 6>& uses);

}  // namespace cricket
