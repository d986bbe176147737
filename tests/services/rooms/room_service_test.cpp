// The room rules on the manual clock: each operation's answer and refusals, the
// sender stamp and receivers, master switch, time-to-live and rejoin, what a late
// joiner receives, and the bad input a service meets.
#include "rooms/room_service.h"

#include <gtest/gtest.h>

#include "room_rig.h"
#include "support/case_name.h"

namespace rooms::test {
namespace {

template <class T>
std::size_t Is() {
  return ServerFrame(T{}).index();
}

// ---- the protocol's table of cases ----

struct Case {
  const char* what;
  bool inRoom;  // the asker first joins "open4"
  ClientFrame request;
  std::variant<std::size_t, ErrorCode> expect;  // an answer's type, or a refusal
};

class ProtocolTable : public ::testing::TestWithParam<Case> {};

TEST_P(ProtocolTable, AnswersOrRefuses) {
  const Case& c = GetParam();
  RoomRig rig;
  rig.Host("host", Named("open4", 4, {{"m", "key", true}}));
  const ConnId a = rig.Host("full-a", Named("full2", 2));
  rig.Guest("full-b", "full2");
  CreateRoom closed = Named("closed");
  closed.flags = kFlagVisible;
  rig.Host("closer", closed);
  rig.Clear(a);
  const ConnId me = c.inRoom ? rig.Guest("me", "open4") : rig.Connect("me");
  rig.Clear(me);
  rig.Send(me, c.request);
  ASSERT_FALSE(rig.out.got[me].empty()) << c.what << ": no answer";
  const ServerFrame& answer = rig.out.got[me].front();
  if (const auto* code = std::get_if<ErrorCode>(&c.expect)) {
    const auto* e = std::get_if<Error>(&answer);
    ASSERT_NE(e, nullptr) << c.what << ": answered, not refused";
    EXPECT_EQ(e->code, *code) << c.what << ": " << e->message;
    EXPECT_EQ(e->request, TypeOf(c.request)) << c.what;
  } else {
    EXPECT_EQ(answer.index(), std::get<std::size_t>(c.expect)) << c.what;
  }
  EXPECT_FALSE(rig.out.closed.count(me)) << c.what << ": a refusal must not drop the client";
}

CreateRoom WithFee(const char* fee) { return Named("paid", 4, {{"pc", fee, true}}); }

INSTANTIATE_TEST_SUITE_P(
    RoomService, ProtocolTable,
    ::testing::Values(
        Case{"room list", false, ListRooms{}, Is<RoomList>()},
        Case{"lobby join lists rooms", false, JoinLobby{}, Is<RoomList>()},
        Case{"random join by key", false, JoinRandom{{{"m", "key", false}}}, Is<Joined>()},
        Case{"random join, nothing matches", false, JoinRandom{{{"m", "other", false}}},
             ErrorCode::kNoRoom},
        Case{"create named", false, Named("mine"), Is<Joined>()},
        Case{"create unnamed", false, Named(""), Is<Joined>()},
        Case{"create a taken name", false, Named("open4"), ErrorCode::kNameTaken},
        Case{"create a long name", false, Named(std::string(65, 'x')), ErrorCode::kBadName},
        Case{"create with a service key", false, Named("x", 4, {{"diceHash", "0", false}}),
             ErrorCode::kBadProperty},
        Case{"create with a fee that is no integer", false, WithFee("ten"),
             ErrorCode::kBadProperty},
        Case{"create while in a room", true, Named("mine"), ErrorCode::kAlreadyInRoom},
        Case{"join by name", false, JoinRoom{"open4"}, Is<Joined>()},
        Case{"join an unknown name", false, JoinRoom{"nope"}, ErrorCode::kRoomNotFound},
        Case{"join a full room", false, JoinRoom{"full2"}, ErrorCode::kRoomFull},
        Case{"join a closed room", false, JoinRoom{"closed"}, ErrorCode::kRoomClosed},
        Case{"join while in a room", true, JoinRoom{"full2"}, ErrorCode::kAlreadyInRoom},
        Case{"leave", true, LeaveRoom{}, Is<Left>()},
        Case{"leave outside a room", false, LeaveRoom{}, ErrorCode::kNotInRoom},
        Case{"set properties", true, SetProperties{{{"note", "1", false}}},
             Is<PropertiesChanged>()},
        Case{"set up the table, not the master", true, SetProperties{{{"fp", "1", false}}},
             ErrorCode::kNotMaster},
        Case{"set the entry fee after creation", true, SetProperties{{{"pc", "10", true}}},
             ErrorCode::kBadProperty},
        Case{"set properties outside a room", false, SetProperties{{{"fp", "1", false}}},
             ErrorCode::kNotInRoom},
        Case{"set flags", true, SetFlags{0}, Is<FlagsChanged>()},
        Case{"event to all", true, SendEvent{172, Receivers::kAll, false, "1"},
             Is<EventDelivery>()},
        Case{"event outside a room", false, SendEvent{172, Receivers::kAll, false, "1"},
             ErrorCode::kNotInRoom},
        Case{"event code 0", true, SendEvent{0, Receivers::kAll, false, ""},
             ErrorCode::kBadEventCode},
        Case{"event code 200", true, SendEvent{200, Receivers::kAll, false, ""},
             ErrorCode::kBadEventCode},
        Case{"call to all", true, SendCall{"SynClock", Receivers::kAll, false, "30"},
             Is<CallDelivery>()},
        Case{"call without a name", true, SendCall{"", Receivers::kAll, false, ""},
             ErrorCode::kBadFrame},
        Case{"ping", false, Ping{9}, Is<Pong>()},
        Case{"roll at a free table", true, RollRequest{0, false}, ErrorCode::kNotPaidTable},
        Case{"end a free table", true, EndTable{}, ErrorCode::kNotPaidTable},
        Case{"hello twice", false, Hello{kProtocolVersion, "me", "good", "n|me", "", 0},
             ErrorCode::kOutOfOrder},
        Case{"record of a table never played", false, QueryRecord{"open4"},
             ErrorCode::kRoomNotFound},
        Case{"resume a room with no seat of ours", false, ResumeRoom{"open4"},
             ErrorCode::kNotInRoom},
        Case{"resume an unknown room", false, ResumeRoom{"nope"}, ErrorCode::kRoomNotFound},
        Case{"resume while in a room", true, ResumeRoom{"open4"}, ErrorCode::kAlreadyInRoom}),
    [](const ::testing::TestParamInfo<Case>& row) {
      return test_support::CaseName(row.param.what);
    });

// ---- relay ----

TEST(RoomService, EveryDeliveryCarriesTheSenderStampedByTheService) {
  Table3 t;
  t.rig.Send(t.b, SendEvent{51, Receivers::kAll, false, "1;2;6"});
  for (ConnId id : {t.a, t.b, t.c}) {
    auto e = t.rig.Take<EventDelivery>(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->sender, 2);
    EXPECT_EQ(e->code, 51);
    EXPECT_EQ(e->payload, "1;2;6");
  }
  t.rig.Send(t.c, SendEvent{51, Receivers::kOthers, false, "x"});
  EXPECT_TRUE(t.rig.Take<EventDelivery>(t.a));
  EXPECT_TRUE(t.rig.Take<EventDelivery>(t.b));
  EXPECT_FALSE(t.rig.Take<EventDelivery>(t.c));
  t.rig.Send(t.c, SendEvent{179, Receivers::kMaster, false, "0"});
  EXPECT_TRUE(t.rig.Take<EventDelivery>(t.a));
  EXPECT_FALSE(t.rig.Take<EventDelivery>(t.b));
  t.rig.Send(t.a, SendCall{"SyncNames", Receivers::kOthers, false, "n"});
  auto call = t.rig.Take<CallDelivery>(t.b);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->sender, 1);
  EXPECT_EQ(call->method, "SyncNames");
  EXPECT_FALSE(t.rig.Take<CallDelivery>(t.a));
}

TEST(RoomService, LobbyListsVisibleRoomsWithTheirListedPropertiesOnly) {
  RoomRig rig;
  rig.Host("h1", Named("shown", 2, {{"m", "k", true}, {"bt", "script", false}}));
  CreateRoom hidden = Named("hidden");
  hidden.flags = kFlagOpen;
  rig.Host("h2", hidden);
  const ConnId me = rig.Connect("me");
  rig.Send(me, JoinLobby{});
  auto list = rig.Take<RoomList>(me);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->rooms.size(), 1u);
  EXPECT_EQ(list->rooms[0].name, "shown");
  EXPECT_EQ(list->rooms[0].members, 1);
  EXPECT_EQ(list->rooms[0].maxMembers, 2);
  ASSERT_EQ(list->rooms[0].properties.size(), 1u);
  EXPECT_EQ(list->rooms[0].properties[0].key, "m");
}

