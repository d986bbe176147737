// The room rules on the manual clock: each operation's answer and refusals, the sender stamp
// and receivers, the lobby, and what a Joined carries.
#include "rooms/room_service.h"

#include <gtest/gtest.h>

#include "room_rig.h"
#include "support/case_name.h"

namespace rooms::test {
namespace {

// The position of T among the alternatives of ServerFrame, which is what index() returns for a
// decoded answer. It builds an empty T only to ask for that position, so T must be
// default-constructible and appear in the variant exactly once.
template <class T>
std::size_t Is() {
  return ServerFrame(T{}).index();
}

// ---- the protocol's table of cases ----

struct Case {
  // Appears in the failure messages and also yields the test's name, so no two rows may share a
  // text: gtest refuses duplicate names in one suite.
  const char* what;
  bool inRoom;  // the asker first joins "open4"
  ClientFrame request;
  std::variant<std::size_t, ErrorCode> expect;  // an answer's type, or a refusal
};

class ProtocolTable : public ::testing::TestWithParam<Case> {};

// Each row runs against a fresh service with three rooms: "open4" with one seat of four taken,
// "full2" with both seats taken, and "closed", which is visible but not open. A row therefore
// never sees what another row changed.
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
  // In "open4" the host holds number 1 and is master, so the asker joins as member 2. The row that
  // expects kNotMaster depends on this.
  const ConnId me = c.inRoom ? rig.Guest("me", "open4") : rig.Connect("me");
  // The first frame left after the request must be the answer, so whatever arrived while the asker
  // was being set up is dropped here.
  rig.Clear(me);
  rig.Send(me, c.request);
  ASSERT_FALSE(rig.out.got[me].empty()) << c.what << ": no answer";
  const ServerFrame& answer = rig.out.got[me].front();
  // The alternative held by expect decides the check: an ErrorCode means the row wants a refusal,
  // an index means it wants an answer of that type.
  if (const auto* code = std::get_if<ErrorCode>(&c.expect)) {
    const auto* e = std::get_if<Error>(&answer);
    ASSERT_NE(e, nullptr) << c.what << ": answered, not refused";
    EXPECT_EQ(e->code, *code) << c.what << ": " << e->message;
    // A refusal names the type of the frame it refuses, which lets a client tell which of its
    // requests failed.
    EXPECT_EQ(e->request, TypeOf(c.request)) << c.what;
  } else {
    // Only the type is compared; the contents of the answers are left to the tests below.
    EXPECT_EQ(answer.index(), std::get<std::size_t>(c.expect)) << c.what;
  }
  EXPECT_FALSE(rig.out.closed.count(me)) << c.what << ": a refusal must not drop the client";
}

// The fee is passed as text because property values are strings, which lets a row offer one that
// is no integer.
CreateRoom WithFee(const char* fee) { return Named("paid", 4, {{"pc", fee, true}}); }

// Some rows break two rules at once and so fix which refusal wins. Joining "full2" from inside a
// room gives kAlreadyInRoom, not kRoomFull; setting "fp" outside a room gives kNotInRoom, not
// kNotMaster; and a member who is not master setting "pc" gets kBadProperty. Reordering the
// service's checks can fail these rows although each rule still holds.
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
      // The texts hold spaces and commas, which gtest does not accept in a test name.
      return test_support::CaseName(row.param.what);
    });

// ---- relay ----

