// Timed tasks: C++20 coroutines that run on the main loop.
//
// A task belongs to a `TaskScope`, which a screen object holds as a member.
// When the scope is destroyed every unfinished task is destroyed with it: its
// locals are released, its pending wait never resumes it, and an answer that
// arrives later is dropped. Inside a task:
//
//   co_await scope.Wait(Seconds(1));        // wait on the loop clock
//   std::optional<T> v = co_await future;   // wait for an operation to finish
//
// A task never throws across the loop: an exception escaping a task body is
// logged and the task ends.
#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include "platform/main_loop.h"

namespace platform {

class TaskScope;

namespace detail {
// The task frame running right now (tasks run on the loop's thread only), so that a
// scope cancelled from inside one of its own tasks does not free the running frame.
inline void* g_running_frame = nullptr;
class RunningFrame {
 public:
  explicit RunningFrame(void* frame) : previous_(std::exchange(g_running_frame, frame)) {}
  ~RunningFrame() { g_running_frame = previous_; }
  RunningFrame(const RunningFrame&) = delete;
  RunningFrame& operator=(const RunningFrame&) = delete;

 private:
  void* previous_;
};
}  // namespace detail

class Task {
 public:
  struct promise_type {
    TaskScope* scope = nullptr;
    std::shared_ptr<char> alive = std::make_shared<char>(0);  // expires with the frame

    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      void await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };
  using Handle = std::coroutine_handle<promise_type>;

  Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Task& operator=(Task&&) = delete;
  Task(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();  // never started
  }

 private:
  friend class TaskScope;
  explicit Task(Handle h) : h_(h) {}
  Handle h_;
};

// Resumes a suspended task later, unless the task (or its scope) is gone by then.
class TaskResumer {
 public:
  TaskResumer() = default;
  explicit TaskResumer(Task::Handle h) : h_(h), alive_(h.promise().alive) {}
  bool Alive() const { return h_ && !alive_.expired(); }
  void Resume() const {
    if (!Alive()) return;
    detail::RunningFrame running(h_.address());
    h_.resume();
  }

 private:
  Task::Handle h_{};
  std::weak_ptr<char> alive_;
};

// The single-shot result of an operation (a request, an animation, a window).
// The producer keeps the `Promise`; a task awaits the `Future`. Setting the value
// resumes the waiting task on the loop (as a posted call), if it still exists.
// A promise destroyed without a value (or replaced by another) resumes the task
// with std::nullopt.
template <typename T>
class Future;

template <typename T>
class Promise {
 public:
  explicit Promise(MainLoop& loop) : state_(std::make_shared<State>()) { state_->loop = &loop; }
  Promise(Promise&&) noexcept = default;
  Promise& operator=(Promise&& o) noexcept {
    if (this != &o) {
      if (state_ && !state_->done) Finish();
      state_ = std::move(o.state_);
    }
    return *this;
  }
  Promise(const Promise&) = delete;
  ~Promise() {
    if (state_ && !state_->done) Finish();
  }

  Future<T> GetFuture() { return Future<T>(state_); }
  void Set(T value) {
    if (!state_ || state_->done) return;
    state_->value = std::move(value);
    Finish();
  }
  bool Done() const { return state_ && state_->done; }

 private:
  friend class Future<T>;
  struct State {
    MainLoop* loop = nullptr;
    std::optional<T> value;
    bool done = false;
    TaskResumer waiter;
  };
  void Finish() {
    state_->done = true;
    if (state_->waiter.Alive()) {
      TaskResumer w = state_->waiter;
      state_->loop->Post([w] { w.Resume(); });
    }
  }
  std::shared_ptr<State> state_;
};

template <typename T>
class Future {
 public:
  bool await_ready() const { return state_->done; }
  void await_suspend(Task::Handle h) { state_->waiter = TaskResumer(h); }
  std::optional<T> await_resume() { return std::move(state_->value); }

 private:
  friend class Promise<T>;
  explicit Future(std::shared_ptr<typename Promise<T>::State> s) : state_(std::move(s)) {}
  std::shared_ptr<typename Promise<T>::State> state_;
};

class TaskScope {
 public:
  explicit TaskScope(MainLoop& loop) : loop_(loop) {}
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  ~TaskScope() { CancelAll(); }

  // Starts the task at once (it runs until its first wait).
  void Start(Task task);
  // Destroys every unfinished task and drops everything timed under this scope.
  // Called from inside one of its own tasks, that task runs on to its next wait
  // (which never resumes) and its frame is freed right after.
  void CancelAll();
  std::size_t Running() const { return running_.size(); }
  MainLoop& Loop() const { return loop_; }
  OwnerRef Ref() const { return owner_.Ref(); }

  // Awaitable: resume the task after `d` of loop time.
  struct WaitAwaiter {
    TaskScope* scope;
    Duration d;
    bool await_ready() const { return false; }
    void await_suspend(Task::Handle h) const {
      TaskResumer r(h);
      scope->loop_.CallLater(
          d, [r] { r.Resume(); }, scope->owner_.Ref());
    }
    void await_resume() const {}
  };
  WaitAwaiter Wait(Duration d) { return WaitAwaiter{this, d}; }

 private:
  friend struct Task::promise_type::FinalAwaiter;
  void OnFinished(Task::Handle h);

  MainLoop& loop_;
  Owner owner_;
  std::unordered_set<void*> running_;  // coroutine frame addresses
};

}  // namespace platform
