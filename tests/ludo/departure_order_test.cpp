// A member's departure at an online table: it takes its place among the messages in the
// order the table relayed them, so the devices and a referee beside the table (the game
// logic with no seat) rank the seats alike, also when the leave comes within a network
// delay of an end by score; and a hand-over the master sent just before it went keeps the
// devices in step with the new master.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "ludo/game_gui_controller.h"
#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "sim_test_util.h"

namespace ludo {
namespace {

// The game logic with no seat, fed by the table as one more member: what the room
// service's referee does with the relay.
struct Referee {
  explicit Referee(SimTable& table) : channel(&table.Table()->Join("Referee|referee")) {
    LudoConfig c = table.Config(0);  // the same table: its seats, rules and variant
    c.observer = true;
    game = std::make_unique<GameGUIController>(table.Loop(), c, view, channel);
    game->SetRecorder(&log);
    game->Start();
  }
  match::TableChannel* channel;
  NullLudoView view;
  std::ostringstream out;
  LudoGameLog log{out};
  std::unique_ptr<GameGUIController> game;
};

SimSetup FourPeople(std::uint64_t seed, LudoVariant variant, double jitter = 0.4) {
  SimSetup setup;
  setup.kind = LudoKind::kOnline;
  setup.seats = 4;
  setup.humans = 4;
  setup.seed = seed;
  setup.variant = variant;
  setup.jitter = platform::Seconds(jitter);
  setup.habits.idle = 0;
  return setup;
}

// The game clock has run out and the master has named the end turn; a member leaves at
// every fifth of a second around it. The leaver ranks last wherever its leave came before
// the end in the table's order, and nowhere else: the referee and the devices agree.
TEST(Departure, ALeaveAroundAnEndByScoreRanksAlikeOnTheDevicesAndAtTheReferee) {
  for (std::uint64_t seed = 3; seed <= 6; ++seed)
    for (int tenths = 0; tenths < 80; tenths += 2) {
      test::LoggedTable logged(FourPeople(seed, LudoVariant::kTimer, 1.5), 1);
      SimTable& table = logged.table;
      Referee referee(table);
      table.Start();
      table.RunUntil([&] { return table.Game(0).GameClock() == 0 || table.AllEnded(); },
                     platform::Seconds(3600));
      table.RunUntil([] { return false; }, platform::Seconds(0.1 * tenths));
      if (table.Game(2).Halted()) continue;
      table.Leave(2);
      const std::string what =
          "seed " + std::to_string(seed) + ", leaving " + std::to_string(tenths) + "/10 s after";
      ASSERT_TRUE(table.RunUntil([&] { return table.AllEnded() && referee.game->Result(); },
                                 platform::Seconds(3600)))
          << what;
      // Gone before the end in the table's order: named by a left line, and last.
      const int leaver = table.Game(0).GetPlayerPosition(table.Config(2).myId);
      const std::string left =
          "{\"e\":\"left\",\"game\":1,\"seat\":" + std::to_string(leaver) + "}";
      if (referee.out.str().find(left) != std::string::npos) {
        EXPECT_EQ(referee.game->Result()->places.back(), leaver) << what;
      }
      for (const int d : {0, 1, 3}) {
        EXPECT_EQ(table.Game(d).Result()->places, referee.game->Result()->places)
            << what << ", device " << d;
        EXPECT_EQ(test::FirstDifference(logged.Log(d), referee.out.str()), "")
            << what << ", device " << d;
      }
    }
}

// A member leaves for good: its turns pass by the master's hand-over, a missed turn each.
// The master goes right after sending one such hand-over, which some devices have applied
// and some still hold behind a roll that plays: every device, the new master among them,
// counts that turn once and the table ends alike.
TEST(Departure, AHandOverQueuedWhenTheMasterGoesKeepsTheDevicesInStep) {
  int played = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed)
    for (int tenths = 0; tenths <= 6; ++tenths) {
      test::LoggedTable logged(FourPeople(seed, LudoVariant::kClassic), 1);
      SimTable& table = logged.table;
      table.Table()->RecordTraffic(true);
      table.Start();
      ASSERT_TRUE(
          table.RunUntil([&] { return table.Game(0).TurnsTaken() >= 6; }, platform::Seconds(3600)));
      const int goneSeat = table.Game(0).GetPlayerPosition(table.Config(3).myId);
      table.Leave(3);
      const std::string goneHandOver = NextPlayerTurnMessage{goneSeat, PassWhy::kClock}.Format();
      const int master = table.Member(0);
      auto masterHandedOn = [&] {
        for (const auto& m : table.Table()->Traffic())
          if (m.sender == master && m.code == kEventNextPlayerTurn && m.payload == goneHandOver)
            return true;
        return false;
      };
      const std::string what = "seed " + std::to_string(seed) + ", master leaving " +
                               std::to_string(tenths) + "/10 s after its hand-over";
      ASSERT_TRUE(table.RunUntil([&] { return masterHandedOn() || table.AllEnded(); },
                                 platform::Seconds(3600)))
          << what;
      if (table.AllEnded()) continue;
      ++played;
      table.RunUntil([] { return false; }, platform::Seconds(0.1 * tenths));
      table.Leave(0);
      ASSERT_TRUE(table.Run()) << what << ": a device never ends";
      EXPECT_EQ(test::FirstDifference(logged.Log(1), logged.Log(2)), "") << what;
      EXPECT_EQ(table.Game(1).Result()->places, table.Game(2).Result()->places) << what;
    }
  EXPECT_GT(played, 20) << "the master's hand-over of the gone seat came in most games";
}

}  // namespace
}  // namespace ludo
