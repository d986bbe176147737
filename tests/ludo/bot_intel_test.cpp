// The computer player's plans and choices on small fixture tables: a home plan with
// exact rolls, a capture plan against the seat it plays against, the difficulty
// rule, which pawn it moves, and that the plan is the same on every device.
#include "ludo/bot_intel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ludo/ludo_board.h"
#include "ludo/ludo_table_state.h"
#include "support/case_name.h"

namespace ludo {
namespace {

// A table seen from the device of `localId`; seats sorted by id as the game sorts them.
std::unique_ptr<LudoTableState> MakeTable(std::vector<std::string> ids, const std::string& localId,
                                          MyGameMode mode = MyGameMode::Classic) {
  std::sort(ids.begin(), ids.end());
  std::vector<PlayerObject> seats;
  int local = 0;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    seats.emplace_back(ids[i], ids[i]);
    if (ids[i] == localId) local = static_cast<int>(i);
  }
  const int n = static_cast<int>(ids.size());
  return std::make_unique<LudoTableState>(std::move(seats), LudoBoard::AssignSlots(n, local, true),
                                          mode);
}

// Puts a pawn on a track cell (cell ids are the same on every device).
void PlaceOnCell(LudoTableState& t, int seat, int pawn, int cell) {
  auto& p = t.Pawn(seat, pawn);
  for (int i = 0; i <= p.LastIndex(); ++i) {
    if (p.CellAt(i) == cell) {
      t.AddInstantly(p, i);
      return;
    }
  }
  FAIL() << "cell " << cell << " is not on seat " << seat << "'s path";
}

// Seat 0 is the computer ("_BOT0" sorts before "me"), seat 1 the person.
constexpr int kBot = 0;
constexpr int kMe = 1;

struct HomeCase {
  int stepsLeft;
  bool planned;
  int m1, m2, m3;
};
std::ostream& operator<<(std::ostream& o, const HomeCase& c) {
  return o << c.stepsLeft << " steps left";
}

class HomePlan : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomePlan, ExactRollsToHome) {
  const auto c = GetParam();
  auto t = MakeTable({"_BOT0", "me"}, "me");
  auto& pawn = t->Pawn(kBot, 2);
  t->AddInstantly(pawn, pawn.LastIndex() - c.stepsLeft);
  BotIntel intel;
  core::SharedRandom shared(7);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_EQ(pawn.YesHome, c.planned);
  EXPECT_EQ(pawn.IntelBotmove, c.planned);
  EXPECT_EQ(intel.BotMoves1, c.m1);
  EXPECT_EQ(intel.BotMoves2, c.m2);
  EXPECT_EQ(intel.BotMoves3, c.m3);
}

constexpr int N = BotIntel::kNone;
INSTANTIATE_TEST_SUITE_P(StepsLeft, HomePlan,
                         ::testing::Values(HomeCase{1, true, 1, N, N}, HomeCase{4, true, 4, N, N},
                                           HomeCase{6, true, 6, N, N}, HomeCase{7, true, 6, 1, N},
                                           HomeCase{11, true, 6, 5, N}, HomeCase{12, true, 6, 6, 0},
                                           HomeCase{14, true, 6, 6, 2}, HomeCase{17, true, 6, 6, 5},
                                           HomeCase{18, false, N, N, N}),
                         test_support::StreamedCaseName());

TEST(BotIntel, PawnsAtHomeOrInBaseMakeNoHomePlan) {
  auto t = MakeTable({"_BOT0", "me"}, "me");
  t->AddInstantly(t->Pawn(kBot, 0), t->Pawn(kBot, 0).LastIndex());
  BotIntel intel;
  core::SharedRandom shared(1);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_EQ(intel.BotMoves1, BotIntel::kNone);
  for (const auto& p : t->pawns[kBot]) EXPECT_FALSE(p.IntelBotmove);
}

struct CaptureCase {
  BotDifficulty difficulty;
  int distance;  // cells the person's pawn stands ahead of the computer's
  int planned;   // BotMoves1, kNone for no plan
};
std::ostream& operator<<(std::ostream& o, const CaptureCase& c) {
  return o << "difficulty " << static_cast<int>(c.difficulty) << ", distance " << c.distance;
}

class CapturePlan : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(CapturePlan, LandsOnThePersonsPawn) {
  const auto c = GetParam();
  auto t = MakeTable({"_BOT0", "me"}, "me");
  PlaceOnCell(*t, kBot, 1, 10);
  PlaceOnCell(*t, kMe, 0, 10 + c.distance);
  BotIntel intel;
  intel.botDifficulty = c.difficulty;
  intel.IntelPlayerBot = -1;
  core::SharedRandom shared(1);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_EQ(intel.BotMoves1, c.planned);
  const bool made = c.planned != BotIntel::kNone;
  EXPECT_EQ(t->Pawn(kBot, 1).IntelBotmove, made);
  EXPECT_EQ(intel.IntelPlayerBot, made ? kBot : -1);
  EXPECT_EQ(intel.PlannedRoll(kBot), made ? c.planned : 0);
}

