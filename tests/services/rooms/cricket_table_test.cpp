// A paid hand-cricket table run by the service: the toss and the computer's numbers come
// from the committed seed, numbers are sealed until the ball closes, members cannot send
// the table's calls, the engine's choice rules hold, and the referee's result is recorded
// once (the backend is a fake answering when the test says).
#include <gtest/gtest.h>

#include "cricket/cricket_messages.h"
#include "cricket/hand_cricket_match.h"
#include "room_rig.h"
#include "rooms/table_referees.h"

namespace rooms::test {
namespace {

// "42" (the master) and either "100" or a computer seat; seats sorted as text, so the
// person "100" is seat 0 and "42" seat 1, and "42" is seat 0 against "_BOT0".
struct CricketTable {
  explicit CricketTable(bool computer, std::string kind = "menu", std::uint32_t ttlMs = 120000) {
    rig.service.SetGameBackend(&games);
    rig.service.SetRefereeFactory(MakeTableReferee);
    CreateRoom create = Named("ct", 2,
                              {{"pc", "50", true},
                               {"m", "HandCricketTwoPlayer50", true},
                               {"tk", kind, false},
                               {"tr", kind == "league" ? "L1" : "", false}});
    create.memberTtlMs = ttlMs;
    a = rig.Host("42", create);
    if (computer)
      rig.Send(a, SendEvent{180, Receivers::kAll, false, "0"});
    else
      b = rig.Guest("100", "ct");
    rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
    EXPECT_EQ(games.opens.size(), 1u);
    SessionOpenAnswer opened;
    opened.outcome = SessionOpenAnswer::Outcome::kOpened;
    opened.gs = "g1";
    opened.firstPrize = 90;
    games.pending.at(0)(opened);
    Wait(0);
  }
  std::vector<ConnId> Live() const { return b ? std::vector<ConnId>{a, b} : std::vector{a}; }
  void Wait(std::int64_t ms) {
    do {
      const std::int64_t step = std::min<std::int64_t>(ms, 1000);
      rig.clock.Advance(step);
      ms -= step;
      for (ConnId id : Live()) rig.Send(id, Ping{0});
      rig.service.Tick();
      for (ConnId id : Live())
        std::erase_if(rig.out.got[id],
                      [](const ServerFrame& f) { return std::holds_alternative<Pong>(f); });
    } while (ms > 0);
  }
  // The service's table calls `id` got, parsed, removing every frame it got.
  std::vector<cricket::CricketMessage> Calls(ConnId id) {
    std::vector<cricket::CricketMessage> out;
    for (const auto& c : rig.All<CallDelivery>(id)) {
      EXPECT_EQ(c.sender, 0) << c.method;
      auto m = cricket::ParseCricketMessage(match::TableMessage{0, 0, c.method, c.payload});
      EXPECT_TRUE(m) << c.method << " " << c.payload;
      if (m) out.push_back(*m);
    }
    rig.Clear(id);
    return out;
  }
  std::string Property(const std::string& key) {
    const Room* room = rig.service.FindRoom("ct");
    const rooms::Property* p = room ? room->FindProperty(key) : nullptr;
    return p ? p->value : "";
  }

