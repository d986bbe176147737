// A device that starts again in the middle of its game catches up from the game so far:
// played from what a silent member of the table recorded, its table equals the live one.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/device_dice_source.h"
#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "replay_test_util.h"
#include "sim_test_util.h"
#include "support/case_name.h"

namespace ludo {
namespace {

using test::RestartedChannel;
using test::Spectator;

struct Restarted {
  Restarted(const SimTable& table, int device, match::TableChannel& room,
            const match::TableReplay& replay, DiceSource* dice = nullptr)
      : channel(room, table.Member(device), replay),
        log(out, 1),
        game(loop, table.Config(device), view, &channel, dice) {
    game.SetRecorder(&log);
    game.Start();
  }
  platform::MainLoop loop;  // never advanced: catching up takes no time
  NullLudoView view;
  RestartedChannel channel;
  std::ostringstream out;
  LudoGameLog log;
  GameGUIController game;
};

struct Case {
  int seats;
  int humans;
  LudoVariant variant;
  int fee;
  double idle;
};

class CatchUpTest : public ::testing::TestWithParam<Case> {};

SimSetup SetupOf(const Case& c) {
  SimSetup setup;
  setup.kind = LudoKind::kOnline;
  setup.seats = c.seats;
  setup.humans = c.humans;
  setup.variant = c.variant;
  setup.fee = c.fee;
  setup.habits.idle = c.idle;
  setup.seed = 91;
  return setup;
}

TEST_P(CatchUpTest, AWholeGameReplayedEqualsTheLiveOneAndSendsNothing) {
  test::LoggedTable live(SetupOf(GetParam()), 1);
  Spectator spectator(live.table.Loop(), *live.table.Table());
  live.table.Start();
  ASSERT_TRUE(live.table.Run());
  live.table.Loop().AdvanceBy(platform::Seconds(5.0));  // what the last device sent arrives
  const int device = live.table.DeviceCount() - 1;

  Restarted again(live.table, device, spectator.Channel(), spectator.Replay());
  EXPECT_TRUE(again.game.CaughtUp());
  ASSERT_TRUE(again.game.Result().has_value());
  EXPECT_EQ(again.game.Result()->places, live.table.Game(device).Result()->places);
  EXPECT_EQ(test::FirstDifference(again.out.str(), live.Log(device)), "");
  EXPECT_TRUE(again.channel.sent.empty()) << again.channel.sent.front();
  EXPECT_EQ(again.loop.Now(), platform::TimePoint(0));
}

TEST_P(CatchUpTest, MidGameTheReplayedTableIsWhereTheLiveOneWasAndPlaysOnFromThere) {
  test::LoggedTable live(SetupOf(GetParam()), 1);
  Spectator spectator(live.table.Loop(), *live.table.Table());
  live.table.Start();
  const int device = live.table.DeviceCount() - 1;
  ASSERT_TRUE(live.table.RunUntil([&] { return live.table.Game(device).TurnsTaken() >= 16; },
                                  platform::Seconds(3600.0)));
  const match::TableReplay sofar = spectator.Replay();
  const int turns = live.table.Game(device).TurnsTaken();

  Restarted again(live.table, device, spectator.Channel(), sofar);
  ASSERT_TRUE(again.game.SeatsBuilt());
  // Every message so far is applied; the live device may still be showing the last one.
  EXPECT_GE(again.game.TurnsTaken(), turns - 1);
  EXPECT_LE(again.game.TurnsTaken(), turns + 1);
  for (const auto& s : again.channel.sent)
    EXPECT_NE(s, "event " + std::to_string(kEventReadyToPlay)) << "it said so before it went";
  // The game clock goes on from the table's time, not from where the last sync left it.
  if (GetParam().variant == LudoVariant::kTimer) {
    EXPECT_NEAR(again.game.GameClock(), live.table.Game(device).GameClock(), 1);
  }

  ASSERT_TRUE(live.table.Run());
  const std::string caughtUp = again.out.str();
  const std::string whole = live.Log(device);
  EXPECT_EQ(whole.compare(0, caughtUp.size(), caughtUp), 0)
      << test::FirstDifference(caughtUp, whole.substr(0, caughtUp.size()));
}

// A device started again draws its person's dice afresh, yet its next six comes where the
// forced-six schedule could put it, counted from the last six the replay shows: never at
// once after a recent six, never later than the seventh roll since it.
TEST(CatchUpDice, TheForcedSixScheduleGoesOnFromTheReplay) {
  for (const int cut : {6, 11, 17, 23, 30}) {
    SimSetup setup = SetupOf(Case{2, 2, LudoVariant::kClassic, 0, 0.0});
    test::LoggedTable live(setup, 1);
    Spectator spectator(live.table.Loop(), *live.table.Table());
    live.table.Start();
    const int device = 1;
    ASSERT_TRUE(live.table.RunUntil([&] { return live.table.Game(device).TurnsTaken() >= cut; },
                                    platform::Seconds(3600.0)));
    DeviceDiceSource fresh(12345);  // not the seed the device began with
    Restarted again(live.table, device, spectator.Channel(), spectator.Replay(), &fresh);
    ASSERT_TRUE(again.game.SeatsBuilt());
    const std::string seat = std::to_string(again.game.myIndex());
    int since = 0;  // the person's rolls since its last six (or the start)
    bool sawSix = false;
    std::istringstream lines(again.out.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("\"e\":\"roll\"") == std::string::npos ||
          line.find("\"seat\":" + seat + ",") == std::string::npos)
        continue;
      const bool six = line.find("\"value\":6}") != std::string::npos;
      sawSix = sawSix || six;
      since = six ? 0 : since + 1;
    }
    int k = 1;
    while (fresh.DrawPerson() != 6) ++k;
    // After a six the next is the 4th to 7th roll since it; the first the 4th to 8th.
    EXPECT_GE(since + k, 4) << "cut " << cut << ", " << since << " rolls since";
    EXPECT_LE(since + k, sawSix ? 7 : 8) << "cut " << cut << ", " << since << " rolls since";
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, CatchUpTest,
                         ::testing::Values(Case{2, 2, LudoVariant::kClassic, 0, 0.0},
                                           Case{4, 2, LudoVariant::kClassic, 0, 0.05},
                                           Case{4, 3, LudoVariant::kSkill, 10, 0.02},
                                           Case{2, 1, LudoVariant::kTimer, 10, 0.02}),
                         [](const ::testing::TestParamInfo<Case>& row) {
                           const Case& c = row.param;
                           return test_support::CaseName(std::to_string(c.seats) + " seats " +
                                                         std::to_string(c.humans) + " people " +
                                                         VariantName(c.variant) + " fee " +
                                                         std::to_string(c.fee));
                         });

}  // namespace
}  // namespace ludo
