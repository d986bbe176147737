// Online tables of two to four devices in one process: every device plays the same
// game and writes the same log; a device that disappears or a master that leaves
// mid-game does not stop the others.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/shared_random.h"
#include "ludo/sim/sim_table.h"
#include "sim_test_util.h"
#include "support/case_name.h"

namespace ludo {
namespace {

using test::FirstDifference;
using test::LoggedTable;

int CountLines(const std::string& log, const std::string& part) {
  int n = 0;
  for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1)) ++n;
  return n;
}

SimSetup Online(int seats, int humans, std::uint64_t seed) {
  SimSetup s;
  s.kind = LudoKind::kOnline;
  s.seats = seats;
  s.humans = humans;
  s.seed = seed;
  return s;
}

struct OnlineCase {
  int seats;
  int humans;
  int fee;
  MyGameMode mode;
  LudoVariant variant;
  std::uint64_t seed;
  BotDifficulty difficulty = BotDifficulty::Hard;
  double jitter = 0;  // seconds of extra table delay, drawn per copy
};
std::ostream& operator<<(std::ostream& o, const OnlineCase& c) {
  return o << c.seats << " seats, " << c.humans << " people, fee " << c.fee << ", mode "
           << ModeText(c.mode) << ", seed " << c.seed;
}

class OnlineGame : public ::testing::TestWithParam<OnlineCase> {};

