// How a game ends on one device: the turn limit, a stall, ranking by score with ties
// to the first seat in seat order, and whose win is reported.
#include <gtest/gtest.h>

#include <string>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"

namespace ludo {
namespace {

struct EndBench : test::DeviceRig {
  void Open(LudoConfig config) { Build(config, /*online=*/false); }
  bool RunToEnd() {
    return test::RunUntil(
        loop, [&] { return game->Halted(); }, platform::Seconds(3600));
  }
};

using test::Skill;

TEST(GameEnd, TurnLimitRanksByScoreAndTiesGoToTheFirstSeat) {
  struct Case {
    int score0, score1;
    std::string end;
  };
  for (const auto& c :
       {Case{0, 0, "end turns 0 1"}, Case{5, 9, "end turns 1 0"}, Case{9, 9, "end turns 0 1"}}) {
    EndBench b;
    b.Open(Skill(LudoConfig::PlayLocal("A100", "Owner", {"Second"}), 2));
    b.T().panels[0].Score = c.score0;
    b.T().panels[1].Score = c.score1;
    // Every roll a 1 with all pawns in the base: four turns, no move.
    ASSERT_TRUE(b.RunToEnd());
    EXPECT_EQ(b.log.Last(), c.end);
    EXPECT_EQ(b.log.ends, 1);
    EXPECT_EQ(b.game->TurnsTaken(), 4);
    const int winner = c.end == "end turns 0 1" ? 0 : 1;
    EXPECT_EQ(b.game->Result()->winner, winner);
    EXPECT_EQ(b.game->Result()->localWon, winner == b.game->myIndex());
  }
}

TEST(GameEnd, TheLocalSeatsOwnScoreDecidesItsWinWhateverItsSeat) {
  struct Case {
    const char* myId;  // "A100" sorts before "_BOT0", "z100" after it
    bool localAhead;
  };
  for (const auto& c :
       {Case{"A100", true}, Case{"A100", false}, Case{"z100", true}, Case{"z100", false}}) {
    EndBench b;
    auto config = Skill(LudoConfig::PlayOffline(MyGameType::TwoPlayer, c.myId, "Me", 2), 1);
    config.firstplaceprize = 90;
    b.dice.fallback = 1;
    b.Open(config);
    const int me = b.game->myIndex();
    EXPECT_EQ(me, std::string(c.myId) == "A100" ? 0 : 1);
    b.T().panels[me].Score = c.localAhead ? 20 : 10;
    b.T().panels[1 - me].Score = c.localAhead ? 10 : 20;
    ASSERT_TRUE(b.RunToEnd());
    const auto& r = *b.game->Result();
    EXPECT_EQ(r.localWon, c.localAhead) << c.myId;
    EXPECT_EQ(r.computerWon, !c.localAhead) << c.myId;
    EXPECT_EQ(b.money.wins, c.localAhead ? std::vector<int>{90} : std::vector<int>{});
    EXPECT_EQ(b.money.histories, 1);
    EXPECT_TRUE(b.money.fees.empty());  // no entry fee off line
  }
}

TEST(GameEnd, StallEndsQuickAndMasterGamesAfterThreeFullRoundsButNotClassic) {
  for (const auto mode : {MyGameMode::Quick, MyGameMode::Master, MyGameMode::Classic})
    for (const int seats : {2, 4}) {
      EndBench b;
      std::vector<std::string> others = {"Second", "Third", "Fourth"};
      others.resize(seats - 1);
      auto config = LudoConfig::PlayLocal("A100", "Owner", others);
      config.mode = mode;
      for (int i = 0; i < 3000; ++i) b.dice.values.push_back(i % 6 + 1);
      b.Open(config);
      // Every pawn stands before its home stretch, barred from it, nobody can capture.
      for (int s = 0; s < seats; ++s)
        for (int p = 0; p < 4; ++p) b.T().AddInstantly(b.T().Pawn(s, p), 50);
      b.T().panels[1].Score = 7;
      ASSERT_TRUE(b.RunToEnd()) << static_cast<int>(mode) << " " << b.log.lines.size() << " "
                                << b.log.Last();
      if (mode == MyGameMode::Classic) {
        EXPECT_EQ(b.game->Result()->why, EndWhy::kPawns);
        continue;
      }
      EXPECT_EQ(b.log.Last().rfind("end stalled 1 0", 0), 0u) << b.log.Last();
      // The first turn (begun before the position was set), then three full rounds of
      // played turns that could not move; the end comes instead of the next turn.
      EXPECT_EQ(b.game->TurnsTaken(), 1 + 3 * seats) << seats << " seats";
    }
}

}  // namespace
}  // namespace ludo
