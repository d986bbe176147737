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
  PaidTable() {
    rig.service.SetGameBackend(&games);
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

TEST(GameSession, ClientsCannotSetTheSessionProperties) {
  PaidTable t;
  for (const char* key : {"gs", "firstPrize"}) {
    t.rig.Send(t.a, SetProperties{{{key, "1", false}}});
    EXPECT_EQ(t.rig.LastError(t.a), ErrorCode::kBadProperty) << key;
  }
}

}  // namespace
}  // namespace rooms::test