// A Joined carries all of a room's properties in one list of at most 32: the members'
// own leave room for the five the service sets at a paid table.
TEST(RoomService, AFullPaidTableStillFitsInAJoined) {
  auto props = [](std::size_t n) {
    std::vector<Property> v{{"pc", "10", true}};
    while (v.size() < n) v.push_back({"k" + std::to_string(v.size()), "v", false});
    return v;
  };
  RoomRig rig;
  const ConnId host = rig.Connect("host");
  rig.Send(host, Named("over", 4, props(kMaxProperties - 4)));
  EXPECT_EQ(rig.LastError(host), ErrorCode::kBadProperty);
  rig.Send(host, Named("paid", 4, props(kMaxProperties - 5)));
  ASSERT_TRUE(rig.Take<Joined>(host));
  rig.Send(host, SetProperties{{{"one-more", "v", false}}});
  EXPECT_EQ(rig.LastError(host), ErrorCode::kBadProperty);
  rig.Send(host, EndTable{});  // the seed is revealed as one more property
  const ConnId late = rig.Connect("late");
  rig.Send(late, JoinRoom{"paid"});  // the outbox decodes every frame the service sends
  auto joined = rig.Take<Joined>(late);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->properties.size(), kMaxProperties - 3);  // with diceHash and diceSeed
}

