// A paid two-seat table in one process, money and all: the room service with its referee
// opens the session at the backend over loopback; one member leaves for good, the referee
// decides at once, the record settles, and the member who stayed is paid its prize.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "../rooms/room_rig.h"
#include "rooms/game_backend.h"
#include "rooms/ludo_referee.h"
#include "test_support.h"

namespace {

using rooms::test::Named;
using rooms::test::RoomRig;

// The HTTP backend's answers come on its own threads; the room service takes them on the
// test's thread, as the server moves them onto its strand.
class QueuedGames final : public rooms::GameBackend {
 public:
  explicit QueuedGames(std::unique_ptr<rooms::GameBackend> inner) : inner_(std::move(inner)) {}
  void Open(const rooms::SessionOpenRequest& request, Opened done) override {
    inner_->Open(request, [this, done](rooms::SessionOpenAnswer a) { Push([=] { done(a); }); });
  }
  void Renew(const std::string& gs) override { inner_->Renew(gs); }
  void Record(const rooms::SessionRecordRequest& request, Recorded done) override {
    records.push_back(request);
    inner_->Record(request,
                   [this, done](bool ack, bool refused) { Push([=] { done(ack, refused); }); });
  }
  // Runs the answers as they come until `done`, for at most 10 s.
  bool RunUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      std::unique_lock lock(mutex_);
      if (!ready_.wait_until(lock, until, [this] { return !queue_.empty(); })) return done();
      auto next = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      next();
    }
    return true;
  }
  std::vector<rooms::SessionRecordRequest> records;

 private:
  void Push(std::function<void()> f) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(f));
    }
    ready_.notify_one();
  }
  std::unique_ptr<rooms::GameBackend> inner_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

struct LeaverCase {
  const char* what;
  enum class Way { kLeaves, kRejoinsThenLeaves, kTimeToLiveRunsOut } way;
};
using Way = LeaverCase::Way;

class PaidTableLeaver : public ::testing::TestWithParam<LeaverCase> {};

TEST_P(PaidTableLeaver, TheStayerIsPaidAtOnceWhenTheLeaverIsGoneForGood) {
  const LeaverCase c = GetParam();
  api::ApiSettings settings;
  settings.service_key = "room-service-key-for-tests";
  apitest::InProcessServer server(settings);
  auto stayer = server.Register("9000000001", "A");
  auto leaver = server.Register("9000000002", "B");
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
  QueuedGames games(rooms::MakeHttpGameBackend(base, settings.service_key));
  rooms::Limits limits;
  limits.idleTimeoutMs = 1'000'000'000;  // the members below do not ping
  RoomRig rig(limits);
  rig.service.SetGameBackend(&games);
  rig.service.SetRefereeFactory(rooms::MakeLudoReferee);

  const rooms::ConnId a =
      rig.Host(stayer.first, Named("paid", 2,
                                   {{"pc", "30", true},
                                    {"m", "ClassicTwoPlayer30ClassicMode", true},
                                    {"tk", "menu", false}}));
  rooms::ConnId b = rig.Guest(leaver.first, "paid");
  rig.Send(a, rooms::SendEvent{174, rooms::Receivers::kAll, false, ""});
  const rooms::Room* room = rig.service.FindRoom("paid");
  ASSERT_TRUE(games.RunUntil([&] { return room->FindProperty("gs") != nullptr; }));
  const std::string gs = room->FindProperty("gs")->value;
  EXPECT_EQ(room->FindProperty("firstPrize")->value, "54");  // 2 x 30 less 10 %
  // The game begins: the master's names, both members ready.
  rig.Send(a, rooms::SendCall{"SyncNames", rooms::Receivers::kOthers, true, ""});
  for (rooms::ConnId id : {a, b})
    rig.Send(id, rooms::SendEvent{179, rooms::Receivers::kAll, false, "0"});

  auto status = [&](const std::pair<std::string, std::string>& who) {
    return apitest::PostForm(server.port(), "api/gameplay/status",
                             {{"playerid", who.first}, {"gamesession", gs}}, who.second)
        .json;
  };
  if (c.way != Way::kLeaves) {
    // A lost connection is not a leave: the table waits for the member.
    rig.service.Closed(b);
    rig.Wait(60'000, {a});
    EXPECT_TRUE(games.records.empty());
    EXPECT_EQ(status(stayer)["message"], "Win Pending");
  }
  if (c.way == Way::kRejoinsThenLeaves) {
    b = rig.Connect(leaver.first);
    rig.Send(b, rooms::JoinRoom{"paid"});
    ASSERT_TRUE(rig.Take<rooms::Joined>(b).has_value());
    rig.Wait(120'000, {a, b});
    EXPECT_TRUE(games.records.empty());
  }
  if (c.way == Way::kTimeToLiveRunsOut)
    rig.Wait(60'000, {a});  // 120 s away in all: gone
  else
    rig.Send(b, rooms::LeaveRoom{});
  // Decided at once, and sent at once.
  ASSERT_EQ(games.records.size(), 1u);
  ASSERT_TRUE(games.RunUntil([&] { return rig.service.PendingRecords() == 0; }));
  const auto& seats = room->sessionSeats;
  ASSERT_EQ(seats.size(), 2u);
  const int stayerSeat = seats[0] == stayer.first ? 0 : 1;
  EXPECT_EQ(games.records[0].places, (std::vector<int>{stayerSeat, 1 - stayerSeat}));
  EXPECT_FALSE(games.records[0].seed.empty());
  const auto won = status(stayer);
  EXPECT_EQ(won["message"], "User Win Status Update");
  EXPECT_EQ(won["totalcoin"], "124");  // 100 - 30 + 54
  EXPECT_EQ(status(leaver)["message"], "Not Won");
  EXPECT_EQ(server.store().PlayerBalance(std::stoll(leaver.first)), 70);
}

INSTANTIATE_TEST_SUITE_P(Leaves, PaidTableLeaver,
                         ::testing::Values(LeaverCase{"leaves", Way::kLeaves},
                                           LeaverCase{"rejoinsThenLeaves", Way::kRejoinsThenLeaves},
                                           LeaverCase{"timeToLiveRunsOut",
                                                      Way::kTimeToLiveRunsOut}),
                         [](const auto& p) { return std::string(p.param.what); });

}  // namespace