INSTANTIATE_TEST_SUITE_P(Difficulty, CapturePlan,
                         ::testing::Values(CaptureCase{BotDifficulty::Hard, 3, 3},
                                           CaptureCase{BotDifficulty::Hard, 6, 6},
                                           CaptureCase{BotDifficulty::Hard, 1, 1},
                                           CaptureCase{BotDifficulty::Hard, 7, N},
                                           CaptureCase{BotDifficulty::Hard, 0, N},
                                           CaptureCase{BotDifficulty::Medium, 4, 4},
                                           CaptureCase{BotDifficulty::Medium, 5, N},
                                           CaptureCase{BotDifficulty::Medium, 6, N}),
                         test_support::StreamedCaseName());

TEST(BotIntel, PersonsPawnBehindIsNoTarget) {
  auto t = MakeTable({"_BOT0", "me"}, "me");
  PlaceOnCell(*t, kBot, 1, 10);
  PlaceOnCell(*t, kMe, 0, 7);  // behind the computer's pawn
  BotIntel intel;
  core::SharedRandom shared(1);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_EQ(intel.BotMoves1, BotIntel::kNone);
}

TEST(BotIntel, HomePlanComesBeforeAnyCapturePlan) {
  auto t = MakeTable({"_BOT0", "me"}, "me");
  auto& home = t->Pawn(kBot, 3);
  t->AddInstantly(home, home.LastIndex() - 5);
  PlaceOnCell(*t, kBot, 1, 10);
  PlaceOnCell(*t, kMe, 0, 12);
  BotIntel intel;
  intel.IntelPlayerBot = -1;
  core::SharedRandom shared(1);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_EQ(intel.BotMoves1, 5);
  EXPECT_TRUE(home.IntelBotmove);
  EXPECT_FALSE(t->Pawn(kBot, 1).IntelBotmove);
  EXPECT_EQ(intel.IntelPlayerBot, -1);  // a home plan names no seat
}

TEST(BotIntel, LaterTargetPawnOverwritesTheCapturePlan) {
  auto t = MakeTable({"_BOT0", "me"}, "me");
  PlaceOnCell(*t, kBot, 0, 10);
  PlaceOnCell(*t, kBot, 1, 30);
  PlaceOnCell(*t, kMe, 0, 12);  // 2 ahead of the first
  PlaceOnCell(*t, kMe, 1, 35);  // 5 ahead of the second
  BotIntel intel;
  core::SharedRandom shared(1);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_EQ(intel.BotMoves1, 5);
  EXPECT_TRUE(t->Pawn(kBot, 0).IntelBotmove);  // marks stay; the roll follows the last
  EXPECT_TRUE(t->Pawn(kBot, 1).IntelBotmove);
}

TEST(BotIntel, NewPlanClearsTheOldMarks) {
  auto t = MakeTable({"_BOT0", "me"}, "me");
  PlaceOnCell(*t, kBot, 0, 10);
  PlaceOnCell(*t, kMe, 0, 12);
  BotIntel intel;
  core::SharedRandom shared(1);
  intel.GetSteps(*t, kBot, shared);
  ASSERT_TRUE(t->Pawn(kBot, 0).IntelBotmove);
  PlaceOnCell(*t, kMe, 0, 20);
  intel.GetSteps(*t, kBot, shared);
  EXPECT_FALSE(t->Pawn(kBot, 0).IntelBotmove);
  EXPECT_EQ(intel.BotMoves1, BotIntel::kNone);
}

struct TargetCase {
  std::vector<std::string> ids;  // in seat order ("A" < "_" < "a")
  int botSeat;
  int target;
};
std::ostream& operator<<(std::ostream& o, const TargetCase& c) {
  o << "computer seat " << c.botSeat << " of";
  for (const auto& id : c.ids) o << ' ' << id;
  return o;
}

class Target : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Target, FirstPersonAfterTheComputerSeat) {
  const auto c = GetParam();
  // The answer must not depend on which device asks.
  for (const auto& local : c.ids) {
    auto t = MakeTable(c.ids, local);
    EXPECT_EQ(BotIntel::TargetSeat(*t, c.botSeat), c.target) << "asked on " << local;
  }
}

INSTANTIATE_TEST_SUITE_P(SeatOrder, Target,
                         ::testing::Values(TargetCase{{"_BOT0", "me"}, 0, 1},
                                           TargetCase{{"_BOT1", "_BOT2", "alice", "bob"}, 0, 2},
                                           TargetCase{{"_BOT1", "_BOT2", "alice", "bob"}, 1, 2},
                                           TargetCase{{"Alice", "_BOT1", "bob", "z_BOT3"}, 1, 2},
                                           TargetCase{{"Alice", "_BOT1", "bob", "z_BOT3"}, 3, 0},
                                           TargetCase{{"_BOT0", "_BOT1"}, 0, -1}),
                         test_support::StreamedCaseName());