TEST(RoomService, RandomJoinNeedsEveryExpectedPropertyAndAnOpenVisibleSeat) {
  RoomRig rig;
  CreateRoom invisible = Named("a", 4, {{"m", "k", true}});
  invisible.flags = kFlagOpen;
  rig.Host("h1", invisible);
  rig.Host("h2", Named("b", 4, {{"m", "k", true}, {"x", "1", false}}));
  const ConnId me = rig.Connect("me");
  rig.Send(me, JoinRandom{{{"m", "k", false}, {"x", "2", false}}});
  EXPECT_EQ(rig.LastError(me), ErrorCode::kNoRoom);
  rig.Send(me, JoinRandom{{{"m", "k", false}}});
  auto joined = rig.Take<Joined>(me);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room, "b");
  EXPECT_EQ(joined->localMember, 2);
  EXPECT_EQ(joined->master, 1);
}

// ---- master, time-to-live, rejoin ----

TEST(RoomService, MasterSwitchesToTheLowestNumberWhenTheMasterLeaves) {
  Table3 t;
  t.rig.Send(t.a, LeaveRoom{});
  for (ConnId id : {t.b, t.c}) {
    auto left = t.rig.Take<MemberLeft>(id);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->number, 1);
    auto sw = t.rig.Take<MasterSwitched>(id);
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->master, 2);
  }
  // A member that is not master leaving switches nothing.
  t.rig.Send(t.c, LeaveRoom{});
  EXPECT_TRUE(t.rig.Take<MemberLeft>(t.b));
  EXPECT_FALSE(t.rig.Take<MasterSwitched>(t.b));
}

TEST(RoomService, ALostMemberKeepsItsNumberAndGetsWhatItMissedOnRejoin) {
  Table3 t;
  RoomRig& rig = t.rig;
  const std::string ticket = rig.service.FindRoom("t")->members.at(2).ticket;
  rig.service.Closed(t.b);
  // The others hear at once that b is away and for how long its seat is held.
  for (ConnId other : {t.a, t.c}) {
    auto away = rig.Take<MemberAway>(other);
    ASSERT_TRUE(away);
    EXPECT_EQ(away->number, 2);
    EXPECT_EQ(away->leftMs, 120000u);
  }
  rig.Send(t.a, SendEvent{172, Receivers::kAll, false, "first"});
  rig.Send(t.c, SendCall{"SynClock", Receivers::kOthers, false, "second"});
  rig.Wait(119000, {t.a, t.c});
  EXPECT_FALSE(rig.Take<MemberLeft>(t.a)) << "still within its time-to-live";

  const ConnId back = rig.Connect("b", ticket, 1);  // it read c's arrival
  auto joined = rig.Take<Joined>(back);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->rejoined);
  EXPECT_EQ(joined->localMember, 2);
  EXPECT_EQ(joined->master, 1);
  const auto& got = rig.out.got[back];
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<EventDelivery>(got[0]).payload, "first");
  EXPECT_EQ(std::get<CallDelivery>(got[1]).payload, "second");
  auto again = rig.Take<MemberJoined>(t.a);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->member.number, 2);
}

