// Whole games between devices that meet in a room of the real room service: every
// device ends with the same game log, also when a device's connection drops mid-game
// and when the master's device goes for good.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "net_rig.h"
#include "platform/log.h"
#include "rooms/dice_authority.h"
#include "support/case_name.h"

namespace {

using NetTable = ludo::NetSimTable;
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
                      GameCase{2, 1, ludo::MyGameMode::Classic, ludo::LudoVariant::kClassic, 4}),
    test_support::StreamedCaseName());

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

// Drops while frames are on their way to the device (the service has written some
// to the connection before it sees it fail): the rejoin resends exactly what the
// device did not read, and every device still ends alike. The master drops too.
TEST(NetTable, ADeviceDroppedWhileTheTableIsBusyMissesNothing) {
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty());
  auto setup = Online(4, 3, 9);
  NetTable t(rooms.Url(), setup, 1);
  ASSERT_TRUE(t.Ready());
  t.Table().Start();
  int drops = 0;
  for (const int device : {1, 2, 0, 1, 2, 1}) {
    const int member = t.Client(device).LocalMember();
    const int before = t.Client(device).Reconnects();
    const int turns = t.Table().Game(0).TurnsTaken() + 2;
    // Busy: a device sent what has not yet reached every device.
    if (!t.Run([&] { return t.Table().Game(0).TurnsTaken() >= turns && !t.Quiet(); })) break;
    if (t.Table().AllEnded()) break;
    t.Drop(device);
    ++drops;
    // A lost frame would leave the table waiting for it: not quiet again.
    ASSERT_TRUE(t.Run([&] { return t.Client(device).Reconnects() > before && t.Quiet(); }, 30));
    EXPECT_EQ(t.Client(device).LocalMember(), member);
  }
  EXPECT_GE(drops, 4);
  ASSERT_TRUE(t.Run());
  for (int d = 1; d < t.Table().DeviceCount(); ++d)
    EXPECT_EQ(FirstDifference(t.Log(0), t.Log(d)), "") << "device " << d;
}

// The master's device goes for good in a computer seat's turn, before that seat's
// roll: after the member time-to-live the room names a new master, which sends the
// roll that is due, and the others finish alike.
TEST(NetTable, TheMasterGoneHandsOverAndTheNewMasterRollsForTheComputer) {
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty());
  auto setup = Online(4, 3, 11);  // seats "_BOT2" (0), "p1" (master), "p2", "p3"
  setup.habits.idle = 0;
  NetTable::Options options;
  options.memberTtlMs = 300;
  NetTable t(rooms.Url(), setup, 1, options);
  ASSERT_TRUE(t.Ready());
  t.Table().Start();
  // The computer turn has just begun: its roll is at least a second away.
  ASSERT_TRUE(t.Run([&] {
    const auto& g = t.Table().Game(0);
    return g.TurnsTaken() >= 6 && g.GetCurrentPlayerIndex() == g.GetPlayerPosition("_BOT2");
  }));
  ASSERT_EQ(t.Client(1).MasterClient(), t.Client(0).LocalMember());
  const std::size_t sentBefore = t.Traffic().size();
  t.Vanish(0);
  ASSERT_TRUE(t.Run());
  EXPECT_EQ(t.Client(1).MasterClient(), t.Client(1).LocalMember());
  EXPECT_EQ(t.Client(2).MasterClient(), t.Client(1).LocalMember());
  bool newMasterRolled = false;
  for (std::size_t i = sentBefore; i < t.Traffic().size(); ++i) {
    EXPECT_FALSE(t.Traffic()[i].what == "SyncBotRoll" && t.Traffic()[i].device == 2)
        << "only the master rolls for the computer";
    newMasterRolled |= t.Traffic()[i].what == "SyncBotRoll" && t.Traffic()[i].device == 1;
  }
  EXPECT_TRUE(newMasterRolled);
  EXPECT_EQ(FirstDifference(t.Log(1), t.Log(2)), "");
}

// A member that holds no seat joins mid-game and sends what no game should act on:
// an unknown event, a forged roll and move for a seat, a computer roll while not the
// master, malformed payloads. The service stamps it with its own number, so every
// device logs and ignores it, and the game ends alike everywhere.
TEST(NetTable, AMemberWithoutASeatIsIgnored) {
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty());
  platform::ScopedLogCapture log;
  auto setup = Online(2, 2, 5);
  setup.habits.idle = 0;
  NetTable t(rooms.Url(), setup, 1);
  ASSERT_TRUE(t.Ready());
  t.Table().Start();
  ASSERT_TRUE(t.Run([&] { return t.Table().Game(0).TurnsTaken() >= 4 && t.Quiet(); }));

  match::net::RoomClient intruder(t.Pump());
  intruder.Connect(rooms.Url(), ludo::SimIdentity("Eve|e1"));
  intruder.JoinRoom(t.Client(0).RoomName());
  ASSERT_TRUE(ludo::PumpRoomsUntil(t.Pump(), t.Table().Loop(),
                                   [&] { return intruder.InRoom() && intruder.Settled(); }));
  const int seat = t.Table().Game(0).GetCurrentPlayerIndex();
  const std::string s = std::to_string(seat);
  const std::vector<std::pair<int, std::string>> events = {
      {199, "x"},  {50, "6;" + s}, {51, "0;" + s + ";6"}, {172, s + ";0"},
      {178, "p1"}, {50, ";;"},     {51, "a;b;c"}};
  for (const auto& [code, payload] : events) {
    t.ExpectFromOutside();
    intruder.SendEvent(code, match::net::To::kAll, false, payload);
  }
  t.ExpectFromOutside();
  intruder.Call("SyncBotRoll", match::net::To::kAll, false, "6;" + s);
  ASSERT_TRUE(t.Run());
  EXPECT_NE(log.Text().find("ignored event 199"), std::string::npos);
  EXPECT_EQ(FirstDifference(t.Log(0), t.Log(1)), "");
}

