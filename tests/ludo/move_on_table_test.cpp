// A move as a change of the table state alone: no loop, no view, no game screen.
// Seat 0 starts on track cell 0 and seat 1 on track cell 26.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine_test_util.h"
#include "ludo/ludo_move.h"

namespace ludo {
namespace {

using test::Put;
using test::Seat1At;

// Builds a bare two-seat table on which pawns are placed by hand and moves are played directly, so
// each rule shows as a change of positions, scores and flags. Placing a pawn adds no score, so a
// test sets any score it needs itself. A move is either played in one call, which can also report
// whether another roll follows, or begun and finished in two steps so that its outcome can be
// queried.
std::unique_ptr<LudoTableState> TwoSeats(MyGameMode mode = MyGameMode::Classic) {
  std::vector<PlayerObject> seats;
  seats.emplace_back("A", "A");
  seats.emplace_back("B", "B");
  return std::make_unique<LudoTableState>(std::move(seats), LudoBoard::AssignSlots(2, 0, true),
                                          mode);
}

TEST(MoveOnTable, CaptureSendsTheVictimToItsStartCellAndGivesAnotherRoll) {
  auto t = TwoSeats();
  Put(*t, 0, 0, 1);
  Put(*t, 1, 2, Seat1At(4));
  // Seat 1's index for this cell is (4 - 26 + 52) % 52 = 30. The score is set to match, as if the
  // pawn had walked there, and the capture takes it back to 0.
  t->panels[1].Score = Seat1At(4);
  bool again = false;
  const auto move = LudoMove::Play(*t, t->Pawn(0, 0), 3, &again);
  EXPECT_EQ(move.from, 1);
  EXPECT_EQ(move.to, 4);
  ASSERT_EQ(move.captures.size(), 1u);
  EXPECT_EQ(move.captures[0].seat, 1);
  EXPECT_EQ(move.captures[0].pawn, 2);
  EXPECT_TRUE(again);
  // Index 0 is the start cell; the base would be -1.
  EXPECT_EQ(t->Pawn(1, 2).currentPosition, 0);
  EXPECT_EQ(t->panels[1].Score, 0);
  EXPECT_EQ(t->panels[0].Score, 3);
  EXPECT_TRUE(t->seats[0].canEnterHome);
}

TEST(MoveOnTable, TwoOwnPawnsJoinAndTheJointMovesByHalfTheValue) {
  auto t = TwoSeats();
  Put(*t, 0, 0, 5);
  Put(*t, 0, 1, 3);
  // Starts as true so that the check below proves the move wrote false.
  bool again = true;
  LudoMove::Play(*t, t->Pawn(0, 1), 2, &again);
  EXPECT_FALSE(again);
  ASSERT_TRUE(t->Pawn(0, 1).InJoint());
  // Half of 4 is two cells, so both pawns go from 5 to 7 although only one is named.
  const auto move = LudoMove::Play(*t, t->Pawn(0, 0), 4);
  EXPECT_TRUE(move.joint);
  EXPECT_EQ(t->Pawn(0, 0).currentPosition, 7);
  EXPECT_EQ(t->Pawn(0, 1).currentPosition, 7);
}

TEST(MoveOnTable, HomeScoresFiftyAndRollsAgainUnlessTheSeatIsFinished) {
  struct Case {
    MyGameMode mode;
    bool finished;
  };
  for (const Case c : {Case{MyGameMode::Classic, false}, Case{MyGameMode::Quick, true}}) {
    auto t = TwoSeats(c.mode);
    auto& pawn = t->Pawn(0, 3);
    // Set by hand because no capture has been played to earn it.
    t->seats[0].canEnterHome = true;
    // Two cells short of the end, so a value of 2 lands exactly on it.
    Put(*t, 0, 3, pawn.LastIndex() - 2);
    const int before = t->panels[0].Score;
    LudoMove move(*t, nullptr);
    move.Begin(pawn, 2);
    move.Finish();
    EXPECT_TRUE(move.Record().home);
    EXPECT_EQ(move.SeatFinished(), c.finished);
    EXPECT_EQ(move.AnotherRoll(), !c.finished);
    EXPECT_EQ(t->seats[0].finishedPawns, 1);
    // Two points for the cells walked and fifty for reaching home.
    EXPECT_EQ(t->panels[0].Score, before + 2 + 50);
  }
}

}  // namespace
}  // namespace ludo
