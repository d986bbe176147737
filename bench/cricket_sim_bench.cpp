// Whole simulated hand-cricket games on one core: games per second against the
// computer (no room), between two people's devices through an in-process table, and at a
// paid table run by the service's authority in process.
#include <benchmark/benchmark.h>

#include "cricket/sim/cricket_sim_table.h"

namespace {

void PlayGames(benchmark::State& state, cricket::CricketSimKind kind) {
  cricket::CricketSimSetup setup;
  setup.kind = kind;
  int game = 0;
  std::int64_t balls = 0;
  for (auto _ : state) {
    cricket::CricketSimTable table(setup, ++game);
    table.Start();
    if (!table.Run()) state.SkipWithError("a game did not end");
    balls += table.Game(0).Match().BallsPlayed();
  }
  state.counters["games_per_second"] =
      benchmark::Counter(static_cast<double>(game), benchmark::Counter::kIsRate);
  state.counters["balls_per_game"] = static_cast<double>(balls) / game;
}

void BM_CricketGamesVsComputer(benchmark::State& state) {
  PlayGames(state, cricket::CricketSimKind::kOffline);
}
void BM_CricketGamesTwoDevicesInProcess(benchmark::State& state) {
  PlayGames(state, cricket::CricketSimKind::kInProcess);
}
void BM_CricketGamesPaidTableInProcess(benchmark::State& state) {
  PlayGames(state, cricket::CricketSimKind::kPaid);
}
BENCHMARK(BM_CricketGamesVsComputer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CricketGamesTwoDevicesInProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CricketGamesPaidTableInProcess)->Unit(benchmark::kMicrosecond);

}  // namespace
