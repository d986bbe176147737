// Whole simulated games on one core: games per second against the computer with two
// and four seats, and the memory a running game holds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <vector>

#include "ludo/sim/sim_table.h"

namespace {

ludo::SimSetup VsComputer(int seats) {
  ludo::SimSetup s;
  s.kind = ludo::LudoKind::kOffline;
  s.seats = seats;
  return s;
}

void PlayGames(benchmark::State& state, int seats) {
  const ludo::SimSetup setup = VsComputer(seats);
  int game = 0;
  std::int64_t turns = 0;
  for (auto _ : state) {
    ludo::SimTable table(setup, ++game);
    table.Start();
    if (!table.Run()) state.SkipWithError("a game did not end");
    turns += table.Game(0).TurnsTaken();
  }
  state.counters["games_per_second"] =
      benchmark::Counter(static_cast<double>(game), benchmark::Counter::kIsRate);
  state.counters["turns_per_game"] = static_cast<double>(turns) / game;
}

void BM_TwoSeatGamesVsComputer(benchmark::State& state) { PlayGames(state, 2); }
void BM_FourSeatGamesVsComputer(benchmark::State& state) { PlayGames(state, 4); }
BENCHMARK(BM_TwoSeatGamesVsComputer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourSeatGamesVsComputer)->Unit(benchmark::kMicrosecond);

// Heap held by games in the middle of play (seats built, pawns out, timers pending).
void BM_MemoryPerRunningGame(benchmark::State& state) {
  const int seats = static_cast<int>(state.range(0));
  const int count = 200;
  double perGame = 0;
  for (auto _ : state) {
    const auto before = mallinfo2().uordblks;
    std::vector<std::unique_ptr<ludo::SimTable>> tables;
    for (int i = 0; i < count; ++i) {
      tables.push_back(std::make_unique<ludo::SimTable>(VsComputer(seats), i + 1));
      auto& t = *tables.back();
      t.Start();
      t.RunUntil([&t] { return t.Game(0).TurnsTaken() >= 30 || t.AllEnded(); },
                 platform::Seconds(3600));
    }
    const auto after = mallinfo2().uordblks;
    perGame = static_cast<double>(after - before) / count;
    benchmark::DoNotOptimize(tables.data());
  }
  state.counters["bytes_per_game"] = perGame;
}
BENCHMARK(BM_MemoryPerRunningGame)->Arg(2)->Arg(4)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
