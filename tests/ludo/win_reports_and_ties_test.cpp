// Who is paid and when the game ends: across the devices of online tables one win is
// reported at most, by the winner's own device, and a computer seat's win by none
// (the table's record pays it); a tie on the top score goes to the first seat in seat order on
// every device, computer seats included; the turn limit counts turns, not rolls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_test_util.h"
#include "ludo/game_gui_controller.h"
#include "ludo/sim/sim_table.h"

namespace ludo {
namespace {

struct Table {
  int seats;
  int humans;
  int fee;
  MyGameMode mode;
  LudoVariant variant;
  bool masterLeaves;  // the creator's device leaves the room mid-game
};

TEST(OnlineMoney, OneWinReportPerTableFromTheRightDevice) {
  const Table tables[] = {
      {2, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, false},
      {2, 1, 10, MyGameMode::Quick, LudoVariant::kClassic, false},
      {4, 2, 0, MyGameMode::Classic, LudoVariant::kSkill, false},
      {4, 2, 20, MyGameMode::Quick, LudoVariant::kTimer, false},
      {4, 3, 5, MyGameMode::Master, LudoVariant::kSkill, false},
      {4, 1, 0, MyGameMode::Quick, LudoVariant::kClassic, false},
      {4, 3, 10, MyGameMode::Quick, LudoVariant::kSkill, true},
      {4, 2, 0, MyGameMode::Quick, LudoVariant::kClassic, true},
  };
  int computerWins = 0;
  int personWins = 0;
  for (const auto& t : tables)
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
      SimSetup setup;
      setup.kind = LudoKind::kOnline;
      setup.seats = t.seats;
      setup.humans = t.humans;
      setup.fee = t.fee;
      setup.mode = t.mode;
      setup.variant = t.variant;
      setup.seed = 300 + seed;
      setup.habits.idle = 0.01;
      SimTable table(setup, 1);
      std::vector<test::SettlementSpy> money(table.DeviceCount());
      for (int d = 0; d < table.DeviceCount(); ++d) table.Game(d).SetSettlement(&money[d]);
      table.Start();
      const std::string what = std::to_string(t.seats) + " seats, " + std::to_string(t.humans) +
                               " people, fee " + std::to_string(t.fee) + ", seed " +
                               std::to_string(setup.seed);
      if (t.masterLeaves && t.humans > 1) {
        ASSERT_TRUE(
            table.RunUntil([&] { return table.Game(0).TurnsTaken() >= 10 || table.AllEnded(); },
                           platform::Seconds(3600)));
        if (!table.AllEnded()) table.Leave(0);
      }
      ASSERT_TRUE(table.Run()) << what;
      int first = -1;
      int wins = 0;
      for (int d = 0; d < table.DeviceCount(); ++d) {
        // Every device pays its own entry fee once, and records the game once.
        EXPECT_EQ(money[d].fees, t.fee > 0 ? std::vector<int>{t.fee} : std::vector<int>{})
            << what << " device " << d;
        if (!table.Present(d)) continue;
        EXPECT_EQ(money[d].histories, 1) << what << " device " << d;
        if (first < 0) first = d;
        const auto& r = *table.Game(d).Result();
        EXPECT_EQ(r.winner, table.Game(first).Result()->winner) << what;
        const bool mine = r.winner == table.Game(d).myIndex();
        EXPECT_EQ(r.localWon, mine) << what << " device " << d;
        EXPECT_EQ(static_cast<int>(money[d].wins.size()), mine ? 1 : 0) << what << " device " << d;
        wins += static_cast<int>(money[d].wins.size());
      }
      const auto& r = *table.Game(first).Result();
      const bool computer = table.Game(first).State().seats[r.winner].isBot;
      EXPECT_EQ(r.computerWon, computer) << what;
      EXPECT_LE(wins, computer ? 0 : 1) << what;
      (computer ? computerWins : personWins) += 1;
    }
  // The tables above give both kinds of winner, so both report paths ran.
  EXPECT_GT(computerWins, 0);
  EXPECT_GT(personWins, 0);
}

// A device that is not the master client, at a table of "A" (member 1, the master),
// "B" (this device, member 2) and a computer seat; the master ends the game clock.
TEST(TopScoreTie, FirstSeatInSeatOrderWinsOnAnOnlineDevice) {
  struct Case {
    int a, b, bot;
    int winner;
  };
  const Case cases[] = {{10, 10, 10, 0}, {5, 10, 10, 1}, {5, 5, 10, 2}, {10, 5, 10, 0}};
  for (const auto& c : cases) {
    test::DeviceRig d;
    d.people.rolls = d.people.taps = false;
    d.OpenBesideMaster("9", {"A", "_BOT0", ""}, {"Ay", "Robo", ""}, {{1, "Ay|A"}, {2, "Bee|B"}},
                       "_BOT0|Robo", [](LudoConfig& config) {
                         config.variant = LudoVariant::kTimer;  // timer variant
                         config.firstplaceprize = 70;
                       });
    ASSERT_TRUE(d.game->AllPlayersReady());
    ASSERT_EQ(d.game->myIndex(), 1);
    ASSERT_TRUE(d.game->State().seats[2].isBot);
    auto& t = d.T();
    t.panels[0].Score = c.a;
    t.panels[1].Score = c.b;
    t.panels[2].Score = c.bot;
    d.ch.DeliverCall(1, "SynClock", "0;1");
    ASSERT_TRUE(d.game->Halted());
    const auto& r = *d.game->Result();
    const std::string what =
        std::to_string(c.a) + "/" + std::to_string(c.b) + "/" + std::to_string(c.bot);
    EXPECT_EQ(r.why, EndWhy::kClock) << what;
    EXPECT_EQ(r.winner, c.winner) << what;
    EXPECT_EQ(r.localWon, c.winner == 1) << what;
    EXPECT_EQ(r.computerWon, c.winner == 2) << what;
    EXPECT_EQ(d.money.wins, c.winner == 1 ? std::vector<int>{70} : std::vector<int>{}) << what;
  }
}

// On one device a tie goes to the computer seat when it sorts first; no device reports
// its win.
TEST(TopScoreTie, ComputerSeatFirstInSeatOrderWinsATieOffline) {
  struct Case {
    const char* myId;  // "A100" sorts before "_BOT0", "z100" after it
    bool computerWins;
  };
  for (const auto& c : {Case{"A100", false}, Case{"z100", true}}) {
    test::DeviceRig d;
    auto config = test::Skill(LudoConfig::PlayOffline(MyGameType::TwoPlayer, c.myId, "Me", 2), 1);
    config.firstplaceprize = 40;
    d.dice.fallback = 1;  // no pawn leaves its base: the scores stay as set
    d.Build(config, /*online=*/false);
    d.T().panels[0].Score = 12;
    d.T().panels[1].Score = 12;
    ASSERT_TRUE(test::RunUntil(d.loop, [&] { return d.game->Halted(); }));
    const auto& r = *d.game->Result();
    EXPECT_EQ(r.winner, 0) << c.myId;
    EXPECT_EQ(r.computerWon, c.computerWins) << c.myId;
    EXPECT_EQ(r.localWon, !c.computerWins) << c.myId;
    EXPECT_EQ(d.money.wins, c.computerWins ? std::vector<int>{} : std::vector<int>{40}) << c.myId;
  }
}

// Extra rolls (a six, the third six) stay within one turn: with a limit of two, every
// seat plays exactly two turns.
TEST(TurnLimit, CountsTurnsNotRollsForThreeAndFourSeats) {
  for (const int seats : {3, 4}) {
    test::DeviceRig d;
    std::vector<std::string> others = {"Second", "Third", "Fourth"};
    others.resize(seats - 1);
    const auto config = test::Skill(LudoConfig::PlayLocal("A100", "Owner", others), 2);
    // Seat 0: a six (in, again) then a 1; seat 1: three sixes (the third forfeits).
    d.dice.values = {6, 1, 6, 6, 6};
    d.dice.fallback = 1;
    d.Build(config, /*online=*/false);
    ASSERT_TRUE(test::RunUntil(d.loop, [&] { return d.game->Halted(); }));
    EXPECT_EQ(d.game->TurnsTaken(), 2 * seats) << seats;
    EXPECT_EQ(d.Count("turn "), 2 * seats) << seats;
    EXPECT_EQ(d.Count("roll "), 2 * seats + 3) << seats;
    EXPECT_TRUE(d.log.Has("pass 1 threesixes")) << seats;
    EXPECT_EQ(d.log.Last().rfind("end turns", 0), 0u) << seats << ": " << d.log.Last();
  }
}

}  // namespace
}  // namespace ludo
