// Whole games between devices that meet in a room of the real room service: every
// device ends with the same game log, also when a device's connection drops mid-game
// and when the master's device goes for good.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "net_rig.h"

namespace {

using net_test::NetTable;
using net_test::RoomsProcess;

std::string FirstDifference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  std::istringstream ia(a), ib(b);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(ia, la));
    const bool gb = static_cast<bool>(std::getline(ib, lb));
    if (!ga && !gb) return "same lines, different ends";
    if (!ga || !gb || la != lb)
      return "line " + std::to_string(line) + ": " + (ga ? la : "<none>") + " | " +
             (gb ? lb : "<none>");
  }
}

ludo::SimSetup Online(int seats, int humans, std::uint64_t seed) {
  ludo::SimSetup s;
  s.kind = ludo::LudoKind::kOnline;
  s.seats = seats;
  s.humans = humans;
  s.seed = seed;
  s.habits.idle = 0.02;  // some turn clocks run out, so missed turns are compared too
  return s;
}

struct GameCase {
  int seats;
  int humans;
  ludo::MyGameMode mode;
  ludo::LudoVariant variant;
  std::uint64_t seed;
};
std::ostream& operator<<(std::ostream& o, const GameCase& c) {
  return o << c.seats << " seats, " << c.humans << " people, seed " << c.seed;
}

class NetGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(NetGame, EveryDeviceEndsWithTheSameLog) {
  const auto c = GetParam();
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty()) << "the room service did not start";
  auto setup = Online(c.seats, c.humans, c.seed);
  setup.mode = c.mode;
  setup.variant = c.variant;
  NetTable t(rooms.Url(), setup, 1);
  ASSERT_TRUE(t.Ready());
  t.Table().Start();
  ASSERT_TRUE(t.Run());
  const std::string first = t.Log(0);
  EXPECT_NE(first.find("\"e\":\"end\""), std::string::npos);
  EXPECT_NE(first.find("\"e\":\"move\""), std::string::npos);
  for (int d = 1; d < t.Table().DeviceCount(); ++d) {
    EXPECT_EQ(FirstDifference(first, t.Log(d)), "") << "device " << d;
    EXPECT_EQ(t.Table().Game(d).Result()->places, t.Table().Game(0).Result()->places);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, NetGame,
    ::testing::Values(GameCase{2, 2, ludo::MyGameMode::Classic, ludo::LudoVariant::kClassic, 1},
                      GameCase{4, 4, ludo::MyGameMode::Master, ludo::LudoVariant::kSkill, 2},
                      // Computer seats: the master sends their rolls.
                      GameCase{4, 2, ludo::MyGameMode::Quick, ludo::LudoVariant::kTimer, 3},
                      GameCase{2, 1, ludo::MyGameMode::Classic, ludo::LudoVariant::kClassic, 4}));

// A device whose connection fails mid-game reconnects, gets its member number back
// and every frame it missed, and plays on: all devices still end alike.
TEST(NetTable, ADroppedDeviceRejoinsAndTheGameGoesOn) {
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty());
  auto setup = Online(4, 3, 7);
  NetTable t(rooms.Url(), setup, 1);
  ASSERT_TRUE(t.Ready());
  t.Table().Start();
  for (const int turns : {8, 20}) {
    ASSERT_TRUE(t.Run([&] { return t.Table().Game(0).TurnsTaken() >= turns; }));
    ASSERT_TRUE(t.Run([&] { return t.Quiet(); }));
    const int member = t.Client(1).LocalMember();
    const int before = t.Client(1).Reconnects();
    t.Drop(1);
    ASSERT_TRUE(t.Run([&] { return t.Client(1).Reconnects() > before && t.Quiet(); }));
    EXPECT_EQ(t.Client(1).LocalMember(), member) << "the rejoin keeps the member number";
  }
  ASSERT_TRUE(t.Run());
  EXPECT_GE(t.Client(1).Reconnects(), 2);
  for (int d = 1; d < t.Table().DeviceCount(); ++d)
    EXPECT_EQ(FirstDifference(t.Log(0), t.Log(d)), "") << "device " << d;
}

// The master's device goes for good mid-game: after the member time-to-live the room
// names a new master, which rolls for the computer seat from then on.
TEST(NetTable, TheMasterGoneHandsOverAndTheOthersFinishAlike) {
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty());
  auto setup = Online(4, 3, 11);
  NetTable::Options options;
  options.memberTtlMs = 500;
  NetTable t(rooms.Url(), setup, 1, options);
  ASSERT_TRUE(t.Ready());
  t.Table().Start();
  ASSERT_TRUE(t.Run([&] { return t.Table().Game(1).TurnsTaken() >= 10; }));
  const int oldMaster = t.Client(0).LocalMember();
  ASSERT_EQ(t.Client(1).MasterClient(), oldMaster);
  t.Vanish(0);
  ASSERT_TRUE(t.Run());
  EXPECT_EQ(t.Client(1).MasterClient(), t.Client(1).LocalMember());
  EXPECT_EQ(FirstDifference(t.Log(1), t.Log(2)), "");
}

}  // namespace