// b's connection fails unnoticed: the service writes three frames to it, b reads one.
// Its rejoin (the service still holding the old connection) gets the other two, in
// order and numbered anew, so a second silent failure right after resumes as well.
TEST(RoomService, ARejoinResendsWhatTheDeviceDidNotReadOfFramesWrittenToADeadConnection) {
  Table3 t;
  RoomRig& rig = t.rig;
  const std::string ticket = rig.service.FindRoom("t")->members.at(2).ticket;
  rig.Send(t.a, SendEvent{51, Receivers::kAll, false, "read"});
  rig.Send(t.c, SendCall{"SynClock", Receivers::kOthers, false, "lost 1"});
  rig.Wait(5000, {t.a, t.c});
  rig.Send(t.a, SetProperties{{{"k", "lost 2", false}}});
  ASSERT_EQ(rig.out.got[t.b].size(), 3u) << "written to b's dead connection";

  // b read c's arrival and the first event: two.
  const ConnId back = rig.Connect("b", ticket, 2);
  EXPECT_TRUE(rig.out.closed.count(t.b)) << "the stale connection is closed";
  auto joined = rig.Take<Joined>(back);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->rejoined);
  EXPECT_EQ(joined->localMember, 2);
  auto& got = rig.out.got[back];
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<CallDelivery>(got[0]).payload, "lost 1");
  EXPECT_EQ(std::get<PropertiesChanged>(got[1]).properties.at(0).value, "lost 2");
  EXPECT_EQ(rig.Take<MemberJoined>(t.a)->member.number, 2);

  // Dead again before reading any of them, and one more frame after.
  rig.Send(t.a, SendEvent{52, Receivers::kOthers, false, "lost 3"});
  const ConnId third = rig.Connect("b", ticket, 0);
  ASSERT_TRUE(rig.Take<Joined>(third));
  auto& again = rig.out.got[third];
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(std::get<CallDelivery>(again[0]).payload, "lost 1");
  EXPECT_EQ(std::get<PropertiesChanged>(again[1]).properties.at(0).value, "lost 2");
  EXPECT_EQ(std::get<EventDelivery>(again[2]).payload, "lost 3");
}

// A rejoin that cannot resume exactly is refused and the seat goes: the frames it
// needs are no longer kept, or it claims more than it was sent.
TEST(RoomService, ARejoinPastTheKeptFramesIsRefusedAndTheSeatGoes) {
  Limits limits;
  limits.keptBytes = 4096;
  limits.framesPerSecond = 1e6;
  limits.frameBurst = 1e6;
  struct Resume {
    const char* name;
    std::uint32_t received;  // of 10 sent, the last 4 kept (1,006 bytes each)
    bool resumes;
  };
  for (const Resume& k :
       {Resume{"needs a forgotten frame", 5, false}, Resume{"reads past the end", 11, false},
        Resume{"needs only kept frames", 6, true}}) {
    SCOPED_TRACE(k.name);
    RoomRig rig(limits);
    const ConnId a = rig.Host("a", Named("t"));
    const ConnId b = rig.Guest("b", "t");
    const std::string ticket = rig.service.FindRoom("t")->members.at(2).ticket;
    for (int i = 0; i < 10; ++i)
      rig.Send(a, SendEvent{51, Receivers::kOthers, false, std::string(1000, 'x')});
    rig.Clear(a);
    const ConnId back = rig.Connect("b", ticket, k.received);
    if (k.resumes) {
      ASSERT_TRUE(rig.Take<Joined>(back));
      EXPECT_EQ(rig.All<EventDelivery>(back).size(), 4u);
      continue;
    }
    EXPECT_EQ(rig.LastError(back), ErrorCode::kRejoinRefused);
    EXPECT_FALSE(rig.Take<Joined>(back));
    EXPECT_EQ(rig.service.FindRoom("t")->members.count(2), 0u);
    EXPECT_TRUE(rig.Take<MemberLeft>(a));
    EXPECT_TRUE(rig.out.closed.count(b));
  }
}

