/*
 * Runs coroutines on a MainLoop whose clock moves only when a test advances it, so waits of
 * seconds take no real time. A TaskScope owns the tasks started in it: they suspend on Wait or on
 * a Future, and the loop resumes them. Cancelling or destroying the scope ends its waiting tasks
 * and frees their frames. The shared trace shows which tasks got past their waits and in what
 * order.
 */
#include "platform/task.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

struct Screen {
  explicit Screen(MainLoop& loop) : tasks(loop) {}
  TaskScope tasks;
  std::vector<std::string> trace;
};

// The text is taken by value so that the coroutine frame keeps its own copy across the wait; the
// screen is a reference and must outlive the task.
Task WaitThenLog(Screen& s, double secs, std::string what) {
  co_await s.tasks.Wait(Seconds(secs));
  s.trace.push_back(what);
}

TEST(TaskScope, TasksResumeOnTheVirtualClock) {
  MainLoop loop;
  Screen s(loop);
  s.tasks.Start(WaitThenLog(s, 2, "two"));
  // Started second but due first: the order of resumption follows the due time, not the order of
  // starting.
  s.tasks.Start(WaitThenLog(s, 1, "one"));
  EXPECT_EQ(s.tasks.Running(), 2u);
  loop.AdvanceBy(Seconds(1));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"one"}));
  loop.AdvanceBy(Seconds(1));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(s.tasks.Running(), 0u);
}

Task AwaitAnswer(Screen& s, Future<std::string> f, std::shared_ptr<int> held) {
  // An empty optional means the promise went away without a value.
  std::optional<std::string> answer = co_await f;
  s.trace.push_back(answer ? *answer : "none");
  (void)held;
}

TEST(TaskScope, AnswerResumesTheWaitingTask) {
  MainLoop loop;
  Screen s(loop);
  Promise<std::string> p(loop);
  s.tasks.Start(AwaitAnswer(s, p.GetFuture(), nullptr));
  p.Set("ok");
  EXPECT_TRUE(s.trace.empty());  // delivered through the loop, not inside Set
  loop.AdvanceBy(Duration(0));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"ok"}));
}

TEST(TaskScope, PromiseDroppedWithoutValueResumesWithNothing) {
  MainLoop loop;
  Screen s(loop);
  auto p = std::make_unique<Promise<std::string>>(loop);
  s.tasks.Start(AwaitAnswer(s, p->GetFuture(), nullptr));
  p.reset();
  loop.AdvanceBy(Duration(0));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"none"}));
}

TEST(TaskScope, PromiseReplacedByAnotherResumesItsWaiterWithNothing) {
  MainLoop loop;
  Screen s(loop);
  Promise<std::string> p(loop);
  s.tasks.Start(AwaitAnswer(s, p.GetFuture(), nullptr));
  // Assigning over a promise abandons its old state, so the waiter is woken rather than left
  // suspended forever.
  p = Promise<std::string>(loop);  // a new request replaces the old one
  loop.AdvanceBy(Duration(0));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"none"}));
}

TEST(TaskScope, ATaskMayCancelItsOwnScope) {
  MainLoop loop;
  Screen s(loop);
  auto held = std::make_shared<int>(1);
  // The lambda captures nothing: captures live in the lambda object, while parameters are copied
  // into the frame.
  auto restart = [](Screen& sc, std::shared_ptr<int> h) -> Task {
    co_await sc.tasks.Wait(Seconds(1));
    // The running task cannot be freed under its own feet, so it goes on to its next co_await and
    // ends there.
    sc.tasks.CancelAll();
    sc.trace.push_back("ran on to its next wait");
    co_await sc.tasks.Wait(Seconds(1));
    sc.trace.push_back("never");
    (void)h;
  };
  s.tasks.Start(restart(s, held));
  s.tasks.Start(WaitThenLog(s, 5, "other"));
  loop.AdvanceBy(Seconds(10));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"ran on to its next wait"}));
  EXPECT_EQ(s.tasks.Running(), 0u);
  EXPECT_EQ(held.use_count(), 1);  // both frames are freed
}

TEST(TaskScope, DestroyedOwnerEndsItsTasksAndLateAnswersAreDropped) {
  MainLoop loop;
  auto held = std::make_shared<int>(1);
  Promise<std::string> p(loop);
  {
    auto s = std::make_unique<Screen>(loop);
    s->tasks.Start(AwaitAnswer(*s, p.GetFuture(), held));
    s->tasks.Start(WaitThenLog(*s, 5, "late"));
    EXPECT_EQ(held.use_count(), 2);  // the waiting task holds a copy
    s.reset();                       // the screen goes away while both tasks wait
  }
  EXPECT_EQ(held.use_count(), 1);  // the task's locals were released
  p.Set("too late");
  loop.AdvanceBy(Seconds(10));  // neither resumes: under ASan a resume would be a use-after-free
  EXPECT_EQ(loop.PendingCount(), 0u);
}

Task Throws(Screen& s) {
  co_await s.tasks.Wait(Seconds(1));
  throw std::runtime_error("boom");
}

TEST(TaskScope, ExceptionEndsOnlyThatTask) {
  MainLoop loop;
  Screen s(loop);
  s.tasks.Start(Throws(s));
  s.tasks.Start(WaitThenLog(s, 2, "still here"));
  // Three seconds pass both waits; the exception at one second must not escape from AdvanceBy.
  loop.AdvanceBy(Seconds(3));
  EXPECT_EQ(s.trace, (std::vector<std::string>{"still here"}));
  EXPECT_EQ(s.tasks.Running(), 0u);
}

}  // namespace
}  // namespace platform
