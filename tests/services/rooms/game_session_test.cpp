// A paid table's start waits for its game session: the backend (a fake here, answering when
// the test says) charges the seats, the service sets "gs" and "firstPrize", then relays the
// start; a seat that cannot pay is told and removed, and nothing starts.
#include <gtest/gtest.h>

#include "room_rig.h"

namespace rooms::test {
namespace {

class FakeGames final : public GameBackend {
 public:
  void Open(const SessionOpenRequest& request, Opened done) override {
    opens.push_back(request);
    pending.push_back(std::move(done));
  }
  void Renew(const std::string& gs) override { renewed.push_back(gs); }
  void Record(const SessionRecordRequest& request, Recorded done) override {
    records.push_back(request);
    recordAnswers.push_back(std::move(done));
  }

  std::vector<SessionOpenRequest> opens;
  std::vector<Opened> pending;
  std::vector<std::string> renewed;
  std::vector<SessionRecordRequest> records;
  std::vector<Recorded> recordAnswers;
};

struct PaidTable {
  explicit PaidTable(bool backend = true) {
    if (backend) rig.service.SetGameBackend(&games);
    a = rig.Host("42", Named("paid", 4, {{"pc", "50", true}}));
    b = rig.Guest("100", "paid");
    // The master fills two slots with computer seats.
    rig.Send(a, SendEvent{180, Receivers::kAll, false, "[1]"});
    rig.Send(a, SendEvent{180, Receivers::kAll, false, "[2]"});
    rig.Clear(a);
    rig.Clear(b);
  }
  std::vector<EventDelivery> Starts(ConnId id) {
    std::vector<EventDelivery> out;
    for (const auto& e : rig.All<EventDelivery>(id))
      if (e.code == 174) out.push_back(e);
    return out;
  }

  RoomRig rig;
  FakeGames games;
  ConnId a = 0;
  ConnId b = 0;
};

TEST(GameSession, TheStartIsRelayedOnlyAfterTheSessionIsOpenWithItsProperties) {
  PaidTable t;
  t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
  t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});  // sent again while opening
  ASSERT_EQ(t.games.opens.size(), 1u);
  const SessionOpenRequest& open = t.games.opens[0];
  EXPECT_EQ(open.stake, 50);
  EXPECT_EQ(open.kind, "private");  // a named room that does not say its kind
  // Seats as the engine orders them: ids as text ("100" < "42"), computer seats after.
  EXPECT_EQ(open.seats, (std::vector<std::string>{"100", "42", "", ""}));
  EXPECT_TRUE(t.Starts(t.b).empty());

  t.games.pending[0](SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 180, -1});
  const Room* room = t.rig.service.FindRoom("paid");
  ASSERT_NE(room, nullptr);
  ASSERT_NE(room->FindProperty("gs"), nullptr);
  EXPECT_EQ(room->FindProperty("gs")->value, "77");
  EXPECT_EQ(room->FindProperty("firstPrize")->value, "180");
  for (ConnId id : {t.a, t.b}) {
    // The properties arrive before the start.
    auto& got = t.rig.out.got[id];
    auto props = std::find_if(got.begin(), got.end(), [](const ServerFrame& f) {
      return std::holds_alternative<PropertiesChanged>(f);
    });
    auto start = std::find_if(got.begin(), got.end(), [](const ServerFrame& f) {
      auto* e = std::get_if<EventDelivery>(&f);
      return e != nullptr && e->code == 174;
    });
    ASSERT_NE(props, got.end());
    ASSERT_NE(start, got.end());
    EXPECT_LT(props - got.begin(), start - got.begin());
  }
  EXPECT_EQ(t.Starts(t.b).size(), 1u);
  // Once open, a start is relayed at once; and the session is renewed each minute.
  t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
  EXPECT_EQ(t.Starts(t.b).size(), 2u);
  t.rig.Wait(60'000, {t.a, t.b});
  EXPECT_EQ(t.games.renewed, (std::vector<std::string>{"77"}));
}

