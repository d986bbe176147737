// Paid game sessions as the backend settles them: each thread is one table that opens a
// session (two players' stakes and a computer seat's in one transaction) and records its
// result (prize, commission, two history rows). SQLite in a temporary folder
// (LB_BENCH_SQLITE_SYNC=normal for the faster, less durable commit). items/s counts settled
// sessions; p50/p99 are the record-to-commit latency in milliseconds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "api/game_sessions.h"
#include "api/store.h"
#include "api/token.h"

namespace {

// Ties the thread count to the size of the rig: SharedRig creates 2 * 64 = 128 players, and thread
// t plays with players 2t and 2t + 1. Registering more threads than this would index past the end
// of the players vector.
constexpr int kTables = 64;

// games is built from *store, which lives on the heap, so its address holds when the Rig is
// returned by value. Members are destroyed in reverse order, so games goes before store.
struct Rig {
  std::unique_ptr<api::Store> store;
  std::unique_ptr<api::GameSessions> games;
  std::vector<int64_t> players;
};

// The function-local static is built once, by the first thread to arrive, while the others wait.
// After that the players vector is only read, so it needs no lock.
Rig& SharedRig() {
  static Rig rig = [] {
    api::InitCrypto();
    Rig r;
    std::string dir =
        std::filesystem::temp_directory_path() / ("lbsession-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = dir + "/bench.sqlite3";
    const char* sync = std::getenv("LB_BENCH_SQLITE_SYNC");
    // Full durability is the default: only the exact value "normal" turns it off.
    bool full = sync == nullptr || std::string(sync) != "normal";
    r.store = std::make_unique<api::Store>([path, full] { return api::OpenSqlite(path, full); });
    r.games = std::make_unique<api::GameSessions>(*r.store, *api::ParseCommission("10"));
    for (int i = 0; i < 2 * kTables; ++i) {
      std::string mobile = "s" + std::to_string(getpid()) + "-" + std::to_string(i);
      r.players.push_back(*r.store->CreatePlayer({mobile, "Bench", "", "", std::nullopt},
                                                 1'000'000'000, 0, api::HashSecret(mobile), 0, "",
                                                 0));
    }
    return r;
  }();
  return rig;
}

std::atomic<int64_t> g_serial{0};
std::mutex g_mutex;
std::vector<double> g_record_ms;

void BM_SettledSessions(benchmark::State& state) {
  Rig& rig = SharedRig();
  const int table = state.thread_index();
  const int64_t a = rig.players[2 * table];
  const int64_t b = rig.players[2 * table + 1];
  std::vector<double> local;
  for (auto _ : state) {
    // The process id and the shared serial keep keys distinct across threads and across repeated
    // runs of the benchmark function.
    const std::string key = "bench-" + std::to_string(getpid()) + "-" + std::to_string(g_serial++);
    auto opened = rig.games->Open({key, "room", {a, 0, b}, 10, "menu", ""}, 1000);
    if (opened.status != api::OpenStatus::kOpened) {
      state.SkipWithError("open refused");
      break;
    }
    // A seat index from 0 to 2; the seats follow in rotation, so 1 gives the order 1, 2, 0. Other
    // threads may have moved the serial on since this key was made, so the winner is not tied to
    // the key.
    const int winner = static_cast<int>(g_serial.load() % 3);
    api::GameRecord record{
        opened.session_id, {winner, (winner + 1) % 3, (winner + 2) % 3}, {}, "seed"};
    // Started after Open, so the percentiles cover Record alone while items/s pays for both calls.
    const auto start = std::chrono::steady_clock::now();
    if (rig.games->Record(record, 1001, 600) != api::RecordStatus::kSettled) {
      state.SkipWithError("record refused");
      break;
    }
    local.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  state.SetItemsProcessed(state.iterations());
  // Samples gather in a local vector and are merged once after the loop, which keeps the mutex out
  // of the measured work. Runs the library makes to find its iteration count are merged too.
  std::lock_guard lock(g_mutex);
  g_record_ms.insert(g_record_ms.end(), local.begin(), local.end());
}

void Percentiles() {
  std::lock_guard lock(g_mutex);
  if (g_record_ms.empty()) return;
  std::sort(g_record_ms.begin(), g_record_ms.end());
  // Nearest lower index, capped at the last sample: with 250 samples p50 reads index 125 and p99
  // index 247.
  auto at = [](double q) {
    return g_record_ms[std::min(g_record_ms.size() - 1,
                                static_cast<size_t>(q * static_cast<double>(g_record_ms.size())))];
  };
  std::printf("record-to-commit over %zu records: p50 %.2f ms, p99 %.2f ms\n", g_record_ms.size(),
              at(0.50), at(0.99));
}

BENCHMARK(BM_SettledSessions)->Threads(kTables)->UseRealTime()->MinTime(3.0);

// Its destructor prints the percentiles at program exit. It is defined after g_mutex and
// g_record_ms, so it is destroyed before them and can still use both.
struct Report {
  ~Report() { Percentiles(); }
} g_report;

}  // namespace
