// The in-process table: one order for everyone, sender numbers, receivers, held and
// buffered messages, leaving, disappearing past the time-to-live, master switch.
#include "match/in_process/in_process_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/log.h"

namespace match {
namespace {

using platform::Seconds;

// Everything one device hears, as short texts: "m<sender>:<code or call>:<payload>",
// "left<member>", "master<member>".
struct Ear {
  // One list takes messages and notices together in arrival order, so a test can check that a
  // departure came after the last message and before the new master.
  std::vector<std::string> heard;
  // The handlers keep a pointer to this Ear, so it must stay at its address for as long as the
  // channel may call them.
  void Listen(TableChannel& ch) {
    ch.SetHandlers(
        {[this](const TableMessage& m) {
           // An empty call name marks a plain event, which is shown by its code: event 50 from
           // member 2 gives "m2:50:4;1", while a call gives "m2:SynClock:295".
           heard.push_back("m" + std::to_string(m.sender) + ":" +
                           (m.call.empty() ? std::to_string(m.code) : m.call) + ":" + m.payload);
         },
         [this](const TableMember& who) { heard.push_back("left" + std::to_string(who.number)); },
         [this](int master) { heard.push_back("master" + std::to_string(master)); }});
  }
};

class TableTest : public ::testing::Test {
 protected:
  // Joins the members in turn, so they get the numbers 1 to n that Ch and Heard take. Tests that
  // need a member without handlers, or one that joins late, build the table themselves.
  void SetUpTable(int members, InProcessTable::Options options = {}) {
    table = std::make_unique<InProcessTable>(loop, options);
    // Sized once before the first Listen, because growing the vector later would move the Ears
    // that the handlers point to.
    ears.resize(members);
    for (int i = 0; i < members; ++i) {
      auto& ch = table->Join("P" + std::to_string(i + 1) + "|id" + std::to_string(i + 1));
      ears[i].Listen(ch);
    }
  }
  TableChannel& Ch(int member) { return table->Channel(member); }
  // Member numbers start at 1 and the vector at 0, so member 3 is ears[2].
  std::vector<std::string>& Heard(int member) { return ears[member - 1].heard; }