TEST_P(OnlineGame, EveryDeviceEndsWithTheSameLog) {
  const auto c = GetParam();
  SimSetup setup = Online(c.seats, c.humans, c.seed);
  setup.fee = c.fee;
  setup.mode = c.mode;
  setup.variant = c.variant;
  setup.difficulty = c.difficulty;
  setup.jitter = platform::Seconds(c.jitter);
  setup.habits.idle = 0.02;  // some turn clocks run out, so missed turns are compared too
  LoggedTable t(setup, 1);
  t.table.Start();
  ASSERT_TRUE(t.table.Run());
  const std::string first = t.Log(0);
  EXPECT_EQ(CountLines(first, "\"e\":\"end\""), 1);
  EXPECT_GT(CountLines(first, "\"e\":\"move\""), 0);
  if (c.humans < c.seats) {
    EXPECT_NE(first.find("\"bot\":true"), std::string::npos);
  }
  for (int d = 1; d < t.table.DeviceCount(); ++d)
    EXPECT_EQ(FirstDifference(first, t.Log(d)), "") << "device " << d;
  // The devices agree on the result, not only on the lines.
  for (int d = 1; d < t.table.DeviceCount(); ++d) {
    EXPECT_EQ(t.table.Game(d).Result()->places, t.table.Game(0).Result()->places);
    EXPECT_EQ(t.table.Game(d).Result()->winner, t.table.Game(0).Result()->winner);
  }
  // At most one device claims the win.
  int claims = 0;
  for (int d = 0; d < t.table.DeviceCount(); ++d)
    claims += t.table.Game(d).Result()->localWon ? 1 : 0;
  EXPECT_LE(claims, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, OnlineGame,
    ::testing::Values(
        OnlineCase{2, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, 1},
        OnlineCase{2, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, 2},
        OnlineCase{4, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, 3},
        OnlineCase{4, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, 4},
        OnlineCase{4, 2, 10, MyGameMode::Quick, LudoVariant::kTimer, 5},
        OnlineCase{4, 4, 0, MyGameMode::Master, LudoVariant::kSkill, 6},
        OnlineCase{4, 3, 5, MyGameMode::Master, LudoVariant::kClassic, 7},
        OnlineCase{2, 1, 0, MyGameMode::Quick, LudoVariant::kTimer, 8},
        // Easy computer seats draw from the shared generator on every device.
        OnlineCase{4, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, 9, BotDifficulty::Easy},
        OnlineCase{2, 1, 0, MyGameMode::Quick, LudoVariant::kSkill, 10, BotDifficulty::Easy},
        // A slow, uneven table: devices fall behind one another by up to two seconds,
        // so computer rolls and moves arrive while the previous move still plays.
        OnlineCase{4, 2, 0, MyGameMode::Classic, LudoVariant::kClassic, 12, BotDifficulty::Easy,
                   2.0},
        OnlineCase{4, 3, 0, MyGameMode::Quick, LudoVariant::kTimer, 13, BotDifficulty::Hard, 2.0},
        OnlineCase{2, 2, 0, MyGameMode::Master, LudoVariant::kSkill, 14, BotDifficulty::Hard, 2.0}),
    test_support::StreamedCaseName());

// With no turn clock running out, what is played does not depend on how slow the
// table is: rolls, choices and computer plans come from seeds and shared state only.
TEST(OnlineTable, TableLatencyDoesNotChangeTheGame) {
  for (const int seats : {2, 4}) {
    std::string reference;
    for (const double latency : {0.0, 0.05, 0.3, 1.0}) {
      SimSetup setup = Online(seats, 2, 11);
      setup.habits.idle = 0;
      setup.latency = platform::Seconds(latency);
      if (latency >= 1.0) setup.jitter = platform::Seconds(1.5);
      LoggedTable t(setup, 1);
      t.table.Start();
      ASSERT_TRUE(t.table.Run());
      EXPECT_EQ(FirstDifference(t.Log(0), t.Log(1)), "") << "latency " << latency;
      if (reference.empty()) reference = t.Log(0);
      EXPECT_EQ(FirstDifference(reference, t.Log(0)), "") << seats << " seats, latency " << latency;
    }
  }
}

// The seat of a player id on a device's game.
int SeatOf(const SimTable& t, int device, const std::string& id) {
  return t.Game(device).GetPlayerPosition(id);
}

struct VanishCase {
  int seats;
  int humans;
  int vanishing;  // device that disappears
};
std::ostream& operator<<(std::ostream& o, const VanishCase& c) {
  return o << c.seats << " seats, " << c.humans << " people, device " << c.vanishing
           << " disappears";
}

class DeviceDisappears : public ::testing::TestWithParam<VanishCase> {};

TEST_P(DeviceDisappears, OthersPlayOnAndCountItsMissedTurns) {
  const auto c = GetParam();
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    SimSetup setup = Online(c.seats, c.humans, seed);
    setup.habits.idle = 0;  // only the gone device misses turns
    LoggedTable t(setup, 1);
    t.table.Start();
    ASSERT_TRUE(t.table.RunUntil([&] { return t.table.Game(0).TurnsTaken() >= 12; },
                                 platform::Seconds(3600)));
    const std::string goneId = t.table.Config(c.vanishing).myId;
    const int goneSeat = SeatOf(t.table, 0, goneId);
    const std::size_t before = t.Log(c.vanishing == 0 ? 1 : 0).size();
    t.table.Disappear(c.vanishing);
    ASSERT_TRUE(t.table.Run()) << "seed " << seed;
    std::vector<int> rest;
    for (int d = 0; d < t.table.DeviceCount(); ++d)
      if (t.table.Present(d)) rest.push_back(d);
    ASSERT_FALSE(rest.empty());
    const std::string after = t.Log(rest[0]).substr(before);
    const auto& result = *t.table.Game(rest[0]).Result();
    EXPECT_EQ(result.places.back(), goneSeat) << "seed " << seed;
    if (c.seats == 2) {
      // Once its time-to-live has run out it is gone, and one seat cannot play on.
      EXPECT_EQ(result.why, EndWhy::kLeft) << "seed " << seed;
      continue;
    }
    // Its turns are handed on with a missed turn each until it has lost them all.
    EXPECT_EQ(result.why, EndWhy::kSkips) << "seed " << seed;
    for (int n = 1; n <= 3; ++n) {
      const std::string missed =
          "{\"e\":\"missed\",\"game\":1,\"seat\":" + std::to_string(goneSeat) +
          ",\"count\":" + std::to_string(n) + "}";
      EXPECT_EQ(CountLines(after, missed), 1) << missed << ", seed " << seed;
    }
    for (int d : rest)
      EXPECT_EQ(FirstDifference(t.Log(rest[0]), t.Log(d)), "")
          << "device " << d << ", seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, DeviceDisappears,
                         ::testing::Values(VanishCase{2, 2, 1}, VanishCase{4, 2, 1},
                                           VanishCase{4, 2, 0}, VanishCase{4, 3, 0},
                                           VanishCase{4, 4, 2}),
                         test_support::StreamedCaseName());

TEST(OnlineTable, NewMasterRollsForTheComputerSeatWhenTheMasterLeavesInItsTurn) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    // Seats: "_BOT2" (0), "p1" (1, the master), "p2" (2), "p3" (3).
    SimSetup setup = Online(4, 3, seed);
    setup.habits.idle = 0;
    LoggedTable t(setup, 1);
    t.table.Table()->RecordTraffic(true);
    t.table.Start();
    constexpr int bot = 0;
    // Stop the moment the master's device starts a computer turn: its roll is at
    // least a second away.
    ASSERT_TRUE(t.table.RunUntil(
        [&] {
          return t.table.Game(0).TurnsTaken() >= 6 &&
                 t.table.Game(0).GetCurrentPlayerIndex() == bot;
        },
        platform::Seconds(3600)));
    ASSERT_EQ(SeatOf(t.table, 1, "_BOT2"), bot);
    const std::size_t sentBefore = t.table.Table()->Traffic().size();
    t.table.Leave(0);
    ASSERT_TRUE(t.table.Run()) << "seed " << seed;
    EXPECT_EQ(FirstDifference(t.Log(1), t.Log(2)), "") << "seed " << seed;
    // The new master (member 2, device 1) sent the computer seat's rolls from then on.
    const auto& traffic = t.table.Table()->Traffic();
    bool newMasterRolled = false;
    for (std::size_t i = sentBefore; i < traffic.size(); ++i) {
      EXPECT_FALSE(traffic[i].call == "SyncBotRoll" && traffic[i].sender == 3)
          << "only the master rolls";
      newMasterRolled |= traffic[i].call == "SyncBotRoll" && traffic[i].sender == t.table.Member(1);
    }
    EXPECT_TRUE(newMasterRolled) << "seed " << seed;
  }
}