// Seats: _BOT1 (0), _BOT2 (1), alice (2), bob (3). Computer seat 1 plays against alice,
// never against bob, on alice's and on bob's device alike.
TEST(BotIntel, PlanAimsAtTheSameSeatOnEveryDevice) {
  for (const std::string local : {"alice", "bob"}) {
    auto t = MakeTable({"_BOT1", "_BOT2", "alice", "bob"}, local);
    PlaceOnCell(*t, 1, 0, 30);
    PlaceOnCell(*t, 3, 0, 20);  // bob: far behind alice, so no pawn of his lands on her
    PlaceOnCell(*t, 2, 0, 34);  // alice: 4 ahead of the computer's pawn
    PlaceOnCell(*t, 2, 1, 21);  // alice: 1 ahead of bob's pawn, which is no computer's
    BotIntel intel;
    core::SharedRandom shared(3);
    intel.GetSteps(*t, 1, shared);
    EXPECT_EQ(intel.BotMoves1, 4) << "on " << local;
    EXPECT_EQ(intel.IntelPlayerBot, 1);
  }
}

TEST(BotIntel, EasyPlansAreTheSameWhereverTheSharedSeedIs) {
  // Many chances: several computer pawns each 1 to 6 cells behind the person's pawns.
  std::vector<int> plans[2];
  for (int device = 0; device < 2; ++device) {
    auto t = MakeTable({"_BOT0", "me"}, device == 0 ? "me" : "_BOT0");
    BotIntel intel;
    intel.botDifficulty = BotDifficulty::Easy;
    core::SharedRandom shared(42);
    for (int round = 0; round < 40; ++round) {
      PlaceOnCell(*t, kBot, 0, 10);
      PlaceOnCell(*t, kBot, 1, 11);
      PlaceOnCell(*t, kMe, 0, 12 + round % 4);
      PlaceOnCell(*t, kMe, 1, 30);
      PlaceOnCell(*t, kBot, 2, 26 + round % 3);
      intel.GetSteps(*t, kBot, shared);
      plans[device].push_back(intel.BotMoves1);
    }
  }
  EXPECT_EQ(plans[0], plans[1]);
  // A fair coin takes some chances and leaves others.
  int taken = 0;
  for (int v : plans[0]) taken += v != BotIntel::kNone;
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 40);
}

TEST(BotIntel, PaidTablesNeverUseAPlannedRoll) {
  BotIntel intel;
  intel.BotMoves1 = 4;
  intel.IntelPlayerBot = 2;
  EXPECT_EQ(intel.PlannedRoll(2, false), 4);
  EXPECT_EQ(intel.PlannedRoll(2, true), 0);
  EXPECT_EQ(intel.PlannedRoll(1, false), 0);  // the plan is for another seat
  intel.BotMoves1 = 0;
  EXPECT_EQ(intel.PlannedRoll(2, false), 0);
}

TEST(BotIntel, MoverIsTheMarkedPawnOnlineElseTheBestScoreEarliestOnTies) {
  auto t = MakeTable({"_BOT0", "me"}, "me");
  // Pawn 0 on a safe start cell (leaving it scores -100); pawns 1 and 2 on plain cells
  // two apart with 2 to play, so pawn 1 would land on pawn 2 (own pawn, 700).
  auto& p0 = t->Pawn(kBot, 0);
  t->AddInstantly(p0, 0);
  PlaceOnCell(*t, kBot, 1, 20);
  PlaceOnCell(*t, kBot, 2, 22);
  PlaceOnCell(*t, kBot, 3, 3);
  std::vector<LudoPawnController*> movable = {&p0, &t->Pawn(kBot, 1), &t->Pawn(kBot, 2),
                                              &t->Pawn(kBot, 3)};
  EXPECT_EQ(BotIntel::ChooseMover(movable, 2, *t, false), &t->Pawn(kBot, 1));
  // Pawns 2 and 3 score alike (0): the earlier one wins.
  std::vector<LudoPawnController*> tie = {&p0, &t->Pawn(kBot, 2), &t->Pawn(kBot, 3)};
  EXPECT_EQ(BotIntel::ChooseMover(tie, 2, *t, false), &t->Pawn(kBot, 2));
  // The plan's mark wins online only.
  t->Pawn(kBot, 3).IntelBotmove = true;
  EXPECT_EQ(BotIntel::ChooseMover(movable, 2, *t, true), &t->Pawn(kBot, 3));
  EXPECT_EQ(BotIntel::ChooseMover(movable, 2, *t, false), &t->Pawn(kBot, 1));
  EXPECT_EQ(BotIntel::ChooseMover({}, 2, *t, true), nullptr);
}

TEST(BotIntel, DelaysStayInTheirRanges) {
  core::SharedRandom shared(5);
  for (int i = 0; i < 200; ++i) {
    const auto roll = BotIntel::RollDelay(shared);
    const auto move = BotIntel::MoveDelay(shared);
    ASSERT_GE(roll, platform::Seconds(1.0));
    ASSERT_LE(roll, platform::Seconds(5.0));
    ASSERT_GE(move, platform::Seconds(1.0));
    ASSERT_LE(move, platform::Seconds(4.0));
  }
}

}  // namespace
}  // namespace ludo
