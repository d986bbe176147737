// The kept windows and replays share one memory budget: past it the away members' windows
// go first, the one away longest first, and what can then no longer resume is refused.
#include <gtest/gtest.h>

#include "room_rig.h"

namespace rooms::test {
namespace {

// The numbered frames `id` got since its Joined (the rig drops what came before).
std::uint32_t Numbered(RoomRig& rig, ConnId id) {
  std::uint32_t n = 0;
  for (const auto& f : rig.out.got[id])
    n += std::holds_alternative<MemberJoined>(f) || std::holds_alternative<MemberLeft>(f) ||
         std::holds_alternative<MasterSwitched>(f) || std::holds_alternative<EventDelivery>(f);
  return n;
}

TEST(KeptMemory, PastTheBudgetTheWindowOfTheMemberAwayLongestGoesFirstAndItsRejoinIsRefused) {
  Limits limits;
  limits.keptMemoryBytes = 48 * 1024;  // about eleven 1,000-byte events to three windows
  limits.framesPerSecond = 1e6;
  limits.frameBurst = 1e6;
  RoomRig rig(limits);
  const ConnId a = rig.Host("a", Named("t"));
  const ConnId b = rig.Guest("b", "t");
  const ConnId c = rig.Guest("c", "t");
  const ConnId d = rig.Guest("d", "t");
  const Room& room = *rig.service.FindRoom("t");
  const std::string ticketB = room.members.at(2).ticket;
  const std::string ticketC = room.members.at(3).ticket;
  // b goes away first, c a second later, each having read all it was sent.
  const std::uint32_t readB = Numbered(rig, b);
  rig.service.Closed(b);
  rig.clock.Advance(1000);
  const std::uint32_t readC = Numbered(rig, c);
  rig.service.Closed(c);
  rig.Clear(a);

  int sent = 0;
  while (!rig.Take<MemberLeft>(a) && sent < 100) {
    rig.Send(a, SendEvent{51, Receivers::kOthers, false, std::string(1000, 'x')});
    ++sent;
    ASSERT_LE(rig.service.KeptMemory(), limits.keptMemoryBytes) << "after event " << sent;
  }
  // b's window went, so b could no longer resume and was removed; c's stayed whole.
  ASSERT_LT(sent, 100) << "the budget never forgot a window";
  EXPECT_GT(sent, 5);
  EXPECT_EQ(room.members.count(2), 0u);
  ASSERT_EQ(room.members.count(3), 1u);
  EXPECT_EQ(room.members.at(3).kept.size(), room.members.at(3).sent) << "nothing forgotten";

  const ConnId backC = rig.Connect("c", ticketC, readC);
  ASSERT_TRUE(rig.Take<Joined>(backC));
  EXPECT_EQ(rig.All<EventDelivery>(backC).size(), static_cast<std::size_t>(sent));
  EXPECT_EQ(rig.All<MemberLeft>(backC).size(), 1u) << "b's leaving, sent while c was away";

  const ConnId backB = rig.Connect("b", ticketB, readB);
  EXPECT_EQ(rig.LastError(backB), ErrorCode::kRejoinRefused);
  EXPECT_FALSE(rig.Take<Joined>(backB));
  // d, connected all along, lost nothing it had not read.
  EXPECT_EQ(rig.All<EventDelivery>(d).size(), static_cast<std::size_t>(sent));

  // Once the room is gone, nothing is charged any more.
  for (ConnId id : {a, backC, d}) rig.Send(id, LeaveRoom{});
  rig.Wait(200'000, {});
  EXPECT_EQ(rig.service.FindRoom("t"), nullptr);
  EXPECT_EQ(rig.service.KeptMemory(), 0u);
}

}  // namespace
}  // namespace rooms::test