  RoomRig rig;
  RecordingGames games;
  ConnId a = 0;
  ConnId b = 0;
};

using cricket::CricketCall;

TEST(CricketTable, TheRevealedSeedReplaysTheTossAndTheComputersNumbersAndTheResultIsRecordedOnce) {
  CricketTable t(true, "league");
  EXPECT_EQ(t.games.opens[0].game, "cricket");
  std::vector<cricket::CricketMessage> seen;
  for (int guard = 0; guard < 400 && t.games.records.empty(); ++guard) {
    for (const auto& m : t.Calls(t.a)) {
      seen.push_back(m);
      // The person chooses 1 to 6 in turn: never a third use within an innings of six.
      if (m.call == CricketCall::kNextBall)
        t.rig.Send(t.a, CricketChoice{static_cast<std::uint8_t>(m.ball),
                                      static_cast<std::uint8_t>((m.ball - 1) % 6 + 1)});
    }
    EXPECT_FALSE(t.rig.LastError(t.a));
    t.Wait(1000);
  }
  ASSERT_EQ(t.games.records.size(), 1u);
  for (const auto& m : t.Calls(t.a)) seen.push_back(m);
  const std::string seedHex = t.Property("diceSeed");
  const auto seed = DiceAuthority::SeedFromHex(seedHex);
  ASSERT_TRUE(seed);
  EXPECT_EQ(DiceAuthority(*seed).SeedHashHex(), t.Property("diceHash"));
  const std::uint64_t word = DiceAuthority(*seed).SeedWord();

  // Replayed with the engine from the seed alone: "42" is seat 0, the computer seat 1.
  ASSERT_FALSE(seen.empty());
  ASSERT_EQ(seen[0].call, CricketCall::kStartGameForAll);
  EXPECT_EQ(seen[0].seat, cricket::TossSeat(word));
  cricket::HandCricketMatch replay;
  replay.Toss(seen[0].seat);
  int shown = 0;
  for (const auto& m : seen) {
    if (m.call != CricketCall::kShowResult) continue;
    ++shown;
    EXPECT_EQ(m.numbers[0], (m.ball - 1) % 6 + 1) << "ball " << m.ball;
    EXPECT_EQ(m.numbers[1], cricket::ComputerNumber(word, m.ball, replay.UsesOf(1)))
        << "ball " << m.ball;
    ASSERT_TRUE(replay.ResolveBall(m.numbers[0], m.numbers[1]));
  }
  ASSERT_TRUE(replay.Result());
  EXPECT_GE(shown, 2);
  const auto& r = *replay.Result();
  const SessionRecordRequest& rec = t.games.records[0];
  EXPECT_EQ(rec.gs, "g1");
  EXPECT_EQ(rec.seed, seedHex);
  EXPECT_EQ(rec.tie, r.winner < 0);
  EXPECT_EQ(rec.places, (r.winner == 1 ? std::vector<int>{1, 0} : std::vector<int>{0, 1}));
  EXPECT_EQ(rec.points, (std::vector<std::int64_t>{r.totals[0], r.totals[1]}));
  // Nothing more is opened, drawn or recorded.
  t.Wait(60000);
  EXPECT_EQ(t.games.records.size(), 1u);
  EXPECT_TRUE(t.Calls(t.a).empty());
}

TEST(CricketTable, NoNumberReachesTheOtherSeatBeforeTheCloseAndMembersCannotSendTheTablesCalls) {
  CricketTable t(false);
  auto calls = t.Calls(t.b);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].call, CricketCall::kStartGameForAll);
  t.Wait(3000);
  calls = t.Calls(t.b);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].call, CricketCall::kNextBall);
  EXPECT_EQ(calls[0].ball, 1);
  t.Calls(t.a);

  t.rig.Send(t.a, CricketChoice{1, 4});
  // Forged table calls: refused, and the other seat gets nothing of them.
  for (const char* forged : {"ReceiveData", "StartGameForAll", "RPC_NextBall", "RPC_ShowResult"}) {
    for (Receivers to : {Receivers::kAll, Receivers::kOthers, Receivers::kMaster}) {
      t.rig.Send(t.b, SendCall{forged, to, false, "1;4"});
      EXPECT_EQ(t.rig.LastError(t.b), ErrorCode::kForbiddenAtPaidTable) << forged;
    }
  }
  t.Wait(9000);
  EXPECT_TRUE(t.rig.out.got[t.b].empty()) << "something reached the other seat before the close";
  t.rig.Send(t.b, CricketChoice{1, 2});
  t.Wait(1000);
  calls = t.Calls(t.b);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(calls[0].call, CricketCall::kShowResult);
  EXPECT_EQ(calls[0].ball, 1);
  // "100" is seat 0, "42" seat 1.
  EXPECT_EQ(calls[0].numbers, (std::array<int, 2>{2, 4}));
  EXPECT_TRUE(t.games.records.empty());

  // A seat that leaves for good forfeits: the stayer is first, recorded once.
  t.rig.Send(t.b, LeaveRoom{});
  t.b = 0;
  t.Wait(1000);
  ASSERT_EQ(t.games.records.size(), 1u);
  EXPECT_EQ(t.games.records[0].places, (std::vector<int>{1, 0}));
  EXPECT_FALSE(t.games.records[0].tie);
}

