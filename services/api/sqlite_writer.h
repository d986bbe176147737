// The one writer of a SQLite file in this process, committing in groups. A caller's write
// transaction is queued as a body; the writer thread takes everything queued, runs each body
// under its own savepoint inside one transaction on its own connection, commits once (one
// fsync for the whole group) and only then answers each caller. A body that throws is rolled
// back to its savepoint and answers only its own caller with its exception; its neighbours
// commit. SQLite has one writer at a time anyway: one connection holding the write lock and
// the pages it wrote is faster than many taking turns and re-reading each other's pages.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace api {

class SqliteDb;

class SqliteWriter {
 public:
  SqliteWriter(const std::string& path, bool full_sync);
  ~SqliteWriter();
  SqliteWriter(const SqliteWriter&) = delete;
  SqliteWriter& operator=(const SqliteWriter&) = delete;

  // Runs `body` with `caller`'s statements sent to the writer's connection; returns once its
  // group committed, or throws what the body threw (its own changes undone) or what the
  // commit failed with (nothing of the group kept).
  void Run(SqliteDb& caller, const std::function<void()>& body);

  // Groups committed and transactions in them so far, for the benches.
  int64_t groups() const { return groups_.load(); }
  int64_t transactions() const { return transactions_.load(); }

  // The writer shared by every connection of this process to `path`.
  static std::shared_ptr<SqliteWriter> For(const std::string& path, bool full_sync);

 private:
  struct Job {
    SqliteDb* caller = nullptr;
    const std::function<void()>* body = nullptr;
    std::exception_ptr error;
    bool finished = false;  // its own failure is final: not run again when the group restarts
    bool done = false;
    std::condition_variable answered;
  };

  void Loop();
  void Apply(std::deque<Job*>& group);
  bool RunOne(Job& job);  // false when the body's failure took the whole transaction down

  std::unique_ptr<SqliteDb> conn_;
  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job*> queue_;
  bool stop_ = false;
  size_t answered_ = 0;  // callers of the last group
  std::atomic<int64_t> groups_{0};
  std::atomic<int64_t> transactions_{0};
  std::thread thread_;
};

}  // namespace api
