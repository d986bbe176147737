// The service's referee at a paid table: devices (the client's game logic with simulated
// people) play through the service with its dice; the fake backend gets exactly one record
// with the devices' places and the seed reveal, whatever a member without a seat sends.
#include <gtest/gtest.h>

#include "referee_rig.h"
#include "support/case_name.h"

namespace rooms::test {
namespace {

struct TableCase {
  int seats;
  int humans;
  const char* key;  // the matching key "m"
  ludo::MyGameMode mode;
  ludo::LudoVariant variant;
  bool forger;          // a member without a seat sends forged and malformed messages
  int leaver = -1;      // the device whose member leaves the room for good, if any
  int leaveAtTurn = 0;  // once the master's game has seen this many turns
};

class RefereeTest : public ::testing::TestWithParam<TableCase> {};

TEST_P(RefereeTest, APaidTablePlayedToItsEndGivesOneRecordWithTheDevicesPlaces) {
  const auto c = GetParam();
  RoomRig rig(QuietLimits());
  RecordingGames games;
  rig.service.SetGameBackend(&games);
  rig.service.SetRefereeFactory(MakeLudoReferee);
  platform::MainLoop loop;

  const std::vector<std::string> ids = {"P1", "P2", "P3", "P4"};
  std::vector<ConnId> conns;
  conns.push_back(
      rig.Host(ids[0], Named("paid", 4, {{"pc", "20", true}, {"m", c.key, false}, {"fp", "1"}})));
  for (int h = 1; h < c.humans; ++h) conns.push_back(rig.Guest(ids[h], "paid"));
  for (int slot = c.humans - 1; slot < c.seats - 1; ++slot)
    rig.Send(conns[0],
             rooms::SendEvent{180, Receivers::kAll, false, "[" + std::to_string(slot) + "]"});
  rig.Send(conns[0], rooms::SendEvent{174, Receivers::kAll, false, ""});
  ASSERT_EQ(games.pending.size(), 1u);
  games.pending[0](SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 36, -1});
  for (ConnId id : conns) rig.Clear(id);

  std::vector<std::unique_ptr<Device>> devices;
  std::vector<std::unique_ptr<ludo::SimulatedPerson>> people;
  std::vector<std::unique_ptr<ludo::GameGUIController>> games_;
  for (int d = 0; d < c.humans; ++d) {
    ludo::LudoConfig config;
    config.type = c.seats == 2 ? ludo::MyGameType::TwoPlayer : ludo::MyGameType::FourPlayer;
    config.mode = c.mode;
    config.variant = c.variant;
    config.payoutCoins = 20;
    config.firstplaceprize = 36;
    config.firstPlayerInGame = 1;
    config.roomOwner = d == 0;
    config.myId = ids[d];
    config.nameMy = "Name";
    int slot = 0;
    for (int o = 0; o < c.humans; ++o)
      if (o != d) config.opponentsIDs[slot++] = ids[o];
    for (; slot < c.seats - 1; ++slot) config.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
    config.tableSeed = 1000 + d;  // the master's reaches the room as "seed"
    devices.push_back(std::make_unique<Device>(rig, loop, conns[d], "paid"));
    ludo::SimulatedPerson::Habits habits;
    habits.idle = 0;
    people.push_back(std::make_unique<ludo::SimulatedPerson>(loop, 50 + d, habits));
    games_.push_back(std::make_unique<ludo::GameGUIController>(
        loop, config, *people.back(), devices.back().get(), devices.back().get()));
    devices.back()->game = games_.back().get();
    people.back()->Attach(*games_.back());
  }
  ConnId forger = 0;
  if (c.forger) {
    forger = rig.Guest("X9", "paid");
    // Every few seconds of play, what a member without a seat might try.
    loop.CallEvery(platform::Seconds(7.0), [&] {
      for (const auto& [code, payload] : std::vector<std::pair<int, std::string>>{{51, "0;0;6"},
                                                                                  {51, "9;9;9"},
                                                                                  {172, "0;0"},
                                                                                  {172, "1"},
                                                                                  {172, "x"},
                                                                                  {178, "P1"},
                                                                                  {178, "P2"},
                                                                                  {178, ""},
                                                                                  {52, "0;0"},
                                                                                  {179, "0"}})
        rig.Send(forger, rooms::SendEvent{static_cast<std::uint8_t>(code), Receivers::kAll, false,
                                          payload});
      for (const auto& [method, payload] : std::vector<std::pair<std::string, std::string>>{
               {"SyncNames", ""}, {"SynClock", "0;1"}, {"SynClock", ";;"}, {"SyncBotRoll", "6;1"}})
        rig.Send(forger, SendCall{method, Receivers::kAll, false, payload});
      rig.Clear(forger);
    });
  }
  for (auto& g : games_) g->Start();