TEST(RoomService, ALostMasterIsRemovedWhenItsTimeToLivePassesAndTheSeatCannotBeRetaken) {
  Table3 t;
  RoomRig& rig = t.rig;
  const std::string ticket = rig.service.FindRoom("t")->members.at(1).ticket;
  rig.service.Closed(t.a);
  rig.Wait(120000, {t.b, t.c});
  auto left = rig.Take<MemberLeft>(t.b);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->number, 1);
  auto sw = rig.Take<MasterSwitched>(t.c);
  ASSERT_TRUE(sw);
  EXPECT_EQ(sw->master, 2);
  const ConnId late = rig.Connect("a", ticket);
  EXPECT_EQ(rig.LastError(late), ErrorCode::kRejoinRefused);
}

TEST(RoomService, AnotherPlayerCannotUseSomeoneElsesRejoinTicket) {
  Table3 t;
  const std::string ticket = t.rig.service.FindRoom("t")->members.at(2).ticket;
  t.rig.service.Closed(t.b);
  const ConnId thief = t.rig.Connect("mallory", ticket);
  EXPECT_EQ(t.rig.LastError(thief), ErrorCode::kRejoinRefused);
  EXPECT_FALSE(t.rig.Take<Joined>(thief));
}

TEST(RoomService, APlayerWhoLostItsTicketTakesItsSeatBackByJoiningAgain) {
  Table3 t;
  RoomRig& rig = t.rig;
  rig.Send(t.a, SetFlags{kFlagVisible});  // closed to newcomers
  rig.service.Closed(t.c);
  const ConnId again = rig.Connect("c");
  rig.Send(again, JoinRoom{"t"});
  auto joined = rig.Take<Joined>(again);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->rejoined);
  EXPECT_EQ(joined->localMember, 3);
  EXPECT_EQ(rig.service.FindRoom("t")->members.size(), 3u) << "one seat per player";
  // A random join never seats a player twice at one table.
  rig.Send(t.a, SetFlags{kFlagOpen | kFlagVisible});
  const ConnId twin = rig.Connect("b");
  rig.Send(twin, JoinRandom{});
  EXPECT_EQ(rig.LastError(twin), ErrorCode::kNoRoom);
}

TEST(RoomService, AnEmptyRoomStaysForItsTimeToLiveThenGoes) {
  RoomRig rig;
  CreateRoom c = Named("keep");
  c.emptyTtlMs = 5000;
  const ConnId a = rig.Host("a", c);
  rig.Send(a, LeaveRoom{});
  rig.clock.Advance(4999);
  rig.service.Tick();
  EXPECT_NE(rig.service.FindRoom("keep"), nullptr);
  rig.clock.Advance(1);
  rig.service.Tick();
  EXPECT_EQ(rig.service.FindRoom("keep"), nullptr);
  rig.Send(a, JoinRoom{"keep"});
  EXPECT_EQ(rig.LastError(a), ErrorCode::kRoomNotFound);
}

// ---- what a late joiner receives ----

TEST(RoomService, ALateJoinerGetsCachedEventsAndBufferedCallsInOrder) {
  RoomRig rig;
  const ConnId a = rig.Host("a", Named("t"));
  rig.Send(a, SendEvent{173, Receivers::kAll, true, "cached"});
  rig.Send(a, SendEvent{172, Receivers::kAll, false, "not kept"});
  rig.Send(a, SendCall{"SyncNames", Receivers::kOthers, true, "names"});
  const ConnId b = rig.Guest("b", "t");
  const auto& got = rig.out.got[b];
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<EventDelivery>(got[0]).payload, "cached");
  EXPECT_EQ(std::get<EventDelivery>(got[0]).sender, 1);
  EXPECT_EQ(std::get<CallDelivery>(got[1]).payload, "names");
}

