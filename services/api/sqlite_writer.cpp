#include "api/sqlite_writer.h"

#include <chrono>
#include <map>

#include "api/sqlite_db.h"

namespace api {

namespace {

// Enough to share one fsync among every request a busy server has in flight, few enough that
// the first of them is not held long behind the last.
constexpr size_t kMaxGroup = 512;
constexpr std::chrono::microseconds kGather{150};

}  // namespace

SqliteWriter::SqliteWriter(const std::string& path, bool full_sync)
    : conn_(std::make_unique<SqliteDb>(path, full_sync, /*own_writer=*/false)),
      thread_([this] { Loop(); }) {}

SqliteWriter::~SqliteWriter() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_one();
  thread_.join();
}

std::shared_ptr<SqliteWriter> SqliteWriter::For(const std::string& path, bool full_sync) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::weak_ptr<SqliteWriter>> registry;
  std::lock_guard lock(registry_mutex);
  auto& slot = registry[path];
  if (auto writer = slot.lock()) return writer;
  auto writer = std::make_shared<SqliteWriter>(path, full_sync);
  slot = writer;
  return writer;
}

void SqliteWriter::Run(SqliteDb& caller, const std::function<void()>& body) {
  // A body that asked for another write transaction would wait for its own group forever.
  if (std::this_thread::get_id() == thread_.get_id()) {
    throw DbError("a write transaction inside a write transaction");
  }
  Job job;
  job.caller = &caller;
  job.body = &body;
  std::unique_lock lock(mutex_);
  queue_.push_back(&job);
  if (queue_.size() == 1 || queue_.size() == answered_) work_.notify_one();
  job.answered.wait(lock, [&] { return job.done; });
  if (job.error) std::rethrow_exception(job.error);
}

void SqliteWriter::Loop() {
  std::unique_lock lock(mutex_);
  while (true) {
    work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, nothing left
    // The callers the last group answered are waking now, most about to queue again: give
    // them a moment (far less than a commit) to share this group's commit, not the next.
    if (queue_.size() < answered_) {
      work_.wait_for(lock, kGather, [&] { return stop_ || queue_.size() >= answered_; });
    }
    std::deque<Job*> group;
    while (!queue_.empty() && group.size() < kMaxGroup) {
      group.push_back(queue_.front());
      queue_.pop_front();
    }
    lock.unlock();
    Apply(group);
    groups_.fetch_add(1, std::memory_order_relaxed);
    transactions_.fetch_add(static_cast<int64_t>(group.size()), std::memory_order_relaxed);
    lock.lock();
    for (Job* job : group) {
      job->done = true;
      job->answered.notify_one();
    }
    answered_ = group.size();
  }
}

bool SqliteWriter::RunOne(Job& job) {
  conn_->Query("SAVEPOINT job", {});
  job.caller->SendTo(conn_.get());
  try {
    (*job.body)();
    job.error = nullptr;
  } catch (...) {
    job.error = std::current_exception();
  }
  job.caller->SendTo(nullptr);
  if (!job.error) {
    conn_->Query("RELEASE job", {});
    return true;
  }
  job.finished = true;
  // Some errors (a full disk, an I/O error) end the whole transaction, not just the statement.
  if (!conn_->InTransaction()) return false;
  try {
    conn_->Query("ROLLBACK TO job", {});
    conn_->Query("RELEASE job", {});
    return true;
  } catch (...) {
    return false;
  }
}

void SqliteWriter::Apply(std::deque<Job*>& group) {
  auto fail_rest = [&](std::exception_ptr error) {
    for (Job* job : group) {
      if (!job->finished) job->error = error;
    }
  };
  // A failure that takes the transaction down undoes its neighbours too: they run again in a
  // new transaction (a write body may be run again, as after a conflict), the failed one not.
  while (true) {
    try {
      conn_->Query("BEGIN IMMEDIATE", {});
    } catch (...) {
      fail_rest(std::current_exception());
      return;
    }
    bool whole = true;
    for (Job* job : group) {
      if (job->finished) continue;
      if (!RunOne(*job)) {
        whole = false;
        break;
      }
    }
    if (!whole) {
      if (conn_->InTransaction()) {
        try {
          conn_->Exec("ROLLBACK");
        } catch (...) {
        }
      }
      continue;
    }
    try {
      conn_->Query("COMMIT", {});
    } catch (...) {
      auto error = std::current_exception();
      if (conn_->InTransaction()) {
        try {
          conn_->Exec("ROLLBACK");
        } catch (...) {
        }
      }
      fail_rest(error);
      // The rolled-back bodies' own failures stand: nothing of the group was kept either way.
      return;
    }
    return;
  }
}

}  // namespace api
