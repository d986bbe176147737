// The one main loop and its clock.
//
// Time is the loop's own: it only moves when the runner advances it. The app
// advances it by the real time between frames; tests and the simulator advance
// it by hand or jump straight to the next due item, so minutes of waits play in
// milliseconds. Advancing runs everything due in time order; items due at the
// same time run in the order they were scheduled. A callback may cancel itself
// or others; cancelled items are marked and dropped when they come due.
//
// A runner that sleeps between frames (the window) asks `TakeIdleTime` how long
// nothing needs the loop: the next due item, or an earlier wake-up that
// something moving by hand (RequestFrame) or polling a socket (WakeBy) asked for.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/owner.h"

namespace platform {

using Duration = std::chrono::microseconds;
using TimePoint = Duration;  // time since the loop started

// Seconds (as the rules give them) to loop time, rounded to the microsecond.
constexpr Duration Seconds(double s) {
  return Duration(static_cast<std::int64_t>(s * 1'000'000.0 + (s >= 0 ? 0.5 : -0.5)));
}
constexpr double ToSeconds(Duration d) { return static_cast<double>(d.count()) / 1'000'000.0; }

using TimerId = std::uint64_t;  // 0 is never a valid id

// How often a loop that would sleep still looks at open sockets and transfers:
// an answer or a message shows within a twentieth of a second, and a window
// with a socket open wakes 20 times a second instead of 60.
constexpr Duration kNetworkPoll(50'000);

class MainLoop {
 public:
  using Callback = std::function<void()>;
  using FrameCallback = std::function<void(Duration dt)>;

  MainLoop() = default;
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  TimePoint Now() const { return now_; }

  // Runs `fn` once, `delay` from now (a negative delay counts as 0). Dropped if
  // `owner` is gone by then.
  TimerId CallLater(Duration delay, Callback fn, OwnerRef owner = {});
  // Runs `fn` every `interval` (at least 1 µs), first after one interval, until
  // cancelled or its owner is gone.
  TimerId CallEvery(Duration interval, Callback fn, OwnerRef owner = {});
  // Runs `fn` as soon as the loop gets to it (due now, after what is already due).
  TimerId Post(Callback fn, OwnerRef owner = {}) {
    return CallLater(Duration(0), std::move(fn), std::move(owner));
  }
  // Per-frame update, called by RunFrame with the frame's time step.
  TimerId OnFrame(FrameCallback fn, OwnerRef owner = {});

  // Cancels a delayed, repeating or frame call. Unknown or finished ids are ignored.
  void Cancel(TimerId id);
  bool IsPending(TimerId id) const;

  // Advances the clock by `d`, running everything that comes due on the way.
  void AdvanceBy(Duration d);
  void AdvanceTo(TimePoint t);
  // One frame: advance by `dt`, then run the per-frame updates.
  void RunFrame(Duration dt);
  // Jumps to the next due item and runs all items due at that time. Returns
  // false when nothing is scheduled.
  bool RunNext();
  // Jumps from due item to due item until `done()` holds, nothing is left, or
  // `limit` of loop time has passed. Returns done().
  bool RunUntil(const std::function<bool()>& done, Duration limit);

  std::size_t PendingCount() const { return timers_.size(); }
  // True while a delayed, repeating, posted or frame callback is running.
  bool Dispatching() const { return dispatch_depth_ > 0; }
  std::size_t FrameCallbackCount() const { return frames_.size(); }
  // Time of the next due item, or nullopt-like max when none.
  bool NextDue(TimePoint* when) const;

  // Something on screen moves by hand: the runner draws the next frame at its
  // normal pace instead of sleeping. Asked again each frame for as long as it moves.
  void RequestFrame() { WakeBy(now_); }
  // The runner wakes the loop no later than `when` and draws (a pause's end, a
  // countdown's next second).
  void WakeBy(TimePoint when) { wake_by_ = std::min(wake_by_, when); }
  // The runner wakes the loop no later than `when` to look at sockets; it draws
  // only if what they bring changes something (NoteActivity).
  void PollBy(TimePoint when) { poll_by_ = std::min(poll_by_, when); }
  // The earliest wake-up asked for since the last TakeIdleTime (max when none);
  // at or before Now(), a frame is due.
  TimePoint WakeTime() const { return wake_by_; }
  // Counts the callbacks run and the activity noted: unchanged, nothing ran that
  // could have changed the screen.
  std::uint64_t Activity() const { return activity_; }
  // Something outside the loop's calls (a socket's message, a transfer's answer) ran.
  void NoteActivity() { ++activity_; }
  // How long the loop may sleep from now: until the next due item or requested
  // wake-up, at most `longest`, never negative. Forgets the requested wake-ups
  // (they are asked for again by whoever still needs them).
  Duration TakeIdleTime(Duration longest);

 private:
  struct Timer {
    Callback fn;
    OwnerRef owner;
    Duration interval{0};  // 0 for a one-shot call
  };
  struct Due {
    TimePoint when;
    std::uint64_t seq;
    TimerId id;
    bool operator>(const Due& o) const { return when != o.when ? when > o.when : seq > o.seq; }
  };
  struct Frame {
    TimerId id;
    FrameCallback fn;
    OwnerRef owner;
  };

  void Schedule(TimerId id, TimePoint when);
  void RunDue(const Due& due);
  void DropStaleHeads() const;

  TimePoint now_{0};
  std::uint64_t next_id_ = 1;
  std::uint64_t next_seq_ = 0;
  std::unordered_map<TimerId, Timer> timers_;
  mutable std::priority_queue<Due, std::vector<Due>, std::greater<>> queue_;
  std::vector<Frame> frames_;
  int dispatch_depth_ = 0;
  bool frames_dirty_ = false;             // a frame callback was cancelled; compact after the frame
  TimePoint wake_by_ = TimePoint::max();  // earliest wake-up asked for since TakeIdleTime
  TimePoint poll_by_ = TimePoint::max();  // earliest socket poll asked for since then
  std::uint64_t activity_ = 0;            // callbacks run and activity noted
};

}  // namespace platform