TEST(RoomService, CachedMessagesGoWithTheirSenderOnlyWhenTheRoomAsksSo) {
  for (const bool cleanup : {false, true}) {
    RoomRig rig;
    CreateRoom c = Named("t");
    if (cleanup) c.flags |= kFlagCleanupOnLeave;
    rig.Host("a", c);
    const ConnId b = rig.Guest("b", "t");
    rig.Send(b, SendEvent{173, Receivers::kAll, true, "from b"});
    rig.Send(b, SendCall{"SyncNames", Receivers::kOthers, true, "from b"});
    rig.Send(b, LeaveRoom{});
    const ConnId late = rig.Guest("late", "t");
    EXPECT_EQ(rig.out.got[late].size(), cleanup ? 0u : 2u) << "cleanup " << cleanup;
  }
}

// ---- bad input ----

TEST(RoomService, AMemberOfAnotherRoomCannotReachThisOne) {
  Table3 t;
  const ConnId stranger = t.rig.Host("s", Named("other"));
  t.rig.Send(stranger, SendEvent{50, Receivers::kAll, false, "6;0"});
  for (ConnId id : {t.a, t.b, t.c}) EXPECT_TRUE(t.rig.out.got[id].empty());
}

// The others see the display name a device chose with the id its token proved in place of
// the id it wrote, on a rejoin too, so no member can make the devices seat it as another.
// An id the devices would take for a computer seat's, or a nickname too long once stamped,
// is refused at the hello.
TEST(RoomService, ARelayedNicknameCarriesTheProvenIdWhateverTheDeviceWrote) {
  struct Nick {
    std::string wrote;
    std::string seen;
  };
  for (const Nick& n : {Nick{"Mallory|P1", "Mallory|X9"}, Nick{"Mallory", "Mallory|X9"},
                        Nick{"", "|X9"}, Nick{"A|B|C", "A|X9"}, Nick{"|_BOT1", "|X9"}}) {
    SCOPED_TRACE(n.wrote);
    RoomRig rig;
    const ConnId host = rig.Host("P1", Named("t"));
    const ConnId x = rig.next++;
    ASSERT_TRUE(rig.service.Open(x, "127.0.0.1"));
    rig.Send(x, Hello{kProtocolVersion, "X9", "good", n.wrote, "", 0});
    ASSERT_TRUE(rig.Take<Welcome>(x));
    rig.Send(x, JoinRoom{"t"});
    const auto joined = rig.Take<Joined>(x);
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->members.back().nickname, n.seen);
    const auto arrived = rig.Take<MemberJoined>(host);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->member.nickname, n.seen);
    // Back after a lost connection with another forged id.
    const std::string ticket = rig.service.FindRoom("t")->members.at(2).ticket;
    rig.service.Closed(x);
    const ConnId back = rig.next++;
    ASSERT_TRUE(rig.service.Open(back, "127.0.0.1"));
    rig.Send(back, Hello{kProtocolVersion, "X9", "good", "Eve|P1", ticket, 0});
    ASSERT_TRUE(rig.Take<Joined>(back));
    EXPECT_EQ(rig.Take<MemberJoined>(host)->member.nickname, "Eve|X9");
  }
  RoomRig rig;
  struct Bad {
    const char* player;
    std::string nickname;
  };
  for (const Bad& bad : {Bad{"_BOT1", "n|_BOT1"}, Bad{"P_BOT", "n|P_BOT"}, Bad{"a|b", "n|a|b"},
                         Bad{"P1234567", std::string(120, 'n')}}) {
    const ConnId id = rig.next++;
    ASSERT_TRUE(rig.service.Open(id, "127.0.0.1"));
    rig.Send(id, Hello{kProtocolVersion, bad.player, "good", bad.nickname, "", 0});
    EXPECT_EQ(rig.LastError(id), ErrorCode::kAuthFailed) << bad.player;
    EXPECT_TRUE(rig.out.closed.count(id)) << bad.player;
  }
}

