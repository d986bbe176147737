/*
 * Checks the event loop's scheduling rules on a clock the tests move by hand, so delays of minutes
 * need no real waiting. Tests queue one-shot, repeating or per-frame callbacks, step the clock
 * with AdvanceBy, RunFrame or RunUntil, and compare what ran and at what loop time. Later cases
 * ask how long the loop may sleep, which depends on the next due item and on wake-up requests that
 * are used up when read. Owner references tie callbacks and registered pointers to an object's
 * lifetime, and the last test checks that link for a pointer alone.
 */
#include "platform/main_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

TEST(MainLoop, RunsDueCallsInTimeOrderAndTiesInScheduleOrder) {
  MainLoop loop;
  std::vector<std::string> order;
  loop.CallLater(Seconds(2), [&] { order.push_back("b2"); });
  loop.CallLater(Seconds(1), [&] { order.push_back("a1"); });
  loop.CallLater(Seconds(2), [&] { order.push_back("c2"); });
  loop.CallLater(Seconds(1), [&] {
    order.push_back("d1");
    // Scheduled from inside a callback for the same instant: runs after what is already due.
    loop.Post([&] { order.push_back("e1"); });
  });
  // Stops between the two due times, so only the calls at 1 s and the one posted from there may
  // run.
  loop.AdvanceBy(Seconds(1.5));
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "d1", "e1"}));
  EXPECT_EQ(loop.Now(), Seconds(1.5));
  // Lands exactly on 2 s: a call is due when the clock reaches its time, not only once it has
  // passed.
  loop.AdvanceBy(Seconds(0.5));
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "d1", "e1", "b2", "c2"}));
}

TEST(MainLoop, ClockReadsDueTimeInsideCallback) {
  MainLoop loop;
  // Starts at a time the loop never reads here, so a callback that did not run cannot pass for one
  // that did.
  TimePoint seen{-1};
  loop.CallLater(Seconds(3), [&] { seen = loop.Now(); });
  loop.AdvanceBy(Seconds(60));
  EXPECT_EQ(seen, Seconds(3));
  EXPECT_EQ(loop.Now(), Seconds(60));
}

TEST(MainLoop, CancelledCallsNeverRunIncludingSelfAndSiblingCancel) {
  MainLoop loop;
  int a = 0, b = 0, rep = 0;
  TimerId idb = loop.CallLater(Seconds(1), [&] { ++b; });
  loop.CallLater(Seconds(1), [&] { ++a; });
  TimerId idr = 0;
  // The callback reads idr by reference, so the id must be stored before the first run; that holds
  // because nothing runs until AdvanceBy.
  idr = loop.CallEvery(Seconds(1), [&] {
    if (++rep == 3) loop.Cancel(idr);
  });
  loop.Cancel(idb);
  loop.Cancel(987654);  // unknown ids are ignored
  loop.AdvanceBy(Seconds(10));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(rep, 3);
  EXPECT_EQ(loop.PendingCount(), 0u);
}

TEST(MainLoop, RepeatingCallKeepsItsPhase) {
  MainLoop loop;
  std::vector<TimePoint> at;
  loop.CallEvery(Seconds(4), [&] { at.push_back(loop.Now()); });
  // One long step must still give each run its own time: 4, 8 and 12, with the spare second not
  // shifting the next run.
  loop.AdvanceBy(Seconds(13));
  EXPECT_EQ(at, (std::vector<TimePoint>{Seconds(4), Seconds(8), Seconds(12)}));
}

TEST(MainLoop, CallsOfAGoneOwnerAreDropped) {
  MainLoop loop;
  int ran = 0;
  auto owner = std::make_unique<Owner>();
  loop.CallLater(
      Seconds(1), [&] { ++ran; }, owner->Ref());
  loop.CallEvery(
      Seconds(1), [&] { ++ran; }, owner->Ref());
  loop.OnFrame([&](Duration) { ++ran; }, owner->Ref());
  owner.reset();
  // With a live owner this step would reach the one-shot call, the repeating one and the frame
  // callback; the counts below show that dropped entries are also removed.
  loop.RunFrame(Seconds(5));
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(loop.PendingCount(), 0u);
  EXPECT_EQ(loop.FrameCallbackCount(), 0u);
}

