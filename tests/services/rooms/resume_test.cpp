// The game so far for a device that starts again: ResumeRoom gives the seat back with the
// game since its start, within the bounds the room keeps, each member within its share.
#include <gtest/gtest.h>

#include "room_rig.h"

namespace rooms::test {
namespace {

// What a resumed seat got after its Joined, up to the replay's end: the room as the game
// began and each replayed frame decoded.
struct Resumed {
  ReplayBegin begin;
  std::vector<ServerFrame> entries;
  std::vector<std::uint32_t> ages;
};

std::optional<Resumed> TakeReplay(RoomRig& rig, ConnId id) {
  auto& got = rig.out.got[id];
  if (got.empty() || !std::holds_alternative<ReplayBegin>(got.front())) return std::nullopt;
  Resumed r;
  r.begin = std::get<ReplayBegin>(got.front());
  std::size_t i = 1;
  for (; i < got.size() && r.entries.size() < r.begin.entries; ++i) {
    const auto* e = std::get_if<Replayed>(&got[i]);
    if (e == nullptr) return std::nullopt;
    auto d = DecodeServer(e->frame.data(), e->frame.size());
    if (!d.frame) return std::nullopt;
    r.entries.push_back(*d.frame);
    r.ages.push_back(e->ageMs);
  }
  if (r.entries.size() != r.begin.entries) return std::nullopt;
  got.erase(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(i));
  return r;
}

TEST(RoomService, AResumedSeatGetsTheGameSinceItsStartThenOnlyLiveFrames) {
  Table3 t;
  RoomRig& rig = t.rig;
  rig.Send(t.a, SendEvent{180, Receivers::kAll, false, "1"});  // before the start: not replayed
  rig.Send(t.a, SendEvent{174, Receivers::kAll, false, ""});
  rig.clock.Advance(1000);
  rig.Send(t.b, SendEvent{51, Receivers::kOthers, false, "b"});
  rig.Send(t.c, SendEvent{52, Receivers::kMaster, false, "c"});  // the master's alone
  rig.Send(t.c, SendCall{"SyncNames", Receivers::kOthers, true, "n"});
  rig.service.Closed(t.c);  // the device dies; it was sent all of the above
  rig.clock.Advance(500);
  rig.Send(t.b, SendEvent{53, Receivers::kAll, false, "away"});
  rig.Send(t.a, LeaveRoom{});

  const ConnId again = rig.Connect("c");  // a fresh process: no ticket, no count
  rig.Send(again, ResumeRoom{"t"});
  auto joined = rig.Take<Joined>(again);
  ASSERT_TRUE(joined);
  EXPECT_TRUE(joined->rejoined);
  EXPECT_EQ(joined->localMember, 3);
  EXPECT_EQ(joined->master, 2);
  auto replay = TakeReplay(rig, again);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->begin.master, 1);
  ASSERT_EQ(replay->begin.members.size(), 3u);
  EXPECT_EQ(replay->begin.members[2].nickname, "Name|c");
  ASSERT_EQ(replay->entries.size(), 5u);
  const auto& e51 = std::get<EventDelivery>(replay->entries[0]);
  EXPECT_EQ(e51.sender, 2);
  EXPECT_EQ(e51.code, 51);
  EXPECT_EQ(std::get<CallDelivery>(replay->entries[1]).sender, 3) << "its own call to others too";
  EXPECT_EQ(std::get<EventDelivery>(replay->entries[2]).payload, "away");
  EXPECT_EQ(std::get<MemberLeft>(replay->entries[3]).number, 1);
  EXPECT_EQ(std::get<MasterSwitched>(replay->entries[4]).master, 2);
  EXPECT_EQ(replay->ages[0], 500u);
  EXPECT_EQ(replay->ages[2], 0u);
  // Nothing kept is sent again; the live frames follow, numbered afresh.
  EXPECT_TRUE(rig.out.got[again].empty());
  EXPECT_EQ(rig.Take<MemberJoined>(t.b)->member.number, 3);
  rig.Send(t.b, SendEvent{54, Receivers::kAll, false, "live"});
  ASSERT_EQ(rig.out.got[again].size(), 1u);
  EXPECT_EQ(std::get<EventDelivery>(rig.out.got[again][0]).code, 54);
  EXPECT_EQ(rig.service.FindRoom("t")->members.at(3).sent, 1u);
}

TEST(RoomService, AGameLongerThanTheReplayKeepsCannotBeResumedUntilTheNextStart) {
  Limits limits;
  limits.maxReplayEntries = 8;  // each member's share: 4
  RoomRig rig(limits);
  const ConnId a = rig.Host("a", Named("t", 2));
  const ConnId b = rig.Guest("b", "t");
  // Two arrivals, then each member within its share: past the room's bound.
  for (int k = 0; k < 3; ++k) rig.Send(b, SendEvent{51, Receivers::kAll, false, "x"});
  for (int k = 0; k < 4; ++k) rig.Send(a, SendEvent{51, Receivers::kAll, false, "x"});
  EXPECT_FALSE(rig.out.closed.count(a));
  rig.service.Closed(b);
  ConnId again = rig.Connect("b");
  rig.Send(again, ResumeRoom{"t"});
  EXPECT_EQ(rig.LastError(again), ErrorCode::kReplayUnavailable);
  EXPECT_EQ(rig.service.FindRoom("t")->members.count(2), 1u) << "the seat stays for a rejoin";
  // A new game starts a new replay.
  rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
  rig.Send(a, SendEvent{51, Receivers::kAll, false, "y"});
  rig.Send(again, ResumeRoom{"t"});
  ASSERT_TRUE(rig.Take<Joined>(again));
  auto replay = TakeReplay(rig, again);
  ASSERT_TRUE(replay);
  ASSERT_EQ(replay->entries.size(), 1u);
  EXPECT_EQ(std::get<EventDelivery>(replay->entries[0]).payload, "y");
}

// One member cannot make the game unresumable for the others: past its share of what the
// room keeps for a replay (a quarter at a four-member room, by bytes or by entries) it is
// told, closed and removed at once; the others resume the game without what was refused.
TEST(RoomService, AMemberPastItsShareOfTheReplayIsDroppedAndTheOthersStillResume) {
  struct Flood {
    const char* what;
    int frames;
    std::size_t payload;
    bool calls;
    int kept;  // of the flooder's frames, in the replay
  };
  Limits limits;
  limits.framesPerSecond = 1e6;
  limits.frameBurst = 1e6;
  for (const Flood& f : {Flood{"large events", 17, 16384, false, 3},
                         Flood{"many small calls", 2100, 1, true, 2048}}) {
    SCOPED_TRACE(f.what);
    RoomRig rig(limits);
    const ConnId a = rig.Host("a", Named("t", 4));
    const ConnId b = rig.Guest("b", "t");
    const ConnId c = rig.Guest("c", "t");
    rig.Send(a, SendEvent{174, Receivers::kAll, false, ""});
    rig.Send(a, SendEvent{51, Receivers::kAll, false, "honest"});
    for (int k = 0; k < f.frames && !rig.out.closed.count(c); ++k) {
      const std::string payload(f.payload, 'x');
      if (f.calls)
        rig.Send(c, SendCall{"Chat", Receivers::kOthers, false, payload});
      else
        rig.Send(c, SendEvent{175, Receivers::kOthers, false, payload});
    }
    const auto errors = rig.All<Error>(c);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().code, ErrorCode::kReplayShareUsed);
    EXPECT_EQ(errors.back().request, f.calls ? 0x0B : 0x0A);
    EXPECT_TRUE(rig.out.closed.count(c));
    EXPECT_EQ(rig.service.FindRoom("t")->members.count(3), 0u) << "no time-to-live";
    EXPECT_TRUE(rig.Take<MemberLeft>(a));

    rig.service.Closed(b);
    const ConnId again = rig.Connect("b");
    rig.Send(again, ResumeRoom{"t"});
    ASSERT_TRUE(rig.Take<Joined>(again)) << "the others can still resume";
    auto replay = TakeReplay(rig, again);
    ASSERT_TRUE(replay);
    int flooded = 0;
    for (const auto& e : replay->entries) {
      const auto* ev = std::get_if<EventDelivery>(&e);
      const auto* call = std::get_if<CallDelivery>(&e);
      flooded += (ev != nullptr && ev->sender == 3) || (call != nullptr && call->sender == 3);
    }
    EXPECT_EQ(flooded, f.kept);
    EXPECT_EQ(std::get<EventDelivery>(replay->entries.front()).payload, "honest");
    EXPECT_TRUE(std::holds_alternative<MemberLeft>(replay->entries.back()));
  }
}

}  // namespace
}  // namespace rooms::test
