// The rules as a function of state: tables of balls and what they lead to.
#include "cricket/hand_cricket_match.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace cricket {
namespace {

// n0 and n1 belong to seats, not roles, so batSeat decides which one is the bat: with batSeat 1,
// n0 = 5 and n1 = 2, the batter played 2.
struct BallCase {
  std::string name;
  int batSeat;
  int n0, n1;  // numbers of seat 0 and seat 1
  bool out;
  int runs;
  bool skip;
};

class OneBall : public ::testing::TestWithParam<BallCase> {};

TEST_P(OneBall, ScoresOrIsOut) {
  const BallCase& c = GetParam();
  HandCricketMatch m;
  ASSERT_TRUE(m.Toss(c.batSeat));
  const auto o = m.ResolveBall(c.n0, c.n1);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->out, c.out);
  EXPECT_EQ(o->runs, c.runs);
  EXPECT_EQ(o->skip, c.skip);
  EXPECT_EQ(m.Total(c.batSeat), c.runs);
  EXPECT_EQ(m.Total(1 - c.batSeat), 0);
  // An out ends the first innings: the other seat bats.
  EXPECT_EQ(m.BattingSeat(), c.out ? 1 - c.batSeat : c.batSeat);
  EXPECT_EQ(m.Innings(), c.out ? 2 : 1);
}

// Equal numbers are out, and 0 stands for no choice, so 0 against 0 is out as well. A batter's 0
// against a bowler's 3 is a skip, with no run and no out, while a bowler's 0 lets the batter's 5
// count.
INSTANTIATE_TEST_SUITE_P(
    Balls, OneBall,
    ::testing::Values(BallCase{"FourAgainstFourIsOut", 0, 4, 4, true, 0, false},
                      BallCase{"SixAgainstThreeScoresSix", 0, 6, 3, false, 6, false},
                      BallCase{"TheSecondSeatBatsTwo", 1, 5, 2, false, 2, false},
                      BallCase{"NobodyChoseIsOut", 0, 0, 0, true, 0, false},
                      BallCase{"ABatterWhoChoseNothingScoresNothing", 0, 0, 3, false, 0, true},
                      BallCase{"ABowlerWhoChoseNothingConcedesTheBat", 1, 0, 5, false, 5, false}),
    [](const auto& p) { return p.param.name; });

TEST(HandCricketMatch, ATossIsMadeOnceAndNamesASeat) {
  HandCricketMatch m;
  // Seat 2 does not exist. The refusal must leave the toss open, or the valid call after it would
  // fail too.
  EXPECT_FALSE(m.Toss(2));
  EXPECT_TRUE(m.Toss(1));
  EXPECT_FALSE(m.Toss(0));
  EXPECT_EQ(m.BattingSeat(), 1);
}

TEST(HandCricketMatch, NoBallBeforeTheTossOrAfterTheEnd) {
  HandCricketMatch m;
  EXPECT_FALSE(m.ResolveBall(1, 2));
  EXPECT_EQ(m.CheckChoice(0, 1), Refusal::kNoBall);
  m.Toss(0);
  m.Forfeit(1);
  EXPECT_FALSE(m.ResolveBall(1, 2));
}

TEST(HandCricketMatch, ANumberIsRefusedOutsideOneToSixAndOnItsThirdUseInAnInnings) {
  HandCricketMatch m;
  m.Toss(0);
  EXPECT_EQ(m.CheckChoice(0, 0), Refusal::kOutOfRange);
  EXPECT_EQ(m.CheckChoice(0, 7), Refusal::kOutOfRange);
  EXPECT_EQ(m.CheckChoice(0, 1000), Refusal::kOutOfRange);
  ASSERT_TRUE(m.ResolveBall(2, 5));
  ASSERT_TRUE(m.ResolveBall(2, 6));
  EXPECT_EQ(m.CheckChoice(0, 2), Refusal::kUsedUp);
  EXPECT_EQ(m.CheckChoice(1, 2), Refusal::kNone);  // uses are counted per seat
  // The bowler's numbers count too, and a refused ball changes nothing.
  ASSERT_TRUE(m.ResolveBall(3, 5));
  EXPECT_EQ(m.CheckChoice(1, 5), Refusal::kUsedUp);
  // Seat 0 has played 2, 2, 3 and seat 1 has played 5, 6, 5. This pair fails on seat 0's third 2
  // and the next on seat 1's third 5, so one spent number refuses the whole ball. The total stays
  // at 2 + 2 + 3 = 7.
  EXPECT_FALSE(m.ResolveBall(2, 1));
  EXPECT_FALSE(m.ResolveBall(1, 5));
  EXPECT_EQ(m.BallsPlayed(), 3);
  EXPECT_EQ(m.Total(0), 7);
}

TEST(HandCricketMatch, TheUsesStartAgainInTheSecondInnings) {
  HandCricketMatch m;
  m.Toss(0);
  m.ResolveBall(2, 1);
  m.ResolveBall(2, 3);
  EXPECT_EQ(m.CheckChoice(0, 2), Refusal::kUsedUp);
  m.ResolveBall(4, 4);  // out
  EXPECT_EQ(m.Innings(), 2);
  EXPECT_EQ(m.CheckChoice(0, 2), Refusal::kNone);
  EXPECT_EQ(m.CheckChoice(1, 1), Refusal::kNone);
}

// Balls are listed by seat through both innings, so the batter's number changes column when the
// innings changes. A winner of -1 means a tie.
struct GameCase {
  std::string name;
  int firstBat;
  std::vector<std::array<int, 2>> balls;  // numbers of seat 0, seat 1
  std::array<int, 2> totals;
  int winner;
};

class WholeGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(WholeGame, EndsWithTheTotalsAndTheWinner) {
  const GameCase& c = GetParam();
  HandCricketMatch m;
  m.Toss(c.firstBat);
  std::optional<BallOutcome> last;
  for (std::size_t i = 0; i < c.balls.size(); ++i) {
    // The match must be open before each listed ball and decided after the last, so a list that is
    // a ball too long or too short fails the test.
    ASSERT_FALSE(m.Result()) << "ended before ball " << i;
    last = m.ResolveBall(c.balls[i][0], c.balls[i][1]);
    ASSERT_TRUE(last) << "ball " << i << " refused";
  }
  ASSERT_TRUE(m.Result());
  EXPECT_TRUE(last->gameOver);
  EXPECT_EQ(m.Result()->why, EndWhy::kInnings);
  EXPECT_EQ(m.Result()->totals, c.totals);
  EXPECT_EQ(m.Result()->winner, c.winner);
}

// An innings ends on an out or after six balls. In the chase, seat 0 makes 1+1+2+2+3+3 = 12 and
// seat 1 makes 6+6+5+5+4+4 = 30. In the tie, seat 1 bats first for 6+6 and is out on 5 against 5,
// then seat 0 makes 6+6 and is out on 3 against 3.
INSTANTIATE_TEST_SUITE_P(
    Games, WholeGame,
    ::testing::Values(
        // Six balls without an out, then the chaser passes the target on the third ball
        // and still bats to the sixth.
        GameCase{"TheChaseRunsToItsSixthBall",
                 0,
                 {{1, 2},
                  {1, 2},
                  {2, 3},
                  {2, 3},
                  {3, 4},
                  {3, 4},
                  {1, 6},
                  {2, 6},
                  {3, 5},
                  {4, 5},
                  {5, 4},
                  {6, 4}},
                 {12, 30},
                 1},
        GameCase{"TwelveAgainstTwelveIsATie",
                 1,
                 {{1, 6}, {1, 6}, {5, 5}, {6, 1}, {6, 1}, {3, 3}},
                 {12, 12},
                 -1},
        GameCase{"TwoOutsOnTheFirstBallsAreANoughtAllTie", 0, {{3, 3}, {0, 0}}, {0, 0}, -1},
        GameCase{
            "TheFirstBatterWinsBySkips", 0, {{6, 1}, {0, 1}, {0, 2}, {3, 3}, {1, 1}}, {6, 0}, 0}),
    [](const auto& p) { return p.param.name; });

TEST(HandCricketMatch, ALeaverForfeitsEvenWhenAhead) {
  HandCricketMatch m;
  m.Toss(0);
  m.ResolveBall(6, 1);
  // Seat 0 leads 6 to 0, yet the win goes to seat 1. The totals are kept as played but do not
  // decide a forfeit.
  ASSERT_TRUE(m.Forfeit(0));
  EXPECT_EQ(m.Result()->why, EndWhy::kForfeit);
  EXPECT_EQ(m.Result()->winner, 1);
  EXPECT_EQ(m.Result()->leaver, 0);
  EXPECT_EQ(m.Result()->totals[0], 6);
  EXPECT_FALSE(m.Forfeit(1));  // decided once
  EXPECT_EQ(m.Result()->winner, 1);
}

TEST(ComputerNumber, NeverUsesANumberMoreThanTwiceAndIgnoresThePerson) {
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    HandCricketMatch m;
    m.Toss(0);
    while (m.Running()) {
      const int ball = m.BallsPlayed() + 1;
      const int bot = ComputerNumber(seed, ball, m.UsesOf(1));
      ASSERT_EQ(m.CheckChoice(1, bot), Refusal::kNone);
      // The person's number is not an input: the same ball of the same seed draws alike.
      EXPECT_EQ(bot, ComputerNumber(seed, ball, m.UsesOf(1)));
      // The person takes the lowest number still allowed, 1, 1, 2, 2, 3, 3 over a full innings.
      // Six balls cannot exhaust six numbers with two uses each, so the search ends.
      int person = 1;
      while (m.CheckChoice(0, person) != Refusal::kNone) ++person;
      ASSERT_TRUE(m.ResolveBall(person, bot));
    }
  }
}

TEST(ComputerNumber, DrawsEveryNumberAndNoneWhenAllAreUsedUp) {
  std::array<int, 7> seen{};
  // Empty uses leave all six numbers free, so an even spread would be 100 draws each and 50 is a
  // loose floor. Slot 0 counts draws that gave no number.
  for (std::uint64_t seed = 1; seed <= 600; ++seed) ++seen[ComputerNumber(seed, 1, {})];
  EXPECT_EQ(seen[0], 0);
  for (int n = 1; n <= 6; ++n) EXPECT_GT(seen[n], 50) << n;
  EXPECT_EQ(ComputerNumber(1, 1, {2, 2, 2, 2, 2, 2}), 0);
  // The uses start at number 1, so the fourth entry belongs to 4. It is the only one below two
  // uses, which leaves 4 as the only possible draw.
  EXPECT_EQ(ComputerNumber(1, 1, {2, 2, 2, 1, 2, 2}), 4);
}

TEST(TossSeat, BothSeatsBatFirstSometimes) {
  std::array<int, 2> seen{};
  for (std::uint64_t seed = 1; seed <= 100; ++seed) ++seen[TossSeat(seed)];
  EXPECT_GT(seen[0], 20);
  EXPECT_GT(seen[1], 20);
}

}  // namespace
}  // namespace cricket