// Any device, the master included, leaving or disappearing at any point of a game on
// a slow, uneven table: the others always finish, and finish alike.
TEST(OnlineTable, GamesGoOnWhateverDeviceGoesAtWhateverTime) {
  core::SharedRandom pick(2024);
  for (int round = 0; round < 40; ++round) {
    const int seats = pick.Int(0, 1) == 0 ? 2 : 4;
    SimSetup setup = Online(seats, pick.Int(2, seats), 500 + static_cast<std::uint64_t>(round));
    setup.mode = static_cast<MyGameMode>(pick.Int(0, 2));
    setup.variant = static_cast<LudoVariant>(pick.Int(0, 2));
    setup.jitter = platform::Seconds(pick.Int(0, 2) * 0.5);
    setup.habits.idle = 0.02;
    LoggedTable t(setup, 1);
    t.table.Start();
    const int device = pick.Int(0, setup.humans - 1);
    const int atTurn = pick.Int(1, 40);
    const bool leaves = pick.Int(0, 1) == 1;
    const std::string what = "round " + std::to_string(round) + ": " + std::to_string(seats) +
                             " seats, " + std::to_string(setup.humans) + " people, device " +
                             std::to_string(device) + (leaves ? " leaves" : " disappears") +
                             " at turn " + std::to_string(atTurn);
    t.table.RunUntil(
        [&] { return t.table.Game(device).TurnsTaken() >= atTurn || t.table.AllEnded(); },
        platform::Seconds(3600));
    if (leaves)
      t.table.Leave(device);
    else
      t.table.Disappear(device);
    ASSERT_TRUE(t.table.Run()) << what;
    int first = -1;
    for (int d = 0; d < t.table.DeviceCount(); ++d) {
      if (!t.table.Present(d)) continue;
      if (first < 0) first = d;
      EXPECT_EQ(FirstDifference(t.Log(first), t.Log(d)), "") << what << ", device " << d;
    }
  }
}

}  // namespace
}  // namespace ludo
