#include "platform/task.h"

#include <exception>
#include <string>

#include "platform/log.h"

namespace platform {

void Task::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
  TaskScope* scope = h.promise().scope;
  if (scope != nullptr) {
    scope->OnFinished(h);  // destroys the frame; it is suspended, so that is allowed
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
  for (void* addr : frames) Task::Handle::from_address(addr).destroy();
}

}  // namespace platform
