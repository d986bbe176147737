// A device that starts again in the middle of its game catches up from the game so far:
// played from what a silent member of the table recorded, its table equals the live one.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ludo/sim/ludo_game_log.h"
#include "ludo/sim/sim_table.h"
#include "sim_test_util.h"

namespace ludo {
namespace {

using Kind = match::TableReplay::Entry::Kind;

// A member that only listens, and keeps what the room relayed as a replay.
class Spectator {
 public:
  Spectator(platform::MainLoop& loop, match::InProcessTable& table)
      : loop_(&loop), channel_(&table.Join("Spectator|spectator")) {
    replay_.master = channel_->MasterClient();
    replay_.members = channel_->Members();
    match::TableChannel::Handlers h;
    h.onMessage = [this](const match::TableMessage& msg) { Add(Kind::kMessage).message = msg; };
    h.onMemberLeft = [this](const match::TableMember& m) { Add(Kind::kLeft).member = m; };
    h.onMasterSwitched = [this](int master) { Add(Kind::kMaster).master = master; };
    channel_->SetHandlers(std::move(h));
  }
  // The replay as sent now: each entry with its age.
  match::TableReplay Replay() const {
    match::TableReplay out = replay_;
    for (std::size_t i = 0; i < out.entries.size(); ++i)
      out.entries[i].ageMs = (loop_->Now() - at_[i]).count() / 1000;
    return out;
  }
  match::TableChannel& Channel() { return *channel_; }

 private:
  match::TableReplay::Entry& Add(Kind kind) {
    at_.push_back(loop_->Now());
    replay_.entries.emplace_back();
    replay_.entries.back().kind = kind;
    return replay_.entries.back();
  }
  platform::MainLoop* loop_;
  match::TableChannel* channel_;
  match::TableReplay replay_;
  std::vector<platform::TimePoint> at_;
};

// The room of a device started again as member `member`: the live room as the spectator
// sees it, the replay once, and whatever the game sends kept.
class RestartedChannel final : public match::TableChannel {
 public:
  RestartedChannel(match::TableChannel& room, int member, match::TableReplay replay)
      : room_(&room), member_(member), replay_(std::move(replay)) {}
  int LocalMember() const override { return member_; }
  int MasterClient() const override { return room_->MasterClient(); }
  std::vector<match::TableMember> Members() const override { return room_->Members(); }
  std::optional<std::string> RoomProperty(const std::string& key) const override {
    return room_->RoomProperty(key);
  }
  void SetRoomProperty(const std::string& key, const std::string&) override {
    sent.push_back("property " + key);
  }
  void SendEvent(int code, const std::string&, match::Receivers) override {
    sent.push_back("event " + std::to_string(code));
  }
  void Call(const std::string& method, const std::string&, match::Receivers, bool) override {
    sent.push_back("call " + method);
  }
  void SetHandlers(Handlers) override {}
  std::optional<match::TableReplay> TakeReplay() override {
    auto out = std::move(replay_);
    replay_.reset();
    return out;
  }

  std::vector<std::string> sent;

 private:
  match::TableChannel* room_;
  int member_;
  std::optional<match::TableReplay> replay_;
};

struct Restarted {
  Restarted(const SimTable& table, int device, match::TableChannel& room,
            const match::TableReplay& replay)
      : channel(room, table.Member(device), replay),
        log(out, 1),
        game(loop, table.Config(device), view, &channel) {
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

INSTANTIATE_TEST_SUITE_P(Tables, CatchUpTest,
                         ::testing::Values(Case{2, 2, LudoVariant::kClassic, 0, 0.0},
                                           Case{4, 2, LudoVariant::kClassic, 0, 0.05},
                                           Case{4, 3, LudoVariant::kSkill, 10, 0.02},
                                           Case{2, 1, LudoVariant::kTimer, 10, 0.02}));

}  // namespace
}  // namespace ludo