TEST(RoomService, RoomNamesAndNicknamesOfAnyBytesAreJustBytes) {
  RoomRig rig;
  std::string name;
  for (int i = 0; i < 64; ++i) name.push_back(static_cast<char>(i * 4));
  const ConnId a = rig.Host("a", Named(name, 4, {{std::string("\xFF\x00k", 3), "\x01", true}}));
  const ConnId b = rig.Connect("b");
  rig.Send(b, Hello{});  // ignored: already said
  rig.Send(b, JoinRoom{name});
  auto joined = rig.Take<Joined>(b);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room, name);
  rig.Send(b, SendEvent{51, Receivers::kOthers, false, std::string("\0\xFF", 2)});
  EXPECT_EQ(rig.Take<EventDelivery>(a)->payload, std::string("\0\xFF", 2));
}

TEST(RoomService, AFlooderIsDroppedAndTheRoomGoesOn) {
  Table3 t;
  RoomRig& rig = t.rig;
  for (int i = 0; i < 200; ++i) rig.Send(t.c, SendEvent{51, Receivers::kOthers, false, "x"});
  EXPECT_TRUE(rig.out.closed.count(t.c));
  EXPECT_EQ(rig.All<Error>(t.c).back().code, ErrorCode::kRateLimited);
  auto left = rig.Take<MemberLeft>(t.a);
  ASSERT_TRUE(left) << "a flooder gets no time-to-live";
  EXPECT_EQ(left->number, 3);
  rig.Clear(t.b);
  rig.Send(t.a, SendEvent{172, Receivers::kOthers, false, "on"});
  EXPECT_EQ(rig.Take<EventDelivery>(t.b)->payload, "on");
  // A steady sender under the rate is never dropped.
  for (int i = 0; i < 400; ++i) {
    rig.clock.Advance(50);
    rig.Send(t.b, SendEvent{51, Receivers::kOthers, false, "x"});
  }
  EXPECT_FALSE(rig.out.closed.count(t.b));
}

TEST(RoomService, SilentClientsAreClosedOnTheClock) {
  RoomRig rig;
  ASSERT_TRUE(rig.service.Open(100, "10.0.0.1"));
  const ConnId talker = rig.Host("a", Named("t"));
  rig.clock.Advance(10000);
  rig.Send(talker, Ping{1});
  rig.service.Tick();
  EXPECT_TRUE(rig.out.closed.count(100)) << "no hello in time";
  EXPECT_FALSE(rig.out.closed.count(talker));
  rig.clock.Advance(30000);
  rig.service.Tick();
  EXPECT_TRUE(rig.out.closed.count(talker)) << "no frame in the idle time";
  EXPECT_FALSE(rig.service.FindRoom("t")->members.at(1).conn) << "away, within its time-to-live";
}

TEST(RoomService, AHelloIsWelcomedOnlyForItsTokensOwner) {
  struct HelloCase {
    const char* player;
    const char* token;
    bool welcomed;
  };
  const HelloCase cases[] = {
      {"victim", "of:victim", true},
      {"victim", "of:attacker", false},  // a live token, of someone else
      {"victim", "of:", false},          // no owner
      {"victim", "of:victim2", false},
      {"attacker", "of:attacker", true},
  };
  RoomRig rig;
  ConnId id = 200;
  for (const HelloCase& c : cases) {
    ASSERT_TRUE(rig.service.Open(++id, "10.0.0.1"));
    rig.Send(id, Hello{kProtocolVersion, c.player, c.token, std::string("n|") + c.player, "", 0});
    if (c.welcomed) {
      const auto w = rig.Take<Welcome>(id);
      ASSERT_TRUE(w) << c.player << " with " << c.token;
      EXPECT_EQ(w->playerId, c.player);
      EXPECT_FALSE(rig.out.closed.count(id));
    } else {
      EXPECT_EQ(rig.LastError(id), ErrorCode::kAuthFailed) << c.player << " with " << c.token;
      EXPECT_TRUE(rig.out.closed.count(id));
    }
  }
}

