#include "platform/task.h"

#include <exception>
#include <string>

#include "platform/log.h"

namespace platform {

void Task::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  TaskScope* owner = h.promise().scope;
  if (owner != nullptr) {
    owner->OnFinished(h);  // destroys the frame; it is suspended, so that is allowed
  } else {
    h.destroy();
  }
}

void Task::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Error(std::string("timed task ended by an exception: ") + e.what());
  } catch (...) {
    Log::Error("timed task ended by an unknown exception");
  }
}

void TaskScope::Start(Task task) {
  Task::Handle h = std::exchange(task.h_, {});
  if (!h) return;
  h.promise().scope = this;
  running_.insert(h.address());
  detail::RunningFrame running(h.address());
  h.resume();
}

void TaskScope::OnFinished(Task::Handle h) {
  running_.erase(h.address());
  h.destroy();
}

void TaskScope::CancelAll() {
  owner_.Reset();  // pending waits of this scope will never fire
  auto frames = std::move(running_);
  running_.clear();
  for (void* addr : frames) {
    Task::Handle h = Task::Handle::from_address(addr);
    if (addr != detail::g_running_frame) {
      h.destroy();
      continue;
    }
    // The caller's own frame: let it reach its next suspension, then free it. If it
    // finishes first it frees itself (no scope), and `alive` tells us so.
    h.promise().scope = nullptr;
    const TaskResumer later(h);
    loop_.Post([later, h] {
      if (later.Alive()) h.destroy();
    });
  }
}

}  // namespace platform
