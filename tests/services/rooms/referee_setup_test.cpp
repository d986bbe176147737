// The referee's setup at a paid table: only the master sets it up; bad tables, garbage and
// floods decide nothing; computer seats without a person; forged nicknames; a referee
// behind its table; and a room gone before its referee decided.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "platform/log.h"
#include "referee_rig.h"

namespace rooms::test {
namespace {

// What the devices, the referee and the session set the table up from is the master's to
// set, before the start only (the seed once); the session's own properties are the
// service's alone.
TEST(RefereeSetup, OnlyTheMasterSetsUpThePaidTableAndNothingMovesOnceItsSessionOpens) {
  struct Case {
    bool opened;  // after the session opened
    bool master;  // the master (and creator) asks, else a guest
    const char* key;
    const char* value;
    std::optional<ErrorCode> refusal;
  };
  const Case cases[] = {
      {false, false, "fp", "1", ErrorCode::kNotMaster},
      {false, false, "m", "QuickTwoPlayer20TimerMode", ErrorCode::kNotMaster},
      {false, false, "tk", "contest", ErrorCode::kNotMaster},
      {false, false, "tr", "7", ErrorCode::kNotMaster},
      {false, false, "seed", "5", ErrorCode::kNotMaster},
      {false, false, "gs", "1", ErrorCode::kBadProperty},
      {false, true, "firstPrize", "1000", ErrorCode::kBadProperty},
      {false, true, "pc", "1", ErrorCode::kBadProperty},
      {false, true, "tk", "jackpot", ErrorCode::kBadProperty},
      {false, true, "fp", "1", std::nullopt},
      {false, true, "tk", "contest", std::nullopt},
      {false, false, "chat", "free", std::nullopt},
      {true, true, "fp", "0", ErrorCode::kBadProperty},
      {true, true, "m", "QuickTwoPlayer20TimerMode", ErrorCode::kBadProperty},
      {true, true, "tk", "league", ErrorCode::kBadProperty},
      {true, true, "tr", "8", ErrorCode::kBadProperty},
      {true, true, "seed", "9", std::nullopt},  // none was set: the master's, once
      {true, false, "gs", "2", ErrorCode::kBadProperty},
      {true, false, "chat", "free", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.opened ? "opened, " : "before, ") +
                 (c.master ? "master " : "guest ") + c.key);
    RoomRig rig;
    RecordingGames games;
    rig.service.SetGameBackend(&games);
    const ConnId master = rig.Host("P1", Named("paid", 4, {{"pc", "20", true}}));
    const ConnId guest = rig.Guest("P2", "paid");
    if (c.opened) {
      rig.Send(master, rooms::SendEvent{174, Receivers::kAll, false, ""});
      games.pending.at(0)(SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 36, -1});
    }
    const ConnId who = c.master ? master : guest;
    rig.Clear(who);
    rig.Send(who, SetProperties{{{c.key, c.value, false}}});
    EXPECT_EQ(rig.LastError(who), c.refusal);
    const Property* p = rig.service.FindRoom("paid")->FindProperty(c.key);
    if (!c.refusal) {
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->value, c.value);
    } else if (p != nullptr) {
      EXPECT_NE(p->value, c.value);
    }
  }
  // The seed, once set, stays.
  RoomRig rig;
  const ConnId master = rig.Host("P1", Named("paid", 4, {{"pc", "20", true}, {"seed", "4"}}));
  rig.Send(master, SetProperties{{{"seed", "5", false}}});
  EXPECT_EQ(rig.LastError(master), ErrorCode::kBadProperty);
}

