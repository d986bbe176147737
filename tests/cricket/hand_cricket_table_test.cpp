// Devices of one table on the virtual clock: the same log everywhere, one opener and
// closer, and calls that do not belong to the game changing nothing.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cricket/hand_cricket_game.h"
#include "cricket/sim/cricket_game_log.h"
#include "cricket/sim/cricket_sim_table.h"
#include "match/in_process/in_process_table.h"
#include "platform/log.h"

namespace cricket {
namespace {

using platform::Seconds;

struct TableCase {
  std::string name;
  int latencyMs;
  int jitterMs;
  CricketHabits habits;
};

class TwoDevices : public ::testing::TestWithParam<TableCase> {};

// Two empty logs would also be equal, so the closing entry is looked for as well. The recorders
// are attached before Start so that the logs cover the game from its beginning.
TEST_P(TwoDevices, WriteTheSameLog) {
  const TableCase& c = GetParam();
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    CricketSimSetup s;
    s.kind = CricketSimKind::kInProcess;
    s.seed = seed;
    // Dividing by 1000.0 turns 80 ms into 0.08 s; an integer division would drop the delay to 0.
    s.latency = Seconds(c.latencyMs / 1000.0);
    s.jitter = Seconds(c.jitterMs / 1000.0);
    s.habits = c.habits;
    CricketSimTable table(s, 1);
    std::ostringstream a, b;
    CricketGameLog logA(a), logB(b);
    table.SetRecorder(0, &logA);
    table.SetRecorder(1, &logB);
    table.Start();
    ASSERT_TRUE(table.Run()) << "seed " << seed;
    EXPECT_EQ(a.str(), b.str()) << "seed " << seed;
    EXPECT_NE(a.str().find("\"e\":\"end\""), std::string::npos);
    EXPECT_EQ(table.Game(0).Ignored(), 0u);  // the master hears no number twice
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TwoDevices,
    ::testing::Values(TableCase{"NoDelay", 0, 0, {0.0, 0.0, 0.0, 0.0}},
                      TableCase{"LatencyAndJitter", 80, 120, {}},
                      TableCase{"LateChoicesAndDoubleTaps", 300, 250, {0.1, 0.4, 0.6, 0.5}}),
    [](const auto& p) { return p.param.name; });

// A view that takes a planned number on each ball and counts what it is told.
struct Plan final : HandCricketView {
  // Both pointers are set after construction, because the game takes the view in its own
  // constructor. They must be in place before the game starts, since OnBallStart uses them.
  platform::MainLoop* loop = nullptr;
  HandCricketGame* game = nullptr;
  int number = 0;  // 0: chooses nothing
  platform::Duration after = Seconds(1.0);
  std::vector<BallOutcome> balls;
  int ends = 0;
  platform::Owner life;
  void OnBallStart(int) override {
    if (number == 0) return;
    // The lambda captures this, so the call is registered with the view's own owner reference.
    // number is read when the delay ends, not when the ball starts.
    loop->CallLater(
        after, [this] { game->Selectrun(number); }, life.Ref());
  }
  void OnBallResult(const BallOutcome& o) override { balls.push_back(o); }
  void OnEnd(const CricketResult&) override { ++ends; }
};

// Two people's devices on an in-process table: member 1 ("2001", seat 0) is the master.
struct Room {
  explicit Room(platform::Duration latency = Seconds(0.05)) {
    match::InProcessTable::Options o;
    o.latency = latency;
    o.seed = 77;
    table = std::make_unique<match::InProcessTable>(loop, o);
    auto& c0 = table->Join("Asha|2001");
    auto& c1 = table->Join("Ravi|2002");
    CricketSeat a{"2001", "Asha", false}, r{"2002", "Ravi", false};
    for (int i = 0; i < 2; ++i) {
      views[i].loop = &loop;
      // Each config names the device's own player first and the opponent second, so the two are
      // mirrored. Their third value is 5 while the table's seed is 77, and the toss test expects
      // the table's.
      games[i] = std::make_unique<HandCricketGame>(
          loop, CricketConfig{i == 0 ? a : r, i == 0 ? r : a, 5, 0}, views[i], i == 0 ? &c0 : &c1);
      views[i].game = games[i].get();
      games[i]->SetRecorder(&logs[i]);
    }
  }
  void Start() {
    for (auto& g : games) g->Start();
  }
  // Runs until both devices have a ball open.
  void ToFirstBall() {
    ASSERT_TRUE(loop.RunUntil([this] { return games[0]->BallRunning() && games[1]->BallRunning(); },
                              Seconds(30)));
  }
  bool RunToEnd() {
    return loop.RunUntil([this] { return games[0]->Result() && games[1]->Result(); }, Seconds(900));
  }

