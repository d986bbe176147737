// Turn logic on one device: who plays next, sixes in a row, when a move needs a tap,
// and what a turn clock running out does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"

namespace ludo {
namespace {

// Plays whole turns on one device with scripted dice and a stepped loop, then reads the outcome
// from the text log and the table state. A test opens the bench, queues a dice value before the
// roll that uses it, advances the loop past the roll, the move and the hand-over, and compares log
// lines. Dice, loop, log and game are shared by all the steps of a test, so each expectation
// depends on the rolls before it.
struct TurnBench : test::DeviceRig {
  void Open(const LudoConfig& config) {
    // With both switched off before the build, no simulated person rolls or taps, so a seat left
    // alone really does run into its clock.
    people.rolls = people.taps = false;
    Build(config, /*online=*/false);
  }
  void OpenLocal(int count) {
    std::vector<std::string> others = {"Second", "Third", "Fourth"};
    // count runs from 2 to 4: 2 keeps just "Second", 4 keeps all three names, and a larger count
    // would add empty ones.
    others.resize(count - 1);
    Open(LudoConfig::PlayLocal("A100", "Owner", others));
  }
  // Rolls and lets the roll, the move and any hand-over play out.
  void RollAndSettle(int value) {
    dice.values.push_back(value);
    // A failed ASSERT here leaves this helper, not the calling test, which goes on with its next
    // line.
    ASSERT_TRUE(game->RollDice());
    // Long enough for the hand-over, yet far below the 20-second turn clock, which would otherwise
    // pass the next seat's turn.
    loop.AdvanceBy(platform::Seconds(2.5));
  }
  std::vector<std::string> Turns() const {
    std::vector<std::string> out;
    // rfind at position 0 is a prefix test, so a line with "turn" further in is not collected.
    for (const auto& l : log.lines)
      if (l.rfind("turn", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST(TurnLogic, TurnGoesRoundAndSkipsSeatsThatAreOut) {
  TurnBench b;
  b.OpenLocal(4);
  // With every pawn in its base a 1 moves nothing, so each roll hands the turn on. Four rolls give
  // five entries, since the opening turn is logged too.
  for (int i = 0; i < 4; ++i) b.RollAndSettle(1);
  EXPECT_EQ(b.Turns(),
            (std::vector<std::string>{"turn 0", "turn 1", "turn 2", "turn 3", "turn 0"}));
  b.T().panels[2].Active = false;
  for (int i = 0; i < 3; ++i) b.RollAndSettle(1);
  const auto turns = b.Turns();
  // Entries 0 to 4 come from the first round; the three new rolls add 5 to 7, and seat 2 is
  // missing between 1 and 3.
  EXPECT_EQ(turns[5], "turn 1");
  EXPECT_EQ(turns[6], "turn 3");
  EXPECT_EQ(turns[7], "turn 0");
}

TEST(TurnLogic, ThirdSixInARowForfeitsTheTurn) {
  TurnBench b;
  b.OpenLocal(2);
  // Pawns 1 to 3 of both seats stand at the path's end, so pawn 0 is the one pawn that can move
  // and its sixes need no tap.
  for (int s = 0; s < 2; ++s)
    for (int p = 1; p < 4; ++p) b.Put(s, p, 56);
  b.Put(0, 0, 1);
  b.Put(1, 0, 1);
  for (int i = 0; i < 2; ++i) {
    b.dice.values.push_back(6);
    ASSERT_TRUE(b.game->RollDice());
    b.loop.AdvanceBy(platform::Seconds(1.5));
  }
  EXPECT_EQ(b.log.Last(), "move 0 0 6 7>13");
  b.dice.values.push_back(6);
  ASSERT_TRUE(b.game->RollDice());
  b.loop.AdvanceBy(kDiceRollTime + platform::Seconds(0.4));
  EXPECT_EQ(b.log.Last(), "roll 0 6");  // not played; the pass waits half a second
  b.loop.AdvanceBy(platform::Seconds(0.2));
  EXPECT_EQ(b.log.lines[b.log.lines.size() - 2], "pass 0 threesixes");
  EXPECT_EQ(b.log.Last(), "turn 1");
  // The two sixes already played stand (1 to 7, 7 to 13); the forfeit drops just the third.
  EXPECT_EQ(b.T().Pawn(0, 0).currentPosition, 13);
  // The next seat's count starts again: its first six moves and rolls again.
  b.RollAndSettle(6);
  EXPECT_TRUE(b.log.Has("move 1 0 6 1>7"));
  EXPECT_TRUE(b.game->CanRoll());
  EXPECT_EQ(b.game->GetCurrentPlayerIndex(), 1);
}

TEST(TurnLogic, EveryRollAskedOfAPersonIsAnnouncedAnotherRollToo) {
  TurnBench b;
  b.OpenLocal(2);
  EXPECT_EQ(b.people.Played(LudoSound::kMyTurn), 1);
  b.dice.values.push_back(6);
  ASSERT_TRUE(b.game->RollDice());
  // The tap has to wait for the dice: the pawns to choose from are there once the roll time is
  // over.
  b.loop.AdvanceBy(kDiceRollTime);
  ASSERT_TRUE(b.game->TapPawn(0, 0));  // out of the base: another roll
  b.loop.AdvanceBy(platform::Seconds(2.5));
  ASSERT_EQ(b.game->GetCurrentPlayerIndex(), 0);
  EXPECT_EQ(b.people.Played(LudoSound::kMyTurn), 2);
  b.RollAndSettle(1);  // moved: the next seat's turn
  ASSERT_EQ(b.game->GetCurrentPlayerIndex(), 1);
  // Seat 1 is a person as well at a local table, so its turn is announced like the first seat's.
  EXPECT_EQ(b.people.Played(LudoSound::kMyTurn), 3);
}

TEST(TurnLogic, OnlyARealChoiceWaitsForATap) {
  struct Case {
    const char* name;
    std::function<void(TurnBench&)> setup;
    int value;
    std::vector<int> choice;  // empty: the move is made without a tap
  };
  // The joint moves as one piece, so its two pawns are a single option. The loose pawns can go 3
  // to 5 or 9 to 11. With a six, pawn 0 can step to 9 and the three base pawns can enter, which
  // makes four options.
  const Case cases[] = {
      {"OneMovablePawn", [](TurnBench& b) { b.Put(0, 0, 3); }, 2, {}},
      {"BothPawnsOfOneJoint",
       [](TurnBench& b) {
         b.Put(0, 0, 3);
         b.Put(0, 1, 3);
         LudoTableState::MakeJoint(b.T().Pawn(0, 0), b.T().Pawn(0, 1));
       },
       2,
       {}},
      {"TwoLoosePawns",
       [](TurnBench& b) {
         b.Put(0, 0, 3);
         b.Put(0, 1, 9);
       },
       2,
       {0, 1}},
      {"SixWithBasePawns", [](TurnBench& b) { b.Put(0, 0, 3); }, 6, {0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    TurnBench b;
    b.OpenLocal(2);
    c.setup(b);
    b.dice.values.push_back(c.value);
    ASSERT_TRUE(b.game->RollDice());
    b.loop.AdvanceBy(kDiceRollTime);
    EXPECT_EQ(b.game->PawnsToChoose(), c.choice) << c.name;
    if (!c.choice.empty()) {
      // With four pawns on offer there is no unhighlighted one to try; with two, pawn 3 is still
      // in its base.
      if (c.choice.size() < 4) {
        EXPECT_FALSE(b.game->TapPawn(0, 3)) << c.name;  // not highlighted
      }
      EXPECT_FALSE(b.game->TapPawn(1, c.choice[0])) << c.name;  // not this seat's turn
      EXPECT_TRUE(b.game->TapPawn(0, c.choice[0])) << c.name;
      EXPECT_FALSE(b.game->TapPawn(0, c.choice[0])) << c.name;  // one move per roll
    }
    b.loop.AdvanceBy(platform::Seconds(1));
    EXPECT_EQ(b.log.Last().rfind("move 0", 0), 0u) << c.name << ": " << b.log.Last();
  }
}

TEST(TurnLogic, ClockRunningOutPassesWithoutCountingAMissOnOneDevice) {
  struct Case {
    bool local;
    double passAt;  // seconds after the turn starts
  };
  for (const Case c : {Case{true, 20.0 + 1.5}, Case{false, 20.0}}) {
    TurnBench b;
    if (c.local)
      b.OpenLocal(2);
    else
      b.Open(LudoConfig::PlayOffline(MyGameType::TwoPlayer, "A100", "Me", 4));
    ASSERT_TRUE(b.game->CanRoll());
    // Read from the game, so the expected lines follow whichever seat opens.
    const int seat = b.game->GetCurrentPlayerIndex();
    // Stops 0.01 s short of the limit; the next advance ends 0.01 s beyond it, which pins the
    // moment of the pass from both sides.
    b.loop.AdvanceBy(platform::Seconds(c.passAt - 0.01));
    EXPECT_EQ(b.log.Last(), "turn " + std::to_string(seat));
    b.loop.AdvanceBy(platform::Seconds(0.02));
    EXPECT_TRUE(b.log.Has("pass " + std::to_string(seat) + " clock")) << c.local;
    EXPECT_EQ(b.game->GetCurrentPlayerIndex(), 1 - seat);
    for (const auto& l : b.log.lines) EXPECT_NE(l.rfind("missed", 0), 0u);
  }
}

TEST(TurnLogic, ComputerSeatPlaysItsTurnAlone) {
  TurnBench b;
  auto config = LudoConfig::PlayOffline(MyGameType::TwoPlayer, "A100", "Me", 8);
  config.firstPlayerInGame = 1;  // the computer seat ("_BOT0" sorts after "A100")
  b.Open(config);
  ASSERT_TRUE(b.game->State().seats[1].isBot);
  // A person's roll and tap are refused while the turn is the computer's, even though both run on
  // this device.
  EXPECT_FALSE(b.game->CanRoll());
  EXPECT_FALSE(b.game->RollDice());
  EXPECT_FALSE(b.game->TapPawn(1, 0));
  ASSERT_TRUE(test::RunUntil(
      b.loop, [&] { return b.log.Last() == "turn 0"; }, platform::Seconds(60)));
  EXPECT_EQ(b.log.lines[2].rfind("roll 1", 0), 0u);
  EXPECT_TRUE(b.game->CanRoll());
}

}  // namespace
}  // namespace ludo
