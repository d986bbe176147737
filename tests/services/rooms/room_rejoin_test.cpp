// The room rules on the manual clock: master switch, time-to-live and rejoin, and what a
// late joiner receives.
#include <gtest/gtest.h>

#include "room_rig.h"
#include "rooms/room_service.h"

namespace rooms::test {
namespace {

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

}  // namespace
}  // namespace rooms::test