// Whatever members without a seat send, and a clock end from the master at a table
// without a game clock: the referee neither crashes nor decides the table; tables it
// cannot seat get no referee.
TEST(RefereeSetup, BadTablesAndGarbageMessagesDecideNothing) {
  RefereeTable bad;
  bad.seats = {"P1"};
  EXPECT_EQ(MakeLudoReferee(bad), nullptr);
  bad.seats = {"P1", "P2", "P3", "P4", "P5"};
  EXPECT_EQ(MakeLudoReferee(bad), nullptr);

  RefereeTable table;
  table.seats = {"P1", "P2", "_BOT1", "_BOT2"};
  table.properties = {{"m", "?"}, {"fp", "-7"}, {"pc", "x"}, {"firstPrize", "99999999999"}};
  table.members = {{1, "|P1"}, {2, "|P2"}};
  table.master = 1;
  table.nowMs = 5000;
  auto referee = MakeLudoReferee(table);
  ASSERT_NE(referee, nullptr);
  std::mt19937 draw(7);
  const std::vector<std::string> calls = {"SyncNames", "SyncBotRoll", "SynClock", "", "Other"};
  const std::vector<std::string> fields = {"",  "0",          "1",  "6",          "-1", "99",
                                           "x", "2147483648", "P1", "_BOT1|Name", ";",  "|"};
  // The table starts: the master's names, everyone ready.
  referee->OnMessage(5000, 1, 0, "SyncNames", "");
  referee->OnMessage(5000, 1, 179, "", "0");
  referee->OnMessage(5000, 2, 179, "", "0");
  std::int64_t now = 5000;
  for (int i = 0; i < 20000; ++i) {
    // A clock end from the master means nothing at a table without a game clock.
    if (i % 50 == 0) referee->OnMessage(now, 1, 0, "SynClock", i % 100 == 0 ? "0;1" : "0");
    std::string payload;
    for (int k = static_cast<int>(draw() % 4); k >= 0; --k)
      payload += fields[draw() % fields.size()] + (k > 0 ? ";" : "");
    const auto sender = static_cast<std::uint16_t>(std::vector<int>{0, 3, 4}[draw() % 3]);
    const int code = draw() % 3 == 0 ? 0 : static_cast<int>(draw() % 200);
    now += draw() % 3000;
    if (i == 100) referee->OnMemberJoined(3, "|P9");
    if (i == 5000) referee->OnMasterSwitched(now, 2);
    if (i == 9000) referee->OnMemberLeft(now, 1);
    referee->OnMessage(now, sender, code, calls[draw() % calls.size()], payload);
    referee->Advance(now);
  }
  EXPECT_FALSE(referee->Result().has_value());
}