TEST(CricketTable, ANumberOutsideOneToSixAThirdUseOrForAnotherBallIsRefused) {
  CricketTable t(false);
  t.rig.Send(t.a, CricketChoice{1, 3});
  EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kChoiceRefused) << "before the ball opens";
  t.Wait(3000);  // ball 1 opens
  auto opened = t.Calls(t.a);
  struct Case {
    std::uint8_t ball, number;
  };
  for (const Case c : {Case{1, 0}, Case{1, 7}, Case{1, 255}, Case{2, 3}, Case{0, 3}}) {
    t.rig.Send(t.a, CricketChoice{c.ball, c.number});
    EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kChoiceRefused)
        << "ball " << int(c.ball) << " number " << int(c.number);
  }
  // 3 against 5 (then 6) is never an out: two balls with 3, then a third use is refused.
  for (std::uint8_t ball = 1; ball <= 3; ++ball) {
    if (ball > 1) {
      t.Wait(3000);
      opened = t.Calls(t.a);
    }
    ASSERT_FALSE(opened.empty());
    ASSERT_EQ(opened.back().call, CricketCall::kNextBall);
    ASSERT_EQ(opened.back().ball, ball);
    t.rig.Send(t.b, CricketChoice{ball, static_cast<std::uint8_t>(ball < 3 ? 5 : 6)});
    if (auto e = t.rig.Take<Error>(t.b)) ADD_FAILURE() << e->message;
    t.rig.Send(t.a, CricketChoice{ball, 3});
    if (ball == 3) {
      EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kChoiceRefused) << "a third use";
      break;
    }
    EXPECT_FALSE(t.rig.LastError(t.a));
    t.Wait(10000);
    const auto shown = t.Calls(t.a);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].numbers, (std::array<int, 2>{5, 3}));
  }
}

// Both batters score 1, 1, 2, 2, 3, 3 against 6, 6, 5, 5, 4, 4: 12 runs each, a tie.
TEST(CricketTable, EqualTotalsAreRecordedAsATieWithBothSeatsInSeatOrder) {
  CricketTable t(false);
  const auto start = t.Calls(t.a);
  ASSERT_EQ(start.size(), 1u);
  const int toss = start[0].seat;
  t.Calls(t.b);
  const std::array<int, 6> bat = {1, 1, 2, 2, 3, 3};
  const std::array<int, 6> bowl = {6, 6, 5, 5, 4, 4};
  int balls = 0;
  for (int guard = 0; guard < 400 && t.games.records.empty(); ++guard) {
    for (const auto& m : t.Calls(t.a)) {
      if (m.call != CricketCall::kNextBall) continue;
      ++balls;
      const int batting = m.ball <= 6 ? toss : 1 - toss;
      const std::size_t i = static_cast<std::size_t>((m.ball - 1) % 6);
      // "100" (b) is seat 0, "42" (a) seat 1.
      const auto ball = static_cast<std::uint8_t>(m.ball);
      t.rig.Send(t.b,
                 CricketChoice{ball, static_cast<std::uint8_t>(batting == 0 ? bat[i] : bowl[i])});
      t.rig.Send(t.a,
                 CricketChoice{ball, static_cast<std::uint8_t>(batting == 1 ? bat[i] : bowl[i])});
    }
    t.rig.Clear(t.b);
    t.Wait(1000);
  }
  EXPECT_EQ(balls, 12);
  ASSERT_EQ(t.games.records.size(), 1u);
  EXPECT_TRUE(t.games.records[0].tie);
  EXPECT_EQ(t.games.records[0].places, (std::vector<int>{0, 1}));
  EXPECT_TRUE(t.games.records[0].points.empty()) << "no league points outside a league";
}

TEST(CricketTable, AStartWithoutExactlyTwoSeatsOpensNoSession) {
  RoomRig rig;
  RecordingGames games;
  rig.service.SetGameBackend(&games);
  const ConnId a =
      rig.Host("42", Named("ct", 4, {{"pc", "50", true}, {"m", "HandCricket50", true}}));
  rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
  EXPECT_EQ(rig.LastError(a), ErrorCode::kSessionUnavailable) << "one seat";
  rig.Guest("100", "ct");
  rig.Guest("7", "ct");
  rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
  EXPECT_EQ(rig.LastError(a), ErrorCode::kSessionUnavailable) << "three seats";
  EXPECT_TRUE(games.opens.empty());
}