  auto ended = [&] {
    for (auto& g : games_)
      if (g && !g->Result()) return false;
    return !games.records.empty();
  };
  std::string leaverId;
  std::int64_t leftAtMs = -1;
  std::int64_t recordedAtMs = -1;
  std::int64_t syncedMs = 0;
  for (;;) {
    if (c.leaver >= 0 && leftAtMs < 0 && games_[0]->TurnsTaken() >= c.leaveAtTurn &&
        !games_[c.leaver]->Result()) {
      // The member leaves for good; its device is shut.
      leaverId = ids[c.leaver];
      people[c.leaver]->Stop();
      games_[c.leaver].reset();
      rig.Send(conns[c.leaver], LeaveRoom{});
      leftAtMs = rig.clock.NowMs();
    }
    if (recordedAtMs < 0 && !games.records.empty()) recordedAtMs = rig.clock.NowMs();
    for (std::size_t d = 0; d < devices.size(); ++d)
      if (games_[d]) devices[d]->Pump();
    if (ended() || loop.Now() >= platform::Seconds(6 * 3600.0) || !loop.RunNext()) break;
    const std::int64_t nowMs = loop.Now().count() / 1000;
    rig.clock.Advance(nowMs - syncedMs);
    syncedMs = nowMs;
    rig.service.Tick();
  }
  if (recordedAtMs < 0 && !games.records.empty()) recordedAtMs = rig.clock.NowMs();
  // The referee's own roll and move delays run on the service's clock: let it pass.
  rig.Wait(120'000, {});
  ASSERT_TRUE(ended());

  ASSERT_EQ(games.records.size(), 1u);
  const auto& record = games.records[0];
  EXPECT_EQ(record.gs, "77");
  // The session's seats and the engine's are both the ids in text order.
  for (auto& g : games_) {
    if (g) {
      EXPECT_EQ(record.places, g->Result()->places);
    }
  }
  if (c.leaver >= 0) {
    ASSERT_GE(leftAtMs, 0) << "the game ended before the leave";
    const auto& seats = rig.service.FindRoom("paid")->sessionSeats;
    const int leaverSeat =
        static_cast<int>(std::find(seats.begin(), seats.end(), leaverId) - seats.begin());
    EXPECT_EQ(record.places.back(), leaverSeat) << "the leaver loses";
    if (c.humans == 2 && c.seats == 2) {
      // Decided at once: at most a roll and a move still played.
      ASSERT_GE(recordedAtMs, 0);
      EXPECT_LE(recordedAtMs - leftAtMs, 5000);
      for (auto& g : games_) {
        if (g) {
          EXPECT_TRUE(g->Result()->localWon);
        }
      }
    }
  }
  EXPECT_TRUE(record.points.empty());
  const Room* room = rig.service.FindRoom("paid");
  ASSERT_NE(room, nullptr);
  EXPECT_FALSE(record.seed.empty());
  EXPECT_EQ(record.seed, room->record->seed);
  games_.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RefereeTest,
    ::testing::Values(TableCase{2, 2, "ClassicTwoPlayer20ClassicMode", ludo::MyGameMode::Classic,
                                ludo::LudoVariant::kClassic, false},
                      TableCase{4, 2, "QuickFourPlayer20TimerMode", ludo::MyGameMode::Quick,
                                ludo::LudoVariant::kTimer, false},
                      TableCase{4, 4, "MasterFourPlayer20SkillMode", ludo::MyGameMode::Master,
                                ludo::LudoVariant::kSkill, false},
                      TableCase{2, 2, "ClassicTwoPlayer20ClassicMode", ludo::MyGameMode::Classic,
                                ludo::LudoVariant::kClassic, true},
                      // A member leaves: at two seats the stayer wins at once; at four the
                      // game goes on and the leaver is last.
                      TableCase{2, 2, "ClassicTwoPlayer20ClassicMode", ludo::MyGameMode::Classic,
                                ludo::LudoVariant::kClassic, false, 1, 9},
                      TableCase{2, 2, "ClassicTwoPlayer20ClassicMode", ludo::MyGameMode::Classic,
                                ludo::LudoVariant::kClassic, false, 0, 14},
                      TableCase{4, 4, "ClassicFourPlayer20ClassicMode", ludo::MyGameMode::Classic,
                                ludo::LudoVariant::kClassic, false, 2, 11}),
    [](const ::testing::TestParamInfo<TableCase>& row) {
      const TableCase& c = row.param;
      std::string name = std::string(c.key) + " " + std::to_string(c.humans) + " people";
      if (c.forger) name += " and a forger";
      if (c.leaver >= 0)
        name += " device " + std::to_string(c.leaver) + " leaves at turn " +
                std::to_string(c.leaveAtTurn);
      return test_support::CaseName(name);
    });

}  // namespace
}  // namespace rooms::test
