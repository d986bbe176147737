/*
 * Default write transaction, and a pool reusing the connection returned last or opening one when
 * none is idle.
 */
#include "api/db.h"

namespace api {

void Db::RunWrite(const std::function<void()>& body) {
  Begin(true);
  try {
    body();
    Commit();
  } catch (...) {
    // A failed rollback is swallowed so the caller gets the original exception.
    try {
      Rollback();
    } catch (...) {
    }
    throw;
  }
}

DbPool::Lease DbPool::Acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      auto db = std::move(idle_.back());
      idle_.pop_back();
      return Lease(*this, std::move(db));
    }
  }
  return Lease(*this, factory_());
}

void DbPool::Return(std::unique_ptr<Db> db) {
  if (!db) return;
  std::lock_guard lock(mutex_);
  idle_.push_back(std::move(db));
}

}  // namespace api