// Refusals a device's room client heard from the service.
struct Refusals final : match::net::RoomClient::Listener {
  void OnRefused(int, int code, const std::string&) override { heard.push_back(code); }
  std::vector<int> heard;
};

// At a table with an entry fee the service draws every die: the devices only ask, all
// of them play the service's values alike, and the seed revealed at the end replays
// every roll of the game. A roll a seat's own device forges is refused and plays nowhere.
TEST_P(NetGame, AtAPaidTableEveryRollIsTheServicesAndReplaysFromTheRevealedSeed) {
  const auto c = GetParam();
  RoomsProcess rooms;
  ASSERT_FALSE(rooms.Url().empty());
  auto setup = Online(c.seats, c.humans, c.seed);
  setup.mode = c.mode;
  setup.variant = c.variant;
  setup.fee = 10;
  NetTable t(rooms.Url(), setup, 1);
  ASSERT_TRUE(t.Ready());
  const auto hash = t.Client(0).Properties().find("diceHash");
  ASSERT_NE(hash, t.Client(0).Properties().end()) << "not a paid table";
  Refusals refusals;
  const int forger = t.Table().DeviceCount() - 1;
  t.Client(forger).AddListener(&refusals);
  t.Table().Start();
  ASSERT_TRUE(t.Run([&] { return t.Table().Game(0).TurnsTaken() >= 4 && t.Quiet(); }));
  const int seat = t.Table().Game(forger).myIndex();
  t.Client(forger).SendEvent(50, match::net::To::kAll, false, "6;" + std::to_string(seat));
  ASSERT_TRUE(t.Run());
  t.Client(forger).RemoveListener(&refusals);
  EXPECT_EQ(refusals.heard, std::vector<int>{16}) << "forbidden at paid table";
  for (const auto& sent : t.Traffic())
    EXPECT_TRUE(sent.what != "50" && sent.what != "SyncBotRoll") << "a device sent a roll";
  for (int d = 1; d < t.Table().DeviceCount(); ++d)
    EXPECT_EQ(FirstDifference(t.Log(0), t.Log(d)), "") << "device " << d;

  // The table ends: the seed comes out. The log alone checks the game: its room line names
  // the room and the hash published before any roll, its seed line the revealed seed,
  // which hashes to it and replays every roll of the game.
  const auto revealed = t.RevealDice();
  ASSERT_TRUE(revealed);
  for (int d = 1; d < t.Table().DeviceCount(); ++d)
    EXPECT_EQ(FirstDifference(t.Log(0), t.Log(d)), "") << "device " << d;
  std::string room, seedHash, seedHex;
  std::vector<nlohmann::json> rollLines;
  std::vector<bool> botSeat;
  {
    std::istringstream lines(t.Log(0));
    for (std::string line; std::getline(lines, line);) {
      const auto entry = nlohmann::json::parse(line);
      if (entry["e"] == "start")
        for (const auto& s : entry["seats"]) botSeat.push_back(s["bot"]);
      if (entry["e"] == "room") {
        room = entry["name"];
        seedHash = entry["diceHash"];
      }
      if (entry["e"] == "seed") seedHex = entry["seed"];
      if (entry["e"] == "roll") rollLines.push_back(entry);
    }
  }
  EXPECT_EQ(room, t.RoomName());
  EXPECT_EQ(seedHash, hash->second);
  EXPECT_EQ(seedHex, *revealed);
  const auto seed = rooms::DiceAuthority::SeedFromHex(seedHex);
  ASSERT_TRUE(seed);
  EXPECT_EQ(rooms::DiceAuthority(*seed).SeedHashHex(), seedHash);
  rooms::DiceAuthority replay(*seed);
  int rolls = 0;
  for (const auto& entry : rollLines) {
    const int s = entry["seat"];
    const int expected = botSeat.at(s) ? replay.RollComputer() : replay.RollPerson(s);
    ASSERT_EQ(entry["value"], expected) << "roll " << rolls << " of seat " << s;
    ++rolls;
  }
  EXPECT_GT(rolls, 20);
}

}  // namespace