TEST(GameSession, ASeatThatCannotPayIsToldAndRemovedAndNothingStarts) {
  PaidTable t;
  t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
  ASSERT_EQ(t.games.pending.size(), 1u);
  t.games.pending[0](SessionOpenAnswer{SessionOpenAnswer::Outcome::kCannotPay, "", 0, 1});
  EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kInsufficientBalance);
  const Room* room = t.rig.service.FindRoom("paid");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->members.size(), 1u);
  EXPECT_EQ(room->members.begin()->second.playerId, "100");
  EXPECT_EQ(room->FindProperty("gs"), nullptr);
  EXPECT_TRUE(t.Starts(t.b).empty());
  // A failed backend tells the starter; a new start opens again.
  t.rig.Send(t.b, SendEvent{174, Receivers::kAll, false, ""});
  ASSERT_EQ(t.games.pending.size(), 2u);
  EXPECT_NE(t.games.opens[1].key, t.games.opens[0].key);
  t.games.pending[1](SessionOpenAnswer{});
  EXPECT_EQ(t.rig.LastError(t.b), ErrorCode::kSessionUnavailable);
  EXPECT_TRUE(t.Starts(t.b).empty());
}

TEST(GameSession, TheRecordIsResentUntilAcknowledgedWithTheSeedReveal) {
  PaidTable t;
  t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
  t.games.pending[0](SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 180, -1});
  EXPECT_FALSE(t.rig.service.ReportResult("nowhere", {0, 1, 2, 3}, {}));
  ASSERT_TRUE(t.rig.service.ReportResult("paid", {2, 0, 1, 3}, {}));
  EXPECT_FALSE(t.rig.service.ReportResult("paid", {0, 1, 2, 3}, {}));  // once
  const Room* room = t.rig.service.FindRoom("paid");
  ASSERT_TRUE(room->ended);
  ASSERT_EQ(t.games.records.size(), 1u);
  EXPECT_EQ(t.games.records[0].gs, "77");
  EXPECT_EQ(t.games.records[0].places, (std::vector<int>{2, 0, 1, 3}));
  EXPECT_EQ(t.games.records[0].seed, room->record->seed);
  EXPECT_FALSE(t.games.records[0].seed.empty());
  // Failed twice: sent again after 1 s, then after 2 s; nothing in between.
  t.games.recordAnswers[0](false, false);
  t.rig.Wait(999, {t.a, t.b});
  EXPECT_EQ(t.games.records.size(), 1u);
  t.rig.Wait(1, {t.a, t.b});
  ASSERT_EQ(t.games.records.size(), 2u);
  t.games.recordAnswers[1](false, false);
  t.rig.Wait(1999, {t.a, t.b});
  EXPECT_EQ(t.games.records.size(), 2u);
  // The room may go meanwhile; the record stays until acknowledged.
  t.rig.Send(t.a, LeaveRoom{});
  t.rig.Send(t.b, LeaveRoom{});
  t.rig.Wait(1, {t.a, t.b});
  ASSERT_EQ(t.games.records.size(), 3u);
  EXPECT_EQ(t.games.records[2].places, t.games.records[0].places);
  t.games.recordAnswers[2](true, false);
  EXPECT_EQ(t.rig.service.PendingRecords(), 0u);
  t.rig.Wait(200'000, {t.a, t.b});
  EXPECT_EQ(t.games.records.size(), 3u);
}