  // Declared before the table built on it, so that it is destroyed after the table.
  platform::MainLoop loop;
  std::unique_ptr<InProcessTable> table;
  std::vector<Ear> ears;
};

TEST_F(TableTest, EveryMemberHearsOneOrderWithSenderNumbers) {
  SetUpTable(3, {Seconds(0.05), Seconds(10), 1});
  Ch(2).SendEvent(50, "4;1", Receivers::kAll);
  Ch(3).SendEvent(51, "0;2;4", Receivers::kOthers);
  Ch(1).Call("SyncBotRoll", "6", Receivers::kAll);
  Ch(2).Call("SynClock", "295", Receivers::kMaster);
  Ch(1).SendEvent(172, "0", Receivers::kOthers);
  // Nothing arrives inside the send; copies take the latency.
  loop.AdvanceBy(Seconds(0.04));
  EXPECT_TRUE(Heard(1).empty());
  // The clock now stands at 0.05 s, exactly the latency, which is enough for the copies to be due.
  loop.AdvanceBy(Seconds(0.01));
  EXPECT_EQ(Heard(1), (std::vector<std::string>{"m2:50:4;1", "m3:51:0;2;4", "m1:SyncBotRoll:6",
                                                "m2:SynClock:295"}));
  // SynClock is missing although member 2 sent it: a call for the master goes to member 1 alone.
  EXPECT_EQ(Heard(2),
            (std::vector<std::string>{"m2:50:4;1", "m3:51:0;2;4", "m1:SyncBotRoll:6", "m1:172:0"}));
  // Member 3 misses SynClock too, and its own event 51, which went to the others.
  EXPECT_EQ(Heard(3), (std::vector<std::string>{"m2:50:4;1", "m1:SyncBotRoll:6", "m1:172:0"}));
}

TEST_F(TableTest, JitterNeverReordersAMembersCopies) {
  InProcessTable::Options options;
  options.latency = Seconds(0.05);
  options.jitter = Seconds(1.0);
  SetUpTable(3, options);
  std::vector<std::string> sent;
  for (int i = 0; i < 40; ++i) {
    Ch(1 + i % 3).SendEvent(50, std::to_string(i), Receivers::kAll);
    sent.push_back("m" + std::to_string(1 + i % 3) + ":50:" + std::to_string(i));
    loop.AdvanceBy(Seconds(0.01));
  }
  // The 40 sends took 0.4 s, so the clock reaches 0.9 s. A copy may take up to 1.05 s, so some can
  // still be on their way.
  loop.AdvanceBy(Seconds(0.5));
  // Mid-way the members have heard different amounts, each a prefix of the order.
  std::vector<std::size_t> sizes;
  for (int m = 1; m <= 3; ++m) {
    sizes.push_back(Heard(m).size());
    EXPECT_TRUE(std::equal(Heard(m).begin(), Heard(m).end(), sent.begin())) << "member " << m;
  }
  // The last send was at 0.39 s and is due by 1.44 s at the latest; the clock now goes to 2.9 s.
  loop.AdvanceBy(Seconds(2));
  for (int m = 1; m <= 3; ++m) EXPECT_EQ(Heard(m), sent) << "member " << m;
  // Fails only if all three members already had all 40 messages, because then the check above
  // compared finished lists and said nothing about partial ones.
  EXPECT_FALSE(sizes[0] == sizes[1] && sizes[1] == sizes[2] && sizes[0] == sent.size());
}

TEST_F(TableTest, MessagesBeforeHandlersAreHeldAndComeAfterInOrder) {
  table = std::make_unique<InProcessTable>(loop);
  auto& a = table->Join("A|a");
  auto& b = table->Join("B|b");
  Ear earA, earB;
  earA.Listen(a);
  a.SendEvent(179, "0", Receivers::kAll);
  a.Call("SyncNames", "x", Receivers::kOthers);
  loop.AdvanceBy(Seconds(1));
  EXPECT_EQ(earA.heard, (std::vector<std::string>{"m1:179:0"}));
  // Both of member 1's messages fell due while b had no handlers, so they are waiting for this
  // call.
  earB.Listen(b);
  EXPECT_TRUE(earB.heard.empty());  // not from inside SetHandlers
  // Sent before the loop has run again, so it competes with the held messages and must still come
  // after them.
  b.SendEvent(179, "0", Receivers::kAll);
  loop.AdvanceBy(Seconds(1));
  EXPECT_EQ(earB.heard, (std::vector<std::string>{"m1:179:0", "m1:SyncNames:x", "m2:179:0"}));
}

TEST_F(TableTest, BufferedCallsReachMembersThatJoinLater) {
  table = std::make_unique<InProcessTable>(loop);
  auto& master = table->Join("M|m");
  Ear earM;
  earM.Listen(master);
  // The master is alone here, so nobody gets this call now; only its buffered copy can reach a
  // later member.
  master.Call("SyncNames", "names", Receivers::kOthers, /*buffered=*/true);
  master.Call("SynClock", "300", Receivers::kOthers);  // not buffered
  master.Call("Hello", "all", Receivers::kAll, true);
  loop.AdvanceBy(Seconds(1));
  auto& late = table->Join("L|l");
  Ear earL;
  earL.Listen(late);
  loop.AdvanceBy(Seconds(1));
  // Buffered calls arrive in the order they were sent, and SynClock is absent because it was not
  // buffered.
  EXPECT_EQ(earL.heard, (std::vector<std::string>{"m1:SyncNames:names", "m1:Hello:all"}));
  EXPECT_EQ(earM.heard,
            (std::vector<std::string>{"m1:Hello:all"}));  // no second copy for the sender
}

TEST_F(TableTest, MasterLeavingSwitchesToLowestRemainingAfterTheLeftNotice) {
  SetUpTable(3);
  EXPECT_EQ(table->MasterClient(), 1);
  EXPECT_TRUE(Ch(2).IsMasterClient() == false);
  Ch(1).SendEvent(172, "0", Receivers::kOthers);
  table->Leave(1);
  Ch(1).SendEvent(172, "0", Receivers::kAll);  // gone: dropped
  // The table itself switches at once, while a member's channel keeps the old master until that
  // member has been told.
  EXPECT_EQ(table->MasterClient(), 2);
  EXPECT_FALSE(Ch(2).IsMasterClient());  // not before it has heard
  loop.AdvanceBy(Seconds(0));
  // The predicate never holds, so the loop runs for the whole second instead of stopping early.
  loop.RunUntil([] { return false; }, Seconds(1));
  EXPECT_TRUE(Ch(2).IsMasterClient());
  EXPECT_EQ(Ch(3).MasterClient(), 2);
  EXPECT_EQ(Heard(2), (std::vector<std::string>{"m1:172:0", "left1", "master2"}));
  EXPECT_EQ(Heard(3), (std::vector<std::string>{"m1:172:0", "left1", "master2"}));
  EXPECT_TRUE(Heard(1).empty());
  EXPECT_EQ(table->Members().size(), 2u);
  EXPECT_FALSE(table->InRoom(1));
  // Master-bound calls now reach the new master.
  Ch(3).Call("Ask", "", Receivers::kMaster);
  loop.RunUntil([] { return false; }, Seconds(1));
  EXPECT_EQ(Heard(2).back(), "m3:Ask:");
}

TEST_F(TableTest, OtherMemberLeavingKeepsTheMaster) {
  SetUpTable(3);
  table->Leave(3);
  table->Leave(3);  // twice: one notice
  loop.RunUntil([] { return false; }, Seconds(1));
  // No "master" entry follows, because member 1 was the master before and still is.
  EXPECT_EQ(Heard(1), (std::vector<std::string>{"left3"}));
  EXPECT_EQ(Heard(2), (std::vector<std::string>{"left3"}));
  EXPECT_EQ(table->MasterClient(), 1);
}

TEST_F(TableTest, DisappearedMemberIsSilentThenRemovedAfterTheTimeToLive) {
  SetUpTable(3, {Seconds(0), Seconds(8), 1});
  table->Disappear(1);                          // the master stops
  Ch(1).SendEvent(50, "3;0", Receivers::kAll);  // its device sends nothing any more
  Ch(2).SendEvent(50, "5;1", Receivers::kAll);
  Ch(3).Call("ToMaster", "", Receivers::kMaster);  // lost: the master is silent
  // Stops 0.1 s short of the 8 s time-to-live, to show that nothing is announced early; the next
  // step lands on 8 s exactly.
  loop.AdvanceBy(Seconds(7.9));
  EXPECT_TRUE(Heard(1).empty());
  EXPECT_EQ(Heard(2), (std::vector<std::string>{"m2:50:5;1"}));
  EXPECT_EQ(table->Members().size(), 3u);  // still a member until the time-to-live
  EXPECT_EQ(table->MasterClient(), 1);
  loop.AdvanceBy(Seconds(0.1));
  EXPECT_EQ(Heard(2), (std::vector<std::string>{"m2:50:5;1", "left1", "master2"}));
  EXPECT_EQ(Heard(3), (std::vector<std::string>{"m2:50:5;1", "left1", "master2"}));
  EXPECT_TRUE(Heard(1).empty());
  EXPECT_EQ(table->Members().size(), 2u);
  // A member that left before its time-to-live ran out gets one notice only.
  table->Disappear(3);
  table->Leave(3);
  // Well past the 8 s that Disappear(3) started, so a removal still pending after Leave(3) would
  // show up as a second "left3".
  loop.AdvanceBy(Seconds(20));
  EXPECT_EQ(Heard(2), (std::vector<std::string>{"m2:50:5;1", "left1", "master2", "left3"}));
}

TEST_F(TableTest, CreatorDrawsTheSeedEveryMemberReadsIt) {
  SetUpTable(2, {Seconds(0), Seconds(10), 77});
  const auto seed = Ch(1).RoomProperty("seed");
  // Needed before the comparison below, since two missing values would also be equal.
  ASSERT_TRUE(seed.has_value());
  EXPECT_EQ(Ch(2).RoomProperty("seed"), seed);
  platform::MainLoop other;
  InProcessTable second(other, {Seconds(0), Seconds(10), 78});
  EXPECT_NE(second.Join("A|a").RoomProperty("seed"), seed);
  Ch(2).SetRoomProperty("fp", "1");
  EXPECT_EQ(Ch(1).RoomProperty("fp"), "1");
  EXPECT_EQ(Ch(1).RoomProperty("none"), std::nullopt);
}

TEST_F(TableTest, EventCodesOutsideTheByteRangeAreRefused) {
  SetUpTable(2);
  // In place before the sends, so that it catches what they log.
  platform::ScopedLogCapture log;
  Ch(1).SendEvent(200, "x", Receivers::kAll);
  Ch(1).SendEvent(0, "x", Receivers::kAll);
  loop.RunUntil([] { return false; }, Seconds(1));
  EXPECT_TRUE(Heard(2).empty());
  // A refused event is not counted as sent either.
  EXPECT_EQ(table->MessagesSent(), 0u);
  EXPECT_TRUE(log.Contains("out of range"));
}

TEST_F(TableTest, HandlerReplacingHandlersDoesNotLoseOrRepeatMessages) {
  table = std::make_unique<InProcessTable>(loop);
  auto& a = table->Join("A|a");
  auto& b = table->Join("B|b");
  std::vector<std::string> first, second;
  // The handler clears the handlers while it is itself running. Messages 2 and 3 then find none
  // and must be held, as they are for a member that has not set any yet.
  b.SetHandlers({[&](const TableMessage& m) {
                   first.push_back(m.payload);
                   // The screen that got this closes; the next one takes over later.
                   b.SetHandlers({});
                 },
                 {},
                 {}});
  a.SendEvent(50, "1", Receivers::kOthers);
  a.SendEvent(50, "2", Receivers::kOthers);
  a.SendEvent(50, "3", Receivers::kOthers);
  loop.RunUntil([] { return false; }, Seconds(1));
  b.SetHandlers({[&](const TableMessage& m) { second.push_back(m.payload); }, {}, {}});
  loop.RunUntil([] { return false; }, Seconds(1));
  EXPECT_EQ(first, (std::vector<std::string>{"1"}));
  EXPECT_EQ(second, (std::vector<std::string>{"2", "3"}));
}

}  // namespace
}  // namespace match