// Both seats choose 1 to 6 in turn (never a third use in an innings of six), each while
// connected; returns the table's calls as `watch` got them.
std::vector<cricket::CricketMessage> PlayBalls(CricketTable& t, ConnId watch, int balls) {
  std::vector<cricket::CricketMessage> seen;
  int closed = 0;
  for (int guard = 0; guard < 400 && closed < balls && t.games.records.empty(); ++guard) {
    for (const auto& m : t.Calls(watch)) {
      seen.push_back(m);
      if (m.call == CricketCall::kShowResult) ++closed;
      if (m.call != CricketCall::kNextBall) continue;
      for (ConnId id : t.Live())
        t.rig.Send(id, CricketChoice{static_cast<std::uint8_t>(m.ball),
                                     static_cast<std::uint8_t>((m.ball + id) % 6 + 1)});
    }
    for (ConnId id : t.Live())
      if (id != watch) t.rig.Clear(id);
    t.Wait(500);
  }
  return seen;
}

TEST(CricketTable, ASeatAwayWithinItsTimeToLiveChoosesNoneMeanwhileAndResumesAtTheSameBall) {
  CricketTable t(false, "menu", 60000);
  PlayBalls(t, t.a, 2);
  ASSERT_TRUE(t.games.records.empty());
  // "100" (seat 0) loses its connection; "42" plays on.
  t.rig.service.Closed(t.b);
  t.b = 0;
  const auto away = PlayBalls(t, t.a, 2);
  int shownAway = 0;
  for (const auto& m : away) {
    if (m.call != CricketCall::kShowResult) continue;
    ++shownAway;
    EXPECT_EQ(m.numbers[0], 0) << "the away seat chose on ball " << m.ball;
  }
  ASSERT_GE(shownAway, 1);
  EXPECT_TRUE(t.games.records.empty()) << "a seat away within its time-to-live forfeited";

  // The restarted device takes its seat back with the game so far and plays on.
  t.b = t.rig.Connect("100");
  t.rig.Send(t.b, ResumeRoom{"ct"});
  auto joined = t.rig.Take<Joined>(t.b);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->rejoined);
  EXPECT_TRUE(t.rig.Take<ReplayBegin>(t.b));
  t.rig.Clear(t.b);
  const auto after = PlayBalls(t, t.a, 100);
  ASSERT_EQ(t.games.records.size(), 1u);
  // Its numbers count again from the ball that was open when it came back.
  ASSERT_FALSE(after.empty());
  bool chose = false;
  for (const auto& m : after)
    chose = chose || (m.call == CricketCall::kShowResult && m.numbers[0] != 0);
  EXPECT_TRUE(chose);
  t.Wait(60000);
  EXPECT_EQ(t.games.records.size(), 1u);
}

TEST(CricketTable, ASeatAwayPastItsTimeToLiveForfeitsOnceAndNoBallOpensAfter) {
  CricketTable t(false, "menu", 5000);
  PlayBalls(t, t.a, 1);
  t.rig.service.Closed(t.b);  // "100", seat 0
  t.b = 0;
  t.Wait(8000);
  ASSERT_EQ(t.games.records.size(), 1u);
  EXPECT_EQ(t.games.records[0].places, (std::vector<int>{1, 0}));
  EXPECT_FALSE(t.games.records[0].tie);
  t.Calls(t.a);
  t.Wait(60000);
  for (const auto& m : t.Calls(t.a)) EXPECT_NE(m.call, CricketCall::kNextBall);
  EXPECT_EQ(t.games.records.size(), 1u);
}

TEST(CricketTable, AResultReportedInProcessCarriesItsTie) {
  CricketTable t(false);
  ASSERT_TRUE(t.rig.service.ReportResult("ct", {0, 1}, {}, true));
  ASSERT_EQ(t.games.records.size(), 1u);
  EXPECT_TRUE(t.games.records[0].tie);
  EXPECT_FALSE(t.rig.service.ReportResult("ct", {0, 1}, {}, true));
}

}  // namespace
}  // namespace rooms::test
