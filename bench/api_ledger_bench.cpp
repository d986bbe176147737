// The wallet's write paths as the service runs them: a sign-up (player, account, grant
// movement, session: one durable transaction) and a single credit movement. SQLite in a
// temporary folder (LB_BENCH_SQLITE_SYNC=normal for the faster, less durable commit), or
// PostgreSQL when LB_BENCH_DATABASE holds a URL. Each thread is one
// client with its own connection; items/s counts committed transactions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "api/sqlite_writer.h"
#include "api/store.h"
#include "api/token.h"

namespace {

std::string g_path;

api::Store& SharedStore() {
  static std::unique_ptr<api::Store> store = [] {
    api::InitCrypto();
    const char* url = std::getenv("LB_BENCH_DATABASE");
    if (url != nullptr && *url != '\0') {
      std::string u = url;
      return std::make_unique<api::Store>([u] { return api::OpenPostgres(u); });
    }
    std::string dir =
        std::filesystem::temp_directory_path() / ("lbledger-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/bench.sqlite3";
    g_path = path;
    const char* sync = std::getenv("LB_BENCH_SQLITE_SYNC");
    bool full = sync == nullptr || std::string(sync) != "normal";
    return std::make_unique<api::Store>([path, full] { return api::OpenSqlite(path, full); });
  }();
  return *store;
}

std::atomic<int64_t> g_serial{0};

// Transactions per commit of SQLite's writer during one benchmark (thread 0 counts).
struct GroupCount {
  explicit GroupCount(benchmark::State& state) : state_(state) {
    const char* url = std::getenv("LB_BENCH_DATABASE");
    if (state.thread_index() != 0 || (url != nullptr && *url != '\0')) return;
    writer_ = api::SqliteWriter::For(g_path, true);
    groups_ = writer_->groups();
    transactions_ = writer_->transactions();
  }
  ~GroupCount() {
    if (!writer_ || writer_->groups() == groups_) return;
    state_.counters["per_commit"] = static_cast<double>(writer_->transactions() - transactions_) /
                                    static_cast<double>(writer_->groups() - groups_);
  }
  benchmark::State& state_;
  std::shared_ptr<api::SqliteWriter> writer_;
  int64_t groups_ = 0;
  int64_t transactions_ = 0;
};

void BM_SignUpGrant(benchmark::State& state) {
  api::Store& store = SharedStore();
  GroupCount count(state);
  const std::string run = std::to_string(getpid());
  for (auto _ : state) {
    std::string mobile = "b" + run + "-" + std::to_string(g_serial++);
    auto id = store.CreatePlayer({mobile, "Bench", "", "", std::nullopt}, 100, 0,
                                 api::HashSecret(mobile), 0, "", 0);
    if (!id) state.SkipWithError("sign-up refused");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignUpGrant)->Threads(1)->Threads(8)->UseRealTime()->MinTime(3.0);

void BM_CreditMovement(benchmark::State& state) {
  api::Store& store = SharedStore();
  GroupCount count(state);
  const std::string mobile = "c" + std::to_string(getpid()) + "-" + std::to_string(g_serial++);
  auto id = store.CreatePlayer({mobile, "Bench", "", "", std::nullopt}, 0, 0,
                               api::HashSecret(mobile), 0, "", 0);
  const std::string account = api::PlayerAccount(id.value_or(0));
  for (auto _ : state) {
    std::string key = "bench:" + mobile + ":" + std::to_string(g_serial++);
    if (store.Move(key, api::kHouseOperator, account, 1, "bench", 0) != api::MoveStatus::kApplied) {
      state.SkipWithError("movement refused");
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CreditMovement)->Threads(1)->Threads(8)->UseRealTime()->MinTime(3.0);

}  // namespace