TEST(RoomService, WrongSpeakersAreRefusedAndClosedBeforeTheirHello) {
  RoomRig rig;
  ASSERT_TRUE(rig.service.Open(100, "10.0.0.1"));
  rig.Send(100, JoinRoom{"x"});
  EXPECT_EQ(rig.LastError(100), ErrorCode::kNotAuthenticated);
  EXPECT_TRUE(rig.out.closed.count(100));

  ASSERT_TRUE(rig.service.Open(101, "10.0.0.1"));
  rig.Send(101, Hello{kProtocolVersion, "p", "bad", "n|p", "", 0});
  EXPECT_EQ(rig.LastError(101), ErrorCode::kAuthFailed);
  EXPECT_TRUE(rig.out.closed.count(101));

  // Hellos of older versions (1: no read count at its end; 2: no sealed cricket numbers)
  // are told why.
  const std::vector<std::vector<std::uint8_t>> olds = {{0x01, 1, 1, 'p', 1, 't', 0, 0},
                                                       {0x01, 2, 1, 'p', 1, 't', 0, 0, 0, 0, 0, 0}};
  for (std::size_t i = 0; i < olds.size(); ++i) {
    const ConnId old = 102 + 1000 * i;
    ASSERT_TRUE(rig.service.Open(old, "10.0.0.1"));
    rig.service.Receive(old, olds[i].data(), olds[i].size());
    auto e = rig.Take<Error>(old);
    ASSERT_TRUE(e) << "version " << i + 1;
    EXPECT_EQ(e->message, "unsupported protocol version");
    EXPECT_TRUE(rig.out.closed.count(old));
  }

  // After the welcome a broken frame is refused and the client stays.
  const ConnId ok = rig.Connect("q");
  const std::uint8_t cut[] = {0x0A, 50};
  rig.service.Receive(ok, cut, sizeof cut);
  EXPECT_EQ(rig.LastError(ok), ErrorCode::kBadFrame);
  const std::uint8_t unknown[] = {0x55};
  rig.service.Receive(ok, unknown, sizeof unknown);
  EXPECT_EQ(rig.LastError(ok), ErrorCode::kUnknownType);
  EXPECT_FALSE(rig.out.closed.count(ok));
}

TEST(RoomService, OneAddressHasBoundedConnectionsAndRooms) {
  Limits limits;
  limits.connectionsPerAddress = 3;
  limits.roomsPerAddress = 2;
  RoomRig rig(limits);
  rig.Host("a", Named("1"));
  rig.Host("b", Named("2"));
  const ConnId c = rig.Connect("c");
  rig.Send(c, Named("3"));
  EXPECT_EQ(rig.LastError(c), ErrorCode::kTooManyRooms);
  EXPECT_FALSE(rig.service.Open(999, "127.0.0.1"));
  EXPECT_TRUE(rig.service.Open(1000, "127.0.0.2"));
}

TEST(RoomService, AnAwayMemberThatMissesTooMuchIsRemoved) {
  Limits limits;
  limits.keptBytes = 4096;
  limits.framesPerSecond = 1e6;
  limits.frameBurst = 1e6;
  RoomRig rig(limits);
  const ConnId a = rig.Host("a", Named("t"));
  const ConnId b = rig.Guest("b", "t");
  rig.service.Closed(b);
  for (int i = 0; i < 10; ++i)
    rig.Send(a, SendEvent{51, Receivers::kOthers, false, std::string(1000, 'x')});
  EXPECT_EQ(rig.service.FindRoom("t")->members.count(2), 0u);
  EXPECT_TRUE(rig.Take<MemberLeft>(a));
}

// The players online: distinct players with a welcomed connection, whatever rooms they
// are in; a connection not yet welcomed is nobody.
TEST(RoomService, PlayersOnlineCountsEachWelcomedPlayerOnce) {
  RoomRig rig;
  auto online = [&](ConnId asker) -> std::optional<std::uint32_t> {
    rig.Send(asker, QueryOnline{});
    auto o = rig.Take<Online>(asker);
    if (!o) return std::nullopt;
    return o->players;
  };
  const ConnId a = rig.Host("a", Named("t"));
  EXPECT_EQ(online(a), 1u);
  const ConnId b = rig.Guest("b", "t");
  const ConnId a2 = rig.Connect("a");  // a second device of a
  ASSERT_TRUE(rig.service.Open(99, "127.0.0.1"));
  EXPECT_EQ(online(b), 2u);
  rig.service.Closed(a);
  EXPECT_EQ(online(b), 2u);
  rig.service.Closed(a2);
  EXPECT_EQ(online(b), 1u);
  rig.service.Receive(99, nullptr, 0);
  rig.Send(99, QueryOnline{});
  EXPECT_FALSE(rig.Take<Online>(99)) << "asked before its hello";
}

}  // namespace
}  // namespace rooms::test
