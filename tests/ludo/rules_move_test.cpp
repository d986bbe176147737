// What a move does when it ends: captures, joints and their splits, home, finishing,
// and the turn decision that follows. Played through the engine in pass-and-play with
// scripted dice on a fixture position: seat 0 starts on cell 0, seat 1 on cell 26.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"

namespace ludo {
namespace {

using test::Joint;
using test::Seat1At;

class MoveBench : public ::testing::Test, public test::DeviceRig {
 protected:
  void Open(MyGameMode mode = MyGameMode::Classic) {
    auto config = LudoConfig::PlayLocal("A100", "Owner", {"Second"});
    config.mode = mode;
    people.rolls = people.taps = false;
    Build(config, /*online=*/false);
    ASSERT_EQ(game->GetCurrentPlayerIndex(), 0);
    for (int s = 0; s < 2; ++s)
      for (int p = 0; p < 4; ++p) Put(s, p, -1);
  }
  // Rolls `value` for the current seat, taps `tap` if a choice is asked, and lets the
  // move play out (the hand-over delay has not yet run).
  void Roll(int value, int tap = -1) {
    dice.values.push_back(value);
    ASSERT_TRUE(game->RollDice());
    loop.AdvanceBy(kDiceRollTime);
    if (!game->PawnsToChoose().empty()) {
      ASSERT_GE(tap, 0) << "a choice was asked";
      ASSERT_TRUE(game->TapPawn(game->GetCurrentPlayerIndex(), tap));
    }
    loop.AdvanceBy(platform::Seconds(0.9));
  }
  bool Linked(int seat, int a, int b) {
    return T().Pawn(seat, a).pawnInJoint == &T().Pawn(seat, b) &&
           T().Pawn(seat, b).pawnInJoint == &T().Pawn(seat, a);
  }
};

TEST_F(MoveBench, CaptureSendsPawnToItsStartCellAndGrantsAnotherRoll) {
  Open();
  Put(0, 0, 1);
  Put(1, 0, Seat1At(4));
  T().panels[1].Score = Seat1At(4);
  Roll(3);
  EXPECT_EQ(log.Last(), "move 0 0 3 1>4 x1:0");
  EXPECT_EQ(T().Pawn(1, 0).currentPosition, 0);
  EXPECT_EQ(T().panels[1].Score, 0);
  EXPECT_TRUE(T().seats[0].canEnterHome);
  EXPECT_EQ(game->GetCurrentPlayerIndex(), 0);
  EXPECT_TRUE(game->CanRoll());
}

TEST_F(MoveBench, NoCaptureOnASafeCell) {
  Open();
  Put(0, 0, 5);
  Put(1, 0, Seat1At(8));  // cell 8 is safe
  Roll(3);
  EXPECT_EQ(log.Last(), "move 0 0 3 5>8");
  EXPECT_EQ(T().Pawn(1, 0).currentPosition, Seat1At(8));
  EXPECT_EQ(T().CellObject(8).pawns.size(), 2u);
}

TEST_F(MoveBench, TwoOwnPawnsOnACellFormAJointThatMovesAsOne) {
  Open();
  Put(0, 0, 1);
  Put(0, 1, 4);
  Roll(3, 0);
  EXPECT_TRUE(Linked(0, 0, 1));
  loop.AdvanceBy(platform::Seconds(2));
  ASSERT_EQ(log.Last(), "turn 1");
  // Seat 1 passes; then the joint moves 2 cells on a 4 and the score rises by 4.
  Roll(1);
  loop.AdvanceBy(platform::Seconds(2));
  const int before = T().panels[0].Score;
  Roll(4);
  EXPECT_EQ(log.Last(), "move 0 0 4 4>6 joint");
  EXPECT_EQ(T().Pawn(0, 0).currentPosition, 6);
  EXPECT_EQ(T().Pawn(0, 1).currentPosition, 6);
  EXPECT_EQ(T().panels[0].Score, before + 4);
  EXPECT_TRUE(Linked(0, 0, 1));
}

TEST_F(MoveBench, JointSplitOnASafeCellHandsOverByTheUsualRule) {
  Open();
  Put(0, 0, 6);
  Put(0, 1, 6);
  Joint(T(), 0, 0, 1);
  Roll(4);  // to cell 8, safe
  EXPECT_EQ(log.Last(), "move 0 0 4 6>8 joint");
  EXPECT_FALSE(T().Pawn(0, 0).InJoint());
  EXPECT_FALSE(T().Pawn(0, 1).InJoint());
  loop.AdvanceBy(platform::Seconds(1.1));
  EXPECT_TRUE(log.Has("pass 0 moved"));
  EXPECT_EQ(log.Last(), "turn 1");
}

TEST_F(MoveBench, JointSplitAfterASixRollsAgain) {
  Open();
  Put(0, 0, 5);
  Put(0, 1, 5);
  Joint(T(), 0, 0, 1);
  Put(0, 2, 56);
  Put(0, 3, 56);
  Roll(6);  // three cells to 8
  EXPECT_FALSE(T().Pawn(0, 0).InJoint());
  EXPECT_TRUE(game->CanRoll());
  EXPECT_EQ(game->GetCurrentPlayerIndex(), 0);
}

TEST_F(MoveBench, AThirdPawnNeverBreaksAJointsPair) {
  Open();
  Put(0, 2, 4);
  Put(0, 0, 2);
  Put(0, 1, 2);
  Joint(T(), 0, 0, 1);
  Roll(4, 0);  // the joint lands where pawn 2 stands alone
  EXPECT_TRUE(Linked(0, 0, 1));
  EXPECT_FALSE(T().Pawn(0, 2).InJoint());
  loop.AdvanceBy(platform::Seconds(2));
  Roll(1);  // seat 1: no move
  loop.AdvanceBy(platform::Seconds(2));
  Put(0, 3, 1);
  Roll(3, 3);  // a fourth pawn pairs with the one that is alone
  EXPECT_TRUE(Linked(0, 0, 1));
  EXPECT_TRUE(Linked(0, 3, 2));
}

TEST_F(MoveBench, JointLandingHomeFinishesBothPawns) {
  Open();
  Put(0, 0, 53);
  Put(0, 1, 53);
  Joint(T(), 0, 0, 1);
  Put(0, 2, 56);
  Put(0, 3, 56);
  T().seats[0].finishedPawns = 2;
  Roll(6);
  EXPECT_EQ(T().seats[0].finishedPawns, 4);
  ASSERT_TRUE(game->Result().has_value());
  EXPECT_EQ(log.Last(), "end pawns 0 1");
  EXPECT_EQ(log.ends, 1);
}

TEST_F(MoveBench, JointLandingOnAnotherSeatsJointCapturesBoth) {
  Open();
  Put(0, 0, 3);
  Put(0, 1, 3);
  Joint(T(), 0, 0, 1);
  Put(1, 2, Seat1At(5));
  Put(1, 3, Seat1At(5));
  Joint(T(), 1, 2, 3);
  Roll(4);
  EXPECT_EQ(log.Last(), "move 0 0 4 3>5 joint x1:3 x1:2");
  EXPECT_FALSE(T().Pawn(1, 2).InJoint());
  EXPECT_EQ(T().Pawn(1, 2).currentPosition, 0);
  EXPECT_EQ(T().Pawn(1, 3).currentPosition, 0);
}

TEST_F(MoveBench, MasterModeMakesNoJointAndCannotCaptureAStack) {
  Open(MyGameMode::Master);
  Put(0, 0, 1);
  Put(0, 1, 7);
  Put(0, 2, 4);
  Put(1, 0, Seat1At(10));
  Put(1, 1, Seat1At(10));
  Roll(6, 0);  // onto its own pawn on cell 7
  EXPECT_FALSE(T().Pawn(0, 0).InJoint());
  EXPECT_EQ(T().CellObject(7).pawns.size(), 2u);
  Roll(6, 2);  // onto the two loose opponent pawns on cell 10
  EXPECT_EQ(log.Last(), "move 0 2 6 4>10");
  EXPECT_EQ(T().Pawn(1, 0).currentPosition, Seat1At(10));
  EXPECT_EQ(T().Pawn(1, 1).currentPosition, Seat1At(10));
}

TEST_F(MoveBench, PawnHomeScoresFiftyAndRollsAgain) {
  Open();
  Put(0, 0, 53);
  const int before = T().panels[0].Score;
  Roll(3);
  EXPECT_EQ(log.Last(), "move 0 0 3 53>56 home");
  EXPECT_EQ(T().panels[0].Score, before + 53);
  EXPECT_EQ(T().seats[0].finishedPawns, 1);
  EXPECT_TRUE(game->CanRoll());
}

TEST_F(MoveBench, QuickModeEndsOnTheFirstPawnHome) {
  Open(MyGameMode::Quick);
  T().seats[0].canEnterHome = true;
  Put(0, 0, 53);
  Roll(3);
  ASSERT_TRUE(game->Result().has_value());
  EXPECT_EQ(game->Result()->why, EndWhy::kPawns);
  EXPECT_EQ(game->Result()->places, (std::vector<int>{0, 1}));
}

TEST_F(MoveBench, BasePawnLeavesOnlyOnASix) {
  Open();
  Roll(5);
  EXPECT_EQ(T().Pawn(0, 0).currentPosition, -1);
  loop.AdvanceBy(platform::Seconds(1));
  EXPECT_TRUE(log.Has("pass 0 nomove"));
  Roll(2);
  loop.AdvanceBy(platform::Seconds(1));
  Roll(6, 2);
  EXPECT_EQ(log.Last(), "move 0 2 6 -1>0");
  EXPECT_EQ(T().CellObject(0).pawns.size(), 1u);
  EXPECT_TRUE(game->CanRoll());
}

}  // namespace
}  // namespace ludo