  // Members are destroyed in reverse order, so the games go first, before the logs, views, table
  // and loop they were given. The streams stand before the logs for the same reason.
  platform::MainLoop loop;
  std::unique_ptr<match::InProcessTable> table;
  Plan views[2];
  std::ostringstream out[2];
  CricketGameLog logs[2]{CricketGameLog(out[0]), CricketGameLog(out[1])};
  std::unique_ptr<HandCricketGame> games[2];
};

TEST(HandCricketTable, TheTossIsTheMastersFromTheSharedSeedAndASecondIsIgnored) {
  Room room;
  room.Start();
  room.ToFirstBall();
  const int bat = TossSeat(77);
  EXPECT_EQ(room.games[0]->Match().BattingSeat(), bat);
  EXPECT_EQ(room.games[1]->Match().BattingSeat(), bat);
  // This comes from the master, so it is refused not for its sender but because the toss is
  // already made. It names the other seat, so a device that followed it would show a different
  // batting seat. Sent to all, it adds one ignored call on each device.
  room.table->Channel(1).Call("StartGameForAll", std::to_string(1 - bat), match::Receivers::kAll);
  room.loop.AdvanceBy(Seconds(0.2));
  for (auto& g : room.games) {
    EXPECT_EQ(g->Match().BattingSeat(), bat);
    EXPECT_EQ(g->Ignored(), 1u);
  }
}

TEST(HandCricketTable, OneBallStartsOnceAndAChoiceSurvivesIt) {
  Room room;
  room.views[1].number = 4;
  room.views[1].after = Seconds(0.5);
  room.Start();
  room.ToFirstBall();
  room.loop.AdvanceBy(Seconds(1.0));
  // Only the master opens: the non-master's copy of the opening call is refused.
  room.table->Channel(2).Call("RPC_NextBall", "1", match::Receivers::kAll);
  room.loop.AdvanceBy(Seconds(0.2));
  // Member 2 chose 0.5 s into the ball, before the repeated opening of ball 1 was sent. An opening
  // that restarted the ball could lose that 4 here and in the result.
  EXPECT_EQ(room.games[1]->ChosenHere(), 4);
  ASSERT_TRUE(room.loop.RunUntil([&] { return !room.views[0].balls.empty(); }, Seconds(20)));
  const BallOutcome& o = room.views[0].balls[0];
  EXPECT_EQ(o.batSeat == 1 ? o.bat : o.bowl, 4);
}

TEST(HandCricketTable, ANumberThatReachesTheMasterAfterItsCloseCountsNowhere) {
  Room room(Seconds(1.0));  // the non-master's clock runs a second behind the master's
  room.views[1].number = 3;
  // The opening takes 1 s to arrive, the choice follows 9.5 s later and travels for 1 s more, so
  // it reaches the master about 11.5 s after the ball opened there.
  room.views[1].after = Seconds(9.5);
  room.Start();
  ASSERT_TRUE(room.loop.RunUntil(
      [&] { return !room.views[0].balls.empty() && !room.views[1].balls.empty(); }, Seconds(60)));
  for (int d = 0; d < 2; ++d) {
    const BallOutcome& o = room.views[d].balls[0];
    // Both devices must show 0 for seat 1, even the one where 3 was chosen: the master's close
    // decides, not the local choice.
    EXPECT_EQ(o.batSeat == 1 ? o.bat : o.bowl, 0) << "device " << d;
  }
  EXPECT_EQ(room.games[0]->Ignored(), 1u);  // the late number, logged
}

struct Forged {
  std::string name;
  int member;  // 2: the non-master, 3: a member with no seat
  std::string call;
  std::string payload;
  int code = 0;
};

class ForgedCall : public ::testing::TestWithParam<Forged> {};

TEST_P(ForgedCall, ChangesNothing) {
  const Forged& f = GetParam();
  Room room;
  room.views[0].number = 2;
  room.views[1].number = 5;
  room.Start();
  room.ToFirstBall();
  room.loop.AdvanceBy(Seconds(2.0));  // both chose
  match::TableChannel& intruder =
      f.member == 3 ? room.table->Join("Mallory|2003") : room.table->Channel(f.member);
  const int ball = room.games[0]->OpenBall();
  const double clock = room.games[0]->ClockLeft();
  platform::ScopedLogCapture log;
  for (int i = 0; i < 100; ++i) {  // a flood changes no more than one call
    if (f.code != 0)
      intruder.SendEvent(f.code, f.payload, match::Receivers::kAll);
    else
      intruder.Call(f.call, f.payload, match::Receivers::kAll);
  }
  room.loop.AdvanceBy(Seconds(0.5));
  // Every call is counted; the log holds a bounded number of lines per device.
  EXPECT_GE(room.games[0]->Ignored(), 100u);
  // Lines are counted by their prefix, searching on from one past each match. Each of the two
  // devices may write kLoggedIgnores lines and one more, however many of the 100 calls it ignores.
  std::size_t lines = 0;
  for (std::size_t at = log.Text().find("HandCricket:"); at != std::string::npos;
       at = log.Text().find("HandCricket:", at + 1))
    ++lines;
  EXPECT_LE(lines, 2u * (HandCricketGame::kLoggedIgnores + 1));
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(room.games[d]->OpenBall(), ball);
    EXPECT_EQ(room.games[d]->Match().BallsPlayed(), 0);
    EXPECT_TRUE(room.views[d].balls.empty());
  }
  EXPECT_NEAR(room.games[0]->ClockLeft(), clock - 0.5, 1e-6);
  ASSERT_TRUE(room.loop.RunUntil([&] { return !room.views[1].balls.empty(); }, Seconds(20)));
  for (int d = 0; d < 2; ++d) {
    const BallOutcome& o = room.views[d].balls[0];
    const int seat1 = o.batSeat == 1 ? o.bat : o.bowl;
    // Seat 1 itself chose 5. No forged payload carries a 5, so a forged number that got in would
    // show here.
    EXPECT_EQ(seat1, 5) << "device " << d;
  }
  ASSERT_TRUE(room.RunToEnd());
  EXPECT_EQ(room.out[0].str(), room.out[1].str());
}

// A ReceiveData payload holds the ball and the number. 1;7 fails on the range, 2;3 names a ball
// that is not open, and 1;1 is well formed but comes after seat 1's own choice of 5. The 1;6 from
// member 3 has a valid form and number but a sender without a seat.
INSTANTIATE_TEST_SUITE_P(
    Calls, ForgedCall,
    ::testing::Values(Forged{"ACloseFromTheNonMaster", 2, "RPC_ShowResult", "1;6;6"},
                      Forged{"AnOpenFromTheNonMaster", 2, "RPC_NextBall", "2"},
                      Forged{"ATossFromTheNonMaster", 2, "StartGameForAll", "1"},
                      Forged{"ANumberOutOfRange", 2, "ReceiveData", "1;7"},
                      Forged{"AThousandRuns", 2, "ReceiveData", "1;1000"},
                      Forged{"ANumberForAnotherBall", 2, "ReceiveData", "2;3"},
                      Forged{"ASecondNumberForTheBall", 2, "ReceiveData", "1;1"},
                      Forged{"AMisshapenNumber", 2, "ReceiveData", "1;x"},
                      Forged{"ANegativeNumber", 2, "ReceiveData", "1;-4"},
                      Forged{"ExtraFields", 2, "ReceiveData", "1;3;3"},
                      Forged{"AnUnknownCall", 2, "RPC_Win", "1"},
                      Forged{"ARoomEvent", 2, "", "1;6", 50},
                      Forged{"ANumberFromNoSeat", 3, "ReceiveData", "1;6"},
                      Forged{"ACloseFromNoSeat", 3, "RPC_ShowResult", "1;1;1"}),
    [](const auto& p) { return p.param.name; });

TEST(HandCricketTable, ALeaverForfeitsAndTheGameEndsOnce) {
  Room room;
  room.views[0].number = 6;
  room.views[1].number = 1;
  room.Start();
  // Seat 0 plays 6 and seat 1 plays 1 on both balls, so neither ball is out. The totals are 12 and
  // 0, or 0 and 2, depending on the toss, and so never level.
  ASSERT_TRUE(room.loop.RunUntil([&] { return room.views[1].balls.size() == 2; }, Seconds(60)));
  const int masterTotal = room.games[1]->Match().Total(0);
  const int otherTotal = room.games[1]->Match().Total(1);
  ASSERT_NE(masterTotal, otherTotal);  // someone is ahead: leaving still loses
  // The leaver is the master, so the other device has to reach the forfeit without a further close
  // from it.
  room.games[0]->Leave();
  room.table->Leave(1);
  room.loop.AdvanceBy(Seconds(30));
  for (int d = 0; d < 2; ++d) {
    ASSERT_TRUE(room.games[d]->Result());
    EXPECT_EQ(room.games[d]->Result()->why, EndWhy::kForfeit);
    EXPECT_EQ(room.games[d]->Result()->winner, 1);
    EXPECT_EQ(room.views[d].ends, 1);
  }
  // Leaving after the result must not turn the win into a loss or call OnEnd again.
  room.games[1]->Leave();
  EXPECT_EQ(room.views[1].ends, 1);
  EXPECT_EQ(room.games[1]->Result()->winner, 1);
}

// The settlement a game asks for, counted.
struct CountingSettlement final : HandCricketSettlement {
  int joins = 0, wins = 0, losses = 0;
  // Starts at -1 so that a reported prize of 0 can be told from no report.
  long long prize = -1;
  void JoinFees() override { ++joins; }
  void ReportWin(long long p) override {
    ++wins;
    prize = p;
  }
  void RecordLoss() override { ++losses; }
};

TEST(HandCricketOffline, TheComputerDrawsFromTheSeedWhateverThePersonChose) {
  std::vector<int> firstComputerNumbers;
  for (int person : {1, 3, 6}) {
    platform::MainLoop loop;
    Plan view;
    view.loop = &loop;
    view.number = person;
    // The last two values are the seed and the prize, which the checks below compare with 99 and
    // 18. The opponent's computer flag is passed as false, yet the config read back from the game
    // must have it set.
    CricketConfig c{{"1000", "You", false}, {"_BOT0", "Computer", false}, 99, 18};
    HandCricketGame game(loop, c, view, nullptr);
    view.game = &game;
    CountingSettlement money;
    game.SetSettlement(&money);
    game.Start();
    ASSERT_TRUE(loop.RunUntil([&] { return game.Result().has_value(); }, Seconds(900)));
    ASSERT_FALSE(view.balls.empty());
    EXPECT_TRUE(game.Config().opponent.computer);
    const BallOutcome& o = view.balls[0];
    firstComputerNumbers.push_back(o.batSeat == 1 ? o.bat : o.bowl);
    EXPECT_EQ(money.joins, 1);
    EXPECT_EQ(money.wins + money.losses, 1);
    if (money.wins == 1) {
      EXPECT_EQ(money.prize, 18);
    }
  }
  EXPECT_EQ(firstComputerNumbers[0], ComputerNumber(99, 1, {}));
  EXPECT_EQ(firstComputerNumbers[1], firstComputerNumbers[0]);
  EXPECT_EQ(firstComputerNumbers[2], firstComputerNumbers[0]);
}

TEST(HandCricketOffline, TheDeviceRefusesWhatThePersonMayNotChoose) {
  platform::MainLoop loop;
  Plan view;
  // The view's number stays 0, so it chooses nothing and the Selectrun calls below are the only
  // choices.
  view.loop = &loop;
  CricketConfig c{{"1000", "You", false}, {"_BOT0", "Computer", true}, 4, 0};
  HandCricketGame game(loop, c, view, nullptr);
  view.game = &game;
  game.Start();
  EXPECT_EQ(game.Selectrun(3), Refusal::kNoBall);
  ASSERT_TRUE(loop.RunUntil([&] { return game.BallRunning(); }, Seconds(10)));
  EXPECT_EQ(game.Selectrun(0), Refusal::kOutOfRange);
  EXPECT_EQ(game.Selectrun(7), Refusal::kOutOfRange);
  // The refused 0 and 7 must not use up the ball's single choice, or this 2 would be turned down
  // as already chosen.
  EXPECT_EQ(game.Selectrun(2), Refusal::kNone);
  EXPECT_EQ(game.Selectrun(2), Refusal::kAlreadyChosen);
  EXPECT_EQ(game.Selectrun(5), Refusal::kAlreadyChosen);
  EXPECT_EQ(game.ChosenHere(), 2);
  loop.AdvanceBy(HandCricketGame::kBallTime);
  EXPECT_NE(game.Selectrun(4), Refusal::kNone);  // closed, or resolved already
}

}  // namespace
}  // namespace cricket