// The session is opened with the table's kind and its contest, challenge or league id; a
// room that does not say is a menu table when random matchmaking made it, else private.
TEST(GameSession, TheSessionIsOpenedWithTheTablesKind) {
  struct Case {
    bool random;  // created without a name
    std::vector<Property> kind;
    const char* opened;
    const char* ref;
  };
  const Case cases[] = {
      {true, {}, "menu", ""},
      {false, {}, "private", ""},
      {true, {{"tk", "menu", false}}, "menu", ""},
      {true, {{"tk", "contest", false}, {"tr", "7", false}}, "contest", "7"},
      {false, {{"tk", "challenge", false}, {"tr", "8", false}}, "challenge", "8"},
      {true, {{"tk", "league", false}, {"tr", "L1", false}}, "league", "L1"},
      {false, {{"tk", "private", false}}, "private", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.random ? "random " : "named ") + c.opened);
    RoomRig rig;
    FakeGames games;
    rig.service.SetGameBackend(&games);
    std::vector<Property> props = {{"pc", "50", true}};
    props.insert(props.end(), c.kind.begin(), c.kind.end());
    CreateRoom create = Named(c.random ? "" : "named", 2, props);
    const ConnId a = rig.Connect("42");
    rig.Send(a, create);
    const auto joined = rig.Take<Joined>(a);
    ASSERT_TRUE(joined.has_value());
    rig.Guest("100", joined->room);
    rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
    ASSERT_EQ(games.opens.size(), 1u);
    EXPECT_EQ(games.opens[0].kind, c.opened);
    EXPECT_EQ(games.opens[0].ref, c.ref);
  }
}

// The seats the start fixed ("100", "42", two computer seats): a person rolls its own seat
// only and the master the computer seats only; a member without a seat, another's seat or
// one past the table is refused and nothing is drawn. With a backend the session's open
// fixes the seats, without one the relayed start.
TEST(GameSession, ARollIsAskedOnlyForTheAskersOwnSeatOrByTheMasterForAComputerSeat) {
  struct Ask {
    int who;  // 0: the master "42" (seat 1), 1: "100" (seat 0), 2: a member without a seat
    std::uint8_t seat;
    bool computer;
    std::optional<ErrorCode> refused;
  };
  const Ask asks[] = {
      {1, 1, false, ErrorCode::kSeatTaken},  // the master's seat
      {0, 1, false, std::nullopt},           // which its owner still rolls
      {1, 0, false, std::nullopt},
      {0, 0, false, ErrorCode::kSeatTaken},
      {2, 0, false, ErrorCode::kSeatTaken},
      {2, 2, true, ErrorCode::kNotMaster},
      {1, 3, true, ErrorCode::kNotMaster},
      {0, 2, true, std::nullopt},
      {0, 3, false, ErrorCode::kSeatTaken},  // a computer seat, asked as a person's
      {0, 1, true, ErrorCode::kSeatTaken},   // a person's seat, asked as a computer's
      {0, 4, true, ErrorCode::kSeatTaken},
      {0, 200, false, ErrorCode::kSeatTaken},
      {1, 200, false, ErrorCode::kSeatTaken},
  };
  for (const bool backend : {true, false}) {
    SCOPED_TRACE(backend ? "with a session" : "without a backend");
    PaidTable t(backend);
    if (backend) {
      t.rig.Send(t.a, RollRequest{1, false});
      EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kSeatTaken) << "no seats before the start";
    }
    t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
    if (backend)
      t.games.pending.at(0)(SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 180, -1});
    const ConnId stranger = t.rig.Guest("X9", "paid");
    const ConnId conns[] = {t.a, t.b, stranger};
    auto rolls = [&] {
      std::size_t n = 0;
      for (const auto& e : t.rig.service.FindRecord("paid")->entries) n += e.what == "roll";
      return n;
    };
    for (const Ask& ask : asks) {
      SCOPED_TRACE(std::to_string(ask.who) + " asks seat " + std::to_string(ask.seat) +
                   (ask.computer ? " (computer)" : ""));
      const ConnId who = conns[ask.who];
      for (ConnId id : conns) t.rig.Clear(id);
      const std::size_t before = rolls();
      t.rig.Send(who, RollRequest{ask.seat, ask.computer});
      if (ask.refused) {
        EXPECT_EQ(t.rig.LastError(who), ask.refused);
        EXPECT_EQ(rolls(), before) << "nothing drawn";
        EXPECT_TRUE(t.rig.out.got[t.b].empty() || ask.who == 1) << "nothing relayed";
        continue;
      }
      EXPECT_EQ(rolls(), before + 1);
      const std::string tail = ";" + std::to_string(ask.seat);
      if (ask.computer) {
        const auto call = t.rig.Take<CallDelivery>(t.b);
        ASSERT_TRUE(call);
        EXPECT_TRUE(call->payload.ends_with(tail));
      } else {
        const auto roll = t.rig.Take<EventDelivery>(stranger);
        ASSERT_TRUE(roll);
        EXPECT_EQ(roll->code, 50);
        EXPECT_TRUE(roll->payload.ends_with(tail));
      }
    }
  }
}

