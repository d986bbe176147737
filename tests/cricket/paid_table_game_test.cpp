// Devices at a table the service runs (its authority in process): the same log at both
// seats whatever the latency, jitter, late numbers and double taps; members' own copies of
// the table's calls change nothing; a seat's number reaches nobody before the close.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "cricket/cricket_messages.h"
#include "cricket/sim/cricket_game_log.h"
#include "cricket/sim/cricket_sim_table.h"

namespace cricket {
namespace {

using platform::Seconds;

CricketSimSetup Paid(std::uint64_t seed, int latencyMs, int jitterMs, CricketHabits habits = {}) {
  CricketSimSetup s;
  s.kind = CricketSimKind::kPaid;
  s.seed = seed;
  s.latency = Seconds(latencyMs / 1000.0);
  s.jitter = Seconds(jitterMs / 1000.0);
  s.habits = habits;
  return s;
}

struct PaidCase {
  std::string name;
  int latencyMs;
  int jitterMs;
  CricketHabits habits;
};

class PaidTable : public ::testing::TestWithParam<PaidCase> {};

TEST_P(PaidTable, BothSeatsWriteTheSameLogAndTheServiceDecidesEveryBall) {
  const PaidCase& c = GetParam();
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    CricketSimTable table(Paid(seed, c.latencyMs, c.jitterMs, c.habits), 1);
    std::ostringstream a, b;
    CricketGameLog logA(a), logB(b);
    table.SetRecorder(0, &logA);
    table.SetRecorder(1, &logB);
    table.Start();
    ASSERT_TRUE(table.Run()) << "seed " << seed;
    EXPECT_EQ(a.str(), b.str()) << "seed " << seed;
    EXPECT_NE(a.str().find("\"e\":\"end\""), std::string::npos);
    // Both devices' results are the authority's.
    const auto& want = table.Rig()->Authority()->Match().Result();
    ASSERT_TRUE(want);
    for (int d = 0; d < 2; ++d) {
      ASSERT_TRUE(table.Game(d).Result());
      EXPECT_EQ(table.Game(d).Result()->totals, want->totals);
      EXPECT_EQ(table.Game(d).Result()->winner, want->winner);
      EXPECT_EQ(table.Game(d).Ignored(), 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PaidTable,
    ::testing::Values(PaidCase{"NoDelay", 0, 0, {0.0, 0.0, 0.0, 0.0}},
                      PaidCase{"LatencyAndJitter", 80, 120, {}},
                      PaidCase{"LateChoicesAndDoubleTaps", 300, 400, {0.1, 0.4, 0.6, 0.5}}),
    [](const auto& p) { return p.param.name; });

TEST(PaidTable, NoNumberReachesTheOtherSeatBeforeTheClose) {
  CricketSimTable table(Paid(7, 50, 30, {0.0, 0.0, 0.0, 0.0}), 1);
  table.Table()->RecordTraffic(true);
  table.Start();
  ASSERT_TRUE(table.Run());
  // The members sent nothing to each other: every number went to the service alone.
  EXPECT_TRUE(table.Table()->Traffic().empty());
  // And each number it kept was shown only by that ball's close, after it arrived.
  const auto& closes = table.Rig()->Closes();
  ASSERT_FALSE(table.Rig()->KeptNumbers().empty());
  for (const auto& k : table.Rig()->KeptNumbers()) {
    ASSERT_LE(static_cast<std::size_t>(k.ball), closes.size());
    EXPECT_LT(k.at, closes[static_cast<std::size_t>(k.ball) - 1]) << "ball " << k.ball;
  }
}

// A member's own copy of a table call: each would end or skew the game if a device took it.
struct Forged {
  std::string name;
  std::string method;
  std::string payload;
};

class ForgedAtPaidTable : public ::testing::TestWithParam<Forged> {};

TEST_P(ForgedAtPaidTable, ChangesNothing) {
  const Forged& f = GetParam();
  std::ostringstream plain;
  {
    CricketSimTable table(Paid(11, 40, 20), 1);
    CricketGameLog log(plain);
    table.SetRecorder(0, &log);
    table.Start();
    ASSERT_TRUE(table.Run());
  }
  CricketSimTable table(Paid(11, 40, 20), 1);
  std::ostringstream a, b;
  CricketGameLog logA(a), logB(b);
  table.SetRecorder(0, &logA);
  table.SetRecorder(1, &logB);
  table.Start();
  // The master member forges at once and on every ball thereafter, to all.
  auto& loop = table.Loop();
  match::TableChannel& forger = table.Table()->Channel(1);
  for (int k = 0; k < 40; ++k)
    loop.CallLater(Seconds(0.5 + k * 3.1),
                   [&forger, f] { forger.Call(f.method, f.payload, match::Receivers::kAll); });
  ASSERT_TRUE(table.Run());
  EXPECT_EQ(a.str(), plain.str());
  EXPECT_EQ(b.str(), plain.str());
  EXPECT_GT(table.Game(1).Ignored(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Calls, ForgedAtPaidTable,
                         ::testing::Values(Forged{"Toss", "StartGameForAll", "1"},
                                           Forged{"NextBall", "RPC_NextBall", "1"},
                                           Forged{"Result", "RPC_ShowResult", "1;6;6"},
                                           Forged{"ANumber", "ReceiveData", "1;6"}),
                         [](const auto& p) { return p.param.name; });

TEST(PaidTable, ALeaverForfeitsAndTheGameEndsOnceAtBothSeats) {
  CricketSimTable table(Paid(5, 40, 10), 1);
  std::ostringstream a, b;
  CricketGameLog logA(a), logB(b);
  table.SetRecorder(0, &logA);
  table.SetRecorder(1, &logB);
  table.Start();
  table.Loop().RunUntil([] { return false; }, Seconds(30));
  ASSERT_FALSE(table.Game(1).Result());
  table.Leave(1);
  ASSERT_TRUE(table.Run());
  ASSERT_TRUE(table.Game(0).Result());
  EXPECT_EQ(table.Game(0).Result()->why, EndWhy::kForfeit);
  EXPECT_EQ(table.Game(0).Result()->winner, table.Game(0).MySeat());
  EXPECT_EQ(table.Rig()->Authority()->Match().Result()->winner, table.Game(0).MySeat());
  table.Loop().RunUntil([] { return false; }, Seconds(120));
  std::size_t ends = 0;
  for (std::size_t at = 0; (at = a.str().find("\"e\":\"end\"", at)) != std::string::npos; ++at)
    ++ends;
  EXPECT_EQ(ends, 1u);
}

}  // namespace
}  // namespace cricket
