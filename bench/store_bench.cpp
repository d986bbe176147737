// Preference store latency on a real file (each set is its own committed WAL
// transaction; the log is synced at checkpoints). Reports the median and 99th percentile of
// single operations, measured one by one. The file goes to $LB_BENCH_DIR when
// set, else the system temporary folder.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/preference_store.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The process id keeps parallel runs apart, but every benchmark in one process gets the same path,
// so each removes the store before and after its work.
std::string BenchFile() {
  const char* dir = std::getenv("LB_BENCH_DIR");
  fs::path base = dir != nullptr ? fs::path(dir) : fs::temp_directory_path();
  return (base / ("lb-store-bench-" + std::to_string(::getpid()) + ".db")).string();
}

// Call it only when the store is closed. The WAL side files go too, since a leftover log must not
// meet a new database; files that do not exist are skipped.
void RemoveStore(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);
}

// Sorts the caller's vector in place and truncates q * (n - 1) to an index: 3000 samples give 1499
// for p50 and 2969 for p99. Without samples no counter is set.
void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) {
    return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))];
  };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = us.back();
}

// Passes op a running number from 0, so that each write can store a new value. Only op lies
// between the two clock readings; storing the sample does not.
template <typename Op>
void Measure(benchmark::State& state, platform::PreferenceStore& store, Op op) {
  std::vector<double> us;
  us.reserve(100000);
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    op(store, i++);
    const auto t1 = Clock::now();
    us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  ReportPercentiles(state, us);
}

// A store already holding as many keys as the app writes.
void Prefill(platform::PreferenceStore& store) {
  for (int k = 0; k < 60; ++k) store.SetString("key" + std::to_string(k), "value");
}

// The inner block closes the store before its files are removed. Prefill does not write this key,
// so the first set adds it and the later ones replace its value.
void BM_StoreSetInt(benchmark::State& state) {
  const std::string path = BenchFile();
  RemoveStore(path);
  {
    platform::PreferenceStore store(path);
    Prefill(store);
    Measure(state, store, [](platform::PreferenceStore& s, std::int64_t i) {
      benchmark::DoNotOptimize(s.SetInt("GamesPlayed", i));
    });
  }
  RemoveStore(path);
}

void BM_StoreSetString(benchmark::State& state) {
  const std::string path = BenchFile();
  RemoveStore(path);
  {
    platform::PreferenceStore store(path);
    Prefill(store);
    Measure(state, store, [](platform::PreferenceStore& s, std::int64_t i) {
      benchmark::DoNotOptimize(
          s.SetString("pic_url", "https://pictures.example.test/p/" + std::to_string(i)));
    });
  }
  RemoveStore(path);
}

void BM_StoreGet(benchmark::State& state) {
  const std::string path = BenchFile();
  RemoveStore(path);
  {
    platform::PreferenceStore store(path);
    Prefill(store);
    // Written before the timing starts, so every measured read finds the key.
    store.SetString("PID", "1234");
    Measure(state, store, [](platform::PreferenceStore& s, std::int64_t) {
      benchmark::DoNotOptimize(s.GetString("PID"));
    });
  }
  RemoveStore(path);
}

void BM_StoreOpen(benchmark::State& state) {
  const std::string path = BenchFile();
  RemoveStore(path);
  {
    platform::PreferenceStore store(path);
    Prefill(store);
  }
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    platform::PreferenceStore store(path);
    benchmark::DoNotOptimize(store.Size());
    // The sample is taken before the store goes out of scope, so closing it counts in the
    // library's own time but not in the percentiles.
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  ReportPercentiles(state, us);
  RemoveStore(path);
}

// A fixed count gives the p99 the same footing in every run, with about 30 of 3000 samples above
// it.
BENCHMARK(BM_StoreSetInt)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_StoreSetString)->Unit(benchmark::kMicrosecond)->Iterations(3000);
BENCHMARK(BM_StoreGet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