// Every open's key is its room's own: a later room of the same name, after the first is
// gone or on a restarted service, never repeats one (the backend would take it for the
// earlier table's open).
TEST(GameSession, ALaterRoomOfTheSameNameNeverRepeatsAnOpenKey) {
  std::vector<std::string> keys;
  auto open = [&](PaidTable& t) {
    t.rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
    ASSERT_FALSE(t.games.opens.empty());
    keys.push_back(t.games.opens.back().key);
  };
  {
    PaidTable t;
    open(t);
    t.games.pending[0](SessionOpenAnswer{});  // the backend failed: a new start opens again
    open(t);
    t.rig.Send(t.a, LeaveRoom{});
    t.rig.Send(t.b, LeaveRoom{});
    t.rig.Wait(130'000, {});
    ASSERT_EQ(t.rig.service.FindRoom("paid"), nullptr);
    t.a = t.rig.Host("42", Named("paid", 4, {{"pc", "50", true}}));
    open(t);
  }
  PaidTable restarted;  // a new service: its start counts begin again
  open(restarted);
  ASSERT_EQ(keys.size(), 4u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_LE(keys[i].size(), 128u) << keys[i];
    EXPECT_TRUE(keys[i].starts_with("paid:")) << keys[i];
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(keys[i], keys[j]);
  }
}

TEST(GameSession, ClientsCannotSetTheSessionProperties) {
  PaidTable t;
  for (const char* key : {"gs", "firstPrize"}) {
    t.rig.Send(t.a, SetProperties{{{key, "1", false}}});
    EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kBadProperty) << key;
  }
}

}  // namespace
}  // namespace rooms::test

namespace rooms::test {
namespace {

// A tournament's table charges nothing yet is refereed: made with its kind and no fee, it opens
// a session of stake 0 before its start; a contest's second prize is set like its first.
TEST(GameSession, ATournamentTableOpensAStakelessSessionAndPrizesAreTheServices) {
  RoomRig rig;
  FakeGames games;
  rig.service.SetGameBackend(&games);
  const ConnId a =
      rig.Host("42", Named("tour", 2, {{"tk", "tournament", true}, {"tr", "T8", true}}));
  const ConnId b = rig.Guest("100", "tour");
  rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
  ASSERT_EQ(games.opens.size(), 1u);
  EXPECT_EQ(games.opens[0].stake, 0);
  EXPECT_EQ(games.opens[0].kind, "tournament");
  EXPECT_EQ(games.opens[0].ref, "T8");
  SessionOpenAnswer opened{SessionOpenAnswer::Outcome::kOpened, "9", 0, -1};
  opened.secondPrize = 20;
  games.pending[0](opened);
  const Room* room = rig.service.FindRoom("tour");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->FindProperty("secondPrize")->value, "20");
  // Neither the kind nor the prizes are the members' to change afterwards.
  rig.Send(b, SetProperties{{{"secondPrize", "500", false}}});
  EXPECT_EQ(rig.LastError(b), ErrorCode::kBadProperty);
  rig.Send(a, SetProperties{{{"tk", "contest", false}}});
  EXPECT_EQ(rig.LastError(a), ErrorCode::kBadProperty);
}

}  // namespace
}  // namespace rooms::test