TEST(MainLoop, FrameCallbacksGetTheStepAndMayCancelThemselves) {
  MainLoop loop;
  std::vector<Duration> steps;
  TimerId id = 0;
  id = loop.OnFrame([&](Duration dt) {
    steps.push_back(dt);
    if (steps.size() == 2) loop.Cancel(id);
  });
  for (int i = 0; i < 4; ++i) loop.RunFrame(Duration(16'667));
  EXPECT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0], Duration(16'667));
  // Frame callbacks share the id space of timers here: Cancel and IsPending both accept their ids.
  EXPECT_FALSE(loop.IsPending(id));
}

TEST(MainLoop, RunUntilJumpsBetweenDueItemsWithinTheLimit) {
  MainLoop loop;
  int fired = 0;
  for (int i = 1; i <= 5; ++i) loop.CallLater(Seconds(60.0 * i), [&] { ++fired; });
  EXPECT_TRUE(loop.RunUntil([&] { return fired == 3; }, Seconds(1000)));
  EXPECT_EQ(loop.Now(), Seconds(180));
  // The limit counts from the current time: 180 + 90 = 270 s, which takes in the call at 240 but
  // not the one at 300, so four have fired and the condition is still false.
  EXPECT_FALSE(loop.RunUntil([&] { return fired == 5; }, Seconds(90)));
  EXPECT_EQ(fired, 4);
}

TEST(MainLoop, IdleTimeRunsToTheNextDueItemOrAskedWakeUp) {
  struct Case {
    const char* what;
    std::function<void(MainLoop&)> arrange;
    Duration idle;
  };
  const Case cases[] = {
      {"nothing due: the longest sleep", [](MainLoop&) {}, Seconds(0.5)},
      {"a task due: until it", [](MainLoop& l) { l.CallLater(Seconds(0.2), [] {}); }, Seconds(0.2)},
      {"a repeating call: until its next run",
       [](MainLoop& l) { l.CallEvery(Seconds(0.3), [] {}); }, Seconds(0.3)},
      {"a cancelled task does not count",
       [](MainLoop& l) { l.Cancel(l.CallLater(Seconds(0.1), [] {})); }, Seconds(0.5)},
      {"a frame asked for: no sleep", [](MainLoop& l) { l.RequestFrame(); }, Duration(0)},
      {"a wake-up asked for before the task",
       [](MainLoop& l) {
         l.CallLater(Seconds(0.2), [] {});
         l.WakeBy(l.Now() + kNetworkPoll);
       },
       kNetworkPoll},
      {"a task already due: no sleep", [](MainLoop& l) { l.Post([] {}); }, Duration(0)},
  };
  for (const Case& c : cases) {
    MainLoop loop;
    // Starts away from zero so that an absolute due time cannot pass for a remaining one: a task
    // 0.2 s ahead is due at 3.2 but must give 0.2.
    loop.AdvanceBy(Seconds(3));
    c.arrange(loop);
    // The argument caps the sleep, which is why cases with nothing due expect 0.5.
    EXPECT_EQ(loop.TakeIdleTime(Seconds(0.5)), c.idle) << c.what;
  }
}

TEST(MainLoop, AskedWakeUpsAreForgottenOnceTaken) {
  MainLoop loop;
  loop.CallLater(Seconds(2), [] {});
  loop.RequestFrame();
  EXPECT_EQ(loop.TakeIdleTime(Seconds(10)), Duration(0));
  // Whatever still moves asks again each frame; nothing did, so the loop sleeps.
  EXPECT_EQ(loop.TakeIdleTime(Seconds(10)), Seconds(2));
  // Taking the idle time uses up wake-up requests but leaves tasks in place: the one at 2 s is
  // still 0.5 s away.
  loop.AdvanceBy(Seconds(1.5));
  EXPECT_EQ(loop.TakeIdleTime(Seconds(10)), Seconds(0.5));
}

TEST(MainLoop, ActivityCountsCallbacksAndNotedEventsButNotFrameCallbacks) {
  MainLoop loop;
  loop.OnFrame([](Duration) {});
  const std::uint64_t start = loop.Activity();
  loop.RunFrame(Seconds(1));
  EXPECT_EQ(loop.Activity(), start) << "frames alone change nothing";
  loop.CallLater(Seconds(0.5), [] {});
  loop.RunFrame(Seconds(1));
  EXPECT_EQ(loop.Activity(), start + 1);
  loop.NoteActivity();  // a socket brought a message
  EXPECT_EQ(loop.Activity(), start + 2);
  // A socket poll wakes the loop without asking for a frame.
  loop.PollBy(loop.Now() + kNetworkPoll);
  // A poll request must leave the wake time in the future; a requested frame would allow no sleep
  // at all.
  EXPECT_GT(loop.WakeTime(), loop.Now());
  EXPECT_EQ(loop.TakeIdleTime(Seconds(1)), kNetworkPoll);
}

TEST(Registered, YieldsNothingOnceTheRegisteringScreenIsGone) {
  // Outlives the owner, so the null result below comes from the owner's end and not from the
  // value's.
  int screen_value = 7;
  auto owner = std::make_unique<Owner>();
  Registered<int> reg(&screen_value, owner->Ref());
  ASSERT_NE(reg.Get(), nullptr);
  owner.reset();
  EXPECT_EQ(reg.Get(), nullptr);
  EXPECT_FALSE(Registered<int>().Get());
}

}  // namespace
}  // namespace platform
