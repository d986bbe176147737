#include "platform/main_loop.h"

#include <algorithm>

namespace platform {

TimerId MainLoop::CallLater(Duration delay, Callback fn, OwnerRef owner) {
  TimerId id = next_id_++;
  timers_.emplace(id, Timer{std::move(fn), std::move(owner), Duration(0)});
  Schedule(id, now_ + std::max(delay, Duration(0)));
  return id;
}

TimerId MainLoop::CallEvery(Duration interval, Callback fn, OwnerRef owner) {
  // An interval of 0 would make RunDue treat the timer as one-shot.
  interval = std::max(interval, Duration(1));
  TimerId id = next_id_++;
  timers_.emplace(id, Timer{std::move(fn), std::move(owner), interval});
  Schedule(id, now_ + interval);
  return id;
}

TimerId MainLoop::OnFrame(FrameCallback fn, OwnerRef owner) {
  TimerId id = next_id_++;
  frames_.push_back(Frame{id, std::move(fn), std::move(owner)});
  return id;
}

void MainLoop::Cancel(TimerId id) {
  if (timers_.erase(id) > 0) return;
  for (Frame& f : frames_) {
    if (f.id == id && f.fn) {
      f.fn = nullptr;  // freed after the frame, never under a running callback
      frames_dirty_ = true;
      return;
    }
  }
}

bool MainLoop::IsPending(TimerId id) const {
  if (timers_.count(id) > 0) return true;
  return std::any_of(frames_.begin(), frames_.end(),
                     [id](const Frame& f) { return f.id == id && f.fn; });
}

void MainLoop::Schedule(TimerId id, TimePoint when) { queue_.push(Due{when, next_seq_++, id}); }

void MainLoop::DropStaleHeads() const {
  while (!queue_.empty() && timers_.find(queue_.top().id) == timers_.end()) queue_.pop();
}

bool MainLoop::NextDue(TimePoint* when) const {
  // Otherwise a cancelled timer's time could be reported, and RunUntil would jump to it.
  DropStaleHeads();
  if (queue_.empty()) return false;
  *when = queue_.top().when;
  return true;
}

Duration MainLoop::TakeIdleTime(Duration longest) {
  TimePoint until = std::min({wake_by_, poll_by_, now_ + std::max(longest, Duration(0))});
  wake_by_ = TimePoint::max();
  poll_by_ = TimePoint::max();
  TimePoint due;
  if (NextDue(&due)) until = std::min(until, due);
  return std::max(until - now_, Duration(0));
}

namespace {
// Counts a callback as running for as long as it runs, exceptions included.
class Dispatch {
 public:
  // A count rather than a flag: a callback may advance the loop itself, and the inner return must
  // not clear the outer state.
  explicit Dispatch(int& depth) : depth_(depth) { ++depth_; }
  ~Dispatch() { --depth_; }
  Dispatch(const Dispatch&) = delete;
  Dispatch& operator=(const Dispatch&) = delete;

 private:
  int& depth_;
};
}  // namespace

void MainLoop::RunDue(const Due& due) {
  auto it = timers_.find(due.id);
  if (it == timers_.end()) return;
  if (!it->second.owner.Alive()) {
    timers_.erase(it);
    return;
  }
  ++activity_;
  if (it->second.interval.count() == 0) {
    Callback fn = std::move(it->second.fn);
    timers_.erase(it);
    const Dispatch running(dispatch_depth_);
    fn();
    return;
  }
  // Repeating: reschedule before running so the callback may cancel itself.
  Schedule(due.id, due.when + it->second.interval);
  Callback fn = it->second.fn;  // copy: the callback may cancel (erase) its own entry
  const Dispatch running(dispatch_depth_);
  fn();
}

// A 10 µs repeat started at 0 and advanced to 35 runs at 10, 20 and 30, sees those times in Now(),
// and stays queued for 40.
void MainLoop::AdvanceTo(TimePoint t) {
  for (;;) {
    DropStaleHeads();
    if (queue_.empty() || queue_.top().when > t) break;
    // Copied and popped first, because the callback may push to queue_.
    Due due = queue_.top();
    queue_.pop();
    now_ = std::max(now_, due.when);
    RunDue(due);
  }
  // The clock never goes back, even when t is past or a callback has already advanced further.
  now_ = std::max(now_, t);
}

void MainLoop::AdvanceBy(Duration d) { AdvanceTo(now_ + std::max(d, Duration(0))); }

void MainLoop::RunFrame(Duration dt) {
  AdvanceBy(dt);
  // Index loop: callbacks may add frame callbacks (run from the next frame on).
  const std::size_t count = frames_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!frames_[i].fn) continue;
    if (!frames_[i].owner.Alive()) {
      frames_[i].fn = nullptr;
      frames_dirty_ = true;
      continue;
    }
    // Frame callbacks run every frame: what they change shows through WakeBy,
    // RequestFrame or NoteActivity, so running them is no activity of itself.
    FrameCallback fn = frames_[i].fn;  // keep it alive if it cancels itself
    const Dispatch running(dispatch_depth_);
    fn(dt);
  }
  if (frames_dirty_) {
    frames_.erase(
        std::remove_if(frames_.begin(), frames_.end(), [](const Frame& f) { return !f.fn; }),
        frames_.end());
    frames_dirty_ = false;
  }
}

bool MainLoop::RunNext() {
  TimePoint when;
  if (!NextDue(&when)) return false;
  // Work posted by these callbacks is due at the same time, so it runs in this call too.
  AdvanceTo(when);
  return true;
}

bool MainLoop::RunUntil(const std::function<bool()>& done, Duration limit) {
  const TimePoint end = now_ + limit;
  while (!done()) {
    TimePoint when;
    // Stops without moving the clock to end: with 100 left and the next item 150 away, now_ stays
    // put.
    if (!NextDue(&when) || when > end) break;
    AdvanceTo(when);
  }
  return done();
}

}  // namespace platform
