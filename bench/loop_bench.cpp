// Cost of one main-loop frame under load: 10,000 pending delayed calls and
// 1,000 live timed tasks, each waiting on the loop clock.
//
// "Idle" keeps everything pending far in the future, so a frame pays only for
// the size of the queues. "Busy" spreads the delays over the next seconds and
// re-arms every call and wait as it fires, so each 60 fps frame also runs the
// few dozen calls and task resumptions that come due in it.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "platform/main_loop.h"
#include "platform/task.h"

namespace {

using platform::Duration;
using platform::MainLoop;
using platform::Seconds;
using platform::Task;
using platform::TaskScope;

constexpr int kDelayedCalls = 10'000;
constexpr int kTasks = 1'000;
const Duration kFrame = Seconds(1.0 / 60.0);

struct Load {
  MainLoop loop;
  TaskScope tasks{loop};
  std::mt19937 rng{12345};
  std::uint64_t fired = 0;

  Duration Draw(double lo, double hi) {
    return Seconds(std::uniform_real_distribution<double>(lo, hi)(rng));
  }

  void ArmCall(double lo, double hi, bool rearm) {
    loop.CallLater(Draw(lo, hi), [this, lo, hi, rearm] {
      ++fired;
      if (rearm) ArmCall(lo, hi, rearm);
    });
  }
};

Task Waiter(Load& load, double lo, double hi) {
  for (;;) {
    co_await load.tasks.Wait(load.Draw(lo, hi));
    ++load.fired;
  }
}

void RunFrames(benchmark::State& state, double lo, double hi, bool rearm) {
  auto load = std::make_unique<Load>();
  for (int i = 0; i < kDelayedCalls; ++i) load->ArmCall(lo, hi, rearm);
  for (int i = 0; i < kTasks; ++i) load->tasks.Start(Waiter(*load, lo, hi));
  // One per-frame update, as a drawing pass would register.
  std::uint64_t frames = 0;
  load->loop.OnFrame([&frames](Duration) { ++frames; });
  for (auto _ : state) {
    load->loop.RunFrame(kFrame);
  }
  state.counters["pending"] = static_cast<double>(load->loop.PendingCount());
  state.counters["fired_per_frame"] =
      benchmark::Counter(static_cast<double>(load->fired) / static_cast<double>(frames));
  state.counters["tasks"] = static_cast<double>(load->tasks.Running());
}

void BM_FrameIdle(benchmark::State& state) { RunFrames(state, 1e9, 2e9, false); }
void BM_FrameBusy(benchmark::State& state) { RunFrames(state, 0.0, 10.0, true); }

BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameBusy)->Unit(benchmark::kMicrosecond);

}  // namespace