TEST(RoomService, EveryDeliveryCarriesTheSenderStampedByTheService) {
  Table3 t;
  // The request has no field for a sender, so the 2 expected below can only come from the seat of
  // b's connection. kAll includes the sender itself.
  t.rig.Send(t.b, SendEvent{51, Receivers::kAll, false, "1;2;6"});
  for (ConnId id : {t.a, t.b, t.c}) {
    auto e = t.rig.Take<EventDelivery>(id);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->sender, 2);
    EXPECT_EQ(e->code, 51);
    EXPECT_EQ(e->payload, "1;2;6");
  }
  // The loop above took the first event from each member, so a delivery found from here on belongs
  // to this send or a later one.
  t.rig.Send(t.c, SendEvent{51, Receivers::kOthers, false, "x"});
  EXPECT_TRUE(t.rig.Take<EventDelivery>(t.a));
  EXPECT_TRUE(t.rig.Take<EventDelivery>(t.b));
  EXPECT_FALSE(t.rig.Take<EventDelivery>(t.c));
  // Member 1, a, is the master, so it alone should get this one.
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
  // The third field of a property marks it as listed: "m" may appear in the lobby, "bt" may not.
  rig.Host("h1", Named("shown", 2, {{"m", "k", true}, {"bt", "script", false}}));
  CreateRoom hidden = Named("hidden");
  // Assigning the flags drops kFlagVisible, so this room is open to join but must stay out of the
  // list.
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
  // Builds n properties, the first being the fee that makes the table a paid one. The rest are
  // named by the current size, so n = 3 gives "pc", "k1" and "k2", with no key repeated.
  auto props = [](std::size_t n) {
    std::vector<Property> v{{"pc", "10", true}};
    while (v.size() < n) v.push_back({"k" + std::to_string(v.size()), "v", false});
    return v;
  };
  RoomRig rig;
  const ConnId host = rig.Connect("host");
  // With a limit of 32 this asks for 28 properties, one more than the 27 left once the service's
  // five are set aside.
  rig.Send(host, Named("over", 4, props(kMaxProperties - 4)));
  EXPECT_EQ(rig.LastError(host), ErrorCode::kBadProperty);
  // Exactly 27 are accepted, on the same connection, since the refusal left the host connected and
  // outside a room.
  rig.Send(host, Named("paid", 4, props(kMaxProperties - 5)));
  ASSERT_TRUE(rig.Take<Joined>(host));
  // The bound also holds after creation: a 28th property of the members' own is refused.
  rig.Send(host, SetProperties{{{"one-more", "v", false}}});
  EXPECT_EQ(rig.LastError(host), ErrorCode::kBadProperty);
  rig.Send(host, EndTable{});  // the seed is revealed as one more property
  const ConnId late = rig.Connect("late");
  rig.Send(late, JoinRoom{"paid"});  // the outbox decodes every frame the service sends
  auto joined = rig.Take<Joined>(late);
  ASSERT_TRUE(joined);
  // The 27 given at creation plus the two set by the service make 29, which is 32 - 3.
  EXPECT_EQ(joined->properties.size(), kMaxProperties - 3);  // with diceHash and diceSeed
}

TEST(RoomService, RandomJoinNeedsEveryExpectedPropertyAndAnOpenVisibleSeat) {
  RoomRig rig;
  // This room has the wanted "m" and was created first, so a search that ignored visibility could
  // seat the player here instead of in "b".
  CreateRoom invisible = Named("a", 4, {{"m", "k", true}});
  invisible.flags = kFlagOpen;
  rig.Host("h1", invisible);
  rig.Host("h2", Named("b", 4, {{"m", "k", true}, {"x", "1", false}}));
  const ConnId me = rig.Connect("me");
  // Room "b" matches on "m" but holds "1" for "x", so one differing value is enough to rule it
  // out.
  rig.Send(me, JoinRandom{{{"m", "k", false}, {"x", "2", false}}});
  EXPECT_EQ(rig.LastError(me), ErrorCode::kNoRoom);
  // The listed mark plays no part in matching: the request says false where the room's "m" says
  // true, and the join still succeeds.
  rig.Send(me, JoinRandom{{{"m", "k", false}}});
  auto joined = rig.Take<Joined>(me);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->room, "b");
  EXPECT_EQ(joined->localMember, 2);
  EXPECT_EQ(joined->master, 1);
}

}  // namespace
}  // namespace rooms::test