// A member without a seat floods the table: the referee says so once per member and reason
// every 10 s of its clock, with how many it ignored, not once a message.
TEST(RefereeSetup, AFloodOfIgnoredMessagesIsLoggedOncePerMemberAndReasonPerTenSeconds) {
  RefereeTable table;
  table.seats = {"P1", "P2"};
  table.members = {{1, "|P1"}, {2, "|P2"}};
  table.master = 1;
  auto referee = MakeLudoReferee(table);
  ASSERT_NE(referee, nullptr);
  referee->OnMessage(0, 1, 0, "SyncNames", "");
  referee->OnMessage(0, 1, 179, "", "0");
  referee->OnMessage(0, 2, 179, "", "0");
  platform::ScopedLogCapture log;
  // 40 a second for 25 s from member 3, and a few of another reason.
  for (int i = 0; i < 1000; ++i) referee->OnMessage(i * 25, 3, 199, "", "x");
  for (int i = 0; i < 3; ++i) referee->OnMessage(25'000, 3, 0, "Other", "");
  auto count = [&](const std::string& s) {
    int n = 0;
    for (auto at = log.Text().find(s); at != std::string::npos; at = log.Text().find(s, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("ignored event 199 from member 3"), 3) << log.Text();  // at 0, 10 and 20 s
  EXPECT_EQ(count("(400 since the last such line)"), 2) << log.Text();
  EXPECT_EQ(count("ignored call Other from member 3: unknown call"), 1) << log.Text();
}

// Computer seats need a person's device to roll for them: when the last person leaves, the
// referee decides at once, the computer seats by score, then the leavers, the latest first.
TEST(RefereeSetup, NoPersonLeftToDriveTheComputerSeatsDecidesAtOnce) {
  RefereeTable table;
  table.seats = {"P1", "P2", "_BOT1", "_BOT2"};
  table.members = {{1, "|P1"}, {2, "|P2"}};
  table.master = 1;
  table.nowMs = 1000;
  auto referee = MakeLudoReferee(table);
  ASSERT_NE(referee, nullptr);
  referee->OnMessage(1000, 1, 0, "SyncNames", "");
  referee->OnMessage(1000, 1, 179, "", "0");
  referee->OnMessage(1000, 2, 179, "", "0");
  referee->OnMemberLeft(2000, 1);
  referee->OnMasterSwitched(2000, 2);
  EXPECT_FALSE(referee->Result().has_value()) << "a person still plays beside the computer";
  referee->OnMemberLeft(3000, 2);
  referee->Advance(10'000);
  ASSERT_TRUE(referee->Result().has_value());
  EXPECT_EQ(referee->Result()->places, (std::vector<int>{2, 3, 1, 0}));
}

// "P3" writes "P0" into its nickname (it would sort first). Every device seats the table
// from the nicknames the service relayed, as the room controller does, and ends with the
// session's seats in the session's order, each person's seat matched to its member.
TEST(RefereeSetup, DevicesSeatTheTableAsTheSessionWhateverANicknameClaims) {
  RoomRig rig(QuietLimits());
  RecordingGames games;
  rig.service.SetGameBackend(&games);
  const std::vector<std::string> ids = {"P1", "P2", "P3"};
  const std::vector<std::string> wrote = {"One|P1", "Two|P2", "Three|P0"};
  std::vector<ConnId> conns;
  for (int d = 0; d < 3; ++d) {
    const ConnId id = rig.next++;
    ASSERT_TRUE(rig.service.Open(id, "127.0.0.1"));
    rig.Send(id, Hello{kProtocolVersion, ids[d], "good", wrote[d], "", 0});
    if (d == 0)
      rig.Send(id, Named("paid", 4, {{"pc", "20", true}}));
    else
      rig.Send(id, JoinRoom{"paid"});
    conns.push_back(id);
  }
  rig.Send(conns[0], rooms::SendEvent{180, Receivers::kAll, false, "2"});
  rig.Send(conns[0], rooms::SendEvent{174, Receivers::kAll, false, ""});
  ASSERT_EQ(games.pending.size(), 1u);
  games.pending[0](SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 54, -1});
  const Room* room = rig.service.FindRoom("paid");
  const std::vector<std::string> session = {"P1", "P2", "P3", "_BOT2"};
  ASSERT_EQ(room->sessionSeats, session);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(ids[d]);
    // The members this device knows: its Joined, then each arrival.
    const auto joined = rig.Take<Joined>(conns[d]);
    ASSERT_TRUE(joined);
    std::vector<match::TableMember> members;
    for (const auto& m : joined->members) members.push_back({m.number, m.nickname});
    for (const auto& m : rig.All<MemberJoined>(conns[d]))
      members.push_back({m.member.number, m.member.nickname});
    ludo::LudoConfig config;
    config.type = ludo::MyGameType::FourPlayer;
    config.myId = ids[d];
    int slot = 0;
    for (const auto& m : members)
      if (m.number != joined->localMember)
        config.opponentsIDs[slot++] = match::IdOfNickname(m.nickname);
    config.opponentsIDs[slot] = "_BOT" + std::to_string(slot);
    auto seating = ludo::LudoSeating::FromConfig(config);
    seating.MatchMembers(members, joined->localMember);
    ASSERT_EQ(seating.seats.size(), session.size());
    for (std::size_t s = 0; s < session.size(); ++s) {
      EXPECT_EQ(seating.seats[s].id, session[s]) << s;
      if (seating.seats[s].isBot) continue;
      const auto& owner =
          std::find_if(room->members.begin(), room->members.end(),
                       [&](const auto& e) { return e.second.playerId == session[s]; });
      ASSERT_NE(owner, room->members.end());
      EXPECT_EQ(seating.seats[s].member, owner->first) << s;
    }
  }
}

// Devices whose clocks run faster than real time send the table's rolls faster than the
// referee, on the service's clock, can play them: what it has not played and how far the
// master's game clock ran ahead is what it tells while undecided.
TEST(RefereeSetup, ARefereeBehindTheTableSaysHowFar) {
  RefereeTable table;
  table.seats = {"P1", "P2"};
  table.properties = {{"m", "ClassicTwoPlayer20TimerMode"}};
  table.members = {{1, "|P1"}, {2, "|P2"}};
  table.master = 1;
  table.nowMs = 1000;
  auto referee = MakeLudoReferee(table);
  ASSERT_NE(referee, nullptr);
  EXPECT_NE(referee->Standing().find("never built its seats"), std::string::npos);
  referee->OnMessage(1000, 1, 0, "SyncNames", "");
  referee->OnMessage(1000, 1, 179, "", "0");
  referee->OnMessage(1000, 2, 179, "", "0");
  // Ten seconds of the service's clock; the master's shows two minutes gone.
  for (int k = 0; k < 10; ++k) referee->OnMessage(1000 + k * 1000, 1 + k % 2, 50, "", "3;0");
  referee->OnMessage(11'000, 1, 0, "SynClock", "180");
  const std::string standing = referee->Standing();
  EXPECT_FALSE(referee->Result());
  EXPECT_NE(standing.find("of 10 relayed rolls not yet played"), std::string::npos) << standing;
  EXPECT_NE(standing.find("ran 110 s ahead"), std::string::npos) << standing;
  EXPECT_NE(standing.find("faster than real time"), std::string::npos) << standing;
}

// A referee that has not decided when its room goes: the session is left to the backend's
// refund, and the service says why, once for the table.
TEST(RefereeSetup, ARoomGoneBeforeItsRefereeDecidedIsLoggedOnceWithWhy) {
  class Undecided final : public TableReferee {
   public:
    void OnMessage(std::int64_t, std::uint16_t, int, const std::string&,
                   const std::string&) override {}
    void OnProperty(const std::string&, const std::string&) override {}
    void OnMemberJoined(std::uint16_t, const std::string&) override {}
    void OnMemberLeft(std::int64_t, std::uint16_t) override {}
    void OnMasterSwitched(std::int64_t, std::uint16_t) override {}
    void Advance(std::int64_t) override {}
    std::optional<Outcome> Result() const override { return std::nullopt; }
    std::string Standing() const override { return "12 rolls behind"; }
  };
  std::ostringstream log;
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>(
      "capture", std::make_shared<spdlog::sinks::ostream_sink_st>(log)));
  {
    RoomRig rig(QuietLimits());
    RecordingGames games;
    rig.service.SetGameBackend(&games);
    rig.service.SetRefereeFactory(
        [](const RefereeTable&) { return std::make_unique<Undecided>(); });
    const ConnId a = rig.Host("P1", Named("paid", 2, {{"pc", "20", true}}));
    const ConnId b = rig.Guest("P2", "paid");
    rig.Send(a, rooms::SendEvent{174, Receivers::kAll, false, ""});
    games.pending.at(0)(SessionOpenAnswer{SessionOpenAnswer::Outcome::kOpened, "77", 36, -1});
    rig.Send(a, LeaveRoom{});
    rig.Send(b, LeaveRoom{});
    rig.Wait(300'000, {});
    EXPECT_EQ(rig.service.FindRoom("paid"), nullptr);
    EXPECT_TRUE(games.records.empty()) << "nothing decided, nothing recorded";
  }
  spdlog::set_default_logger(previous);
  const std::string text = log.str();
  const std::string said = "table paid closed before its referee decided: 12 rolls behind";
  const auto at = text.find(said);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("before its referee decided", at + said.size()), std::string::npos) << "once";
  EXPECT_NE(text.find("session 77"), std::string::npos) << text;
}

}  // namespace
}  // namespace rooms::test
