// Competitions at the backend.
//   api_compete_bench prepare DIR SEED   fills DIR/api.sqlite3 for bench/compete_bench.sh: a
//       league of 10,000 entrants, open challenges, tournaments with entrants; prints the
//       first player's "id token".
//   api_compete_bench [benchmark flags]  a 1,024-place tournament settled from recorded
//       tables: every table of every round opened and recorded as the room service would, on
//       SQLite in a temporary folder; the ledger must sum to zero and the pool end empty.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "api/compete.h"
#include "api/compete_util.h"
#include "api/game_sessions.h"
#include "api/seed_data.h"
#include "api/store.h"
#include "api/token.h"

namespace {

// Base time for the calls below, which take it or a small offset from it instead of the real
// clock, so each run sees the same times.
constexpr int64_t kNow = 1'800'000'000;

// Returns id and token pairs in creation order, and callers rely on that order: index 0 is the
// first player made. Only the hash of a token goes to the store, so the plain text has to be kept
// here. A refused player throws instead of leaving a gap.
std::vector<std::pair<int64_t, std::string>> MakePlayers(api::Store& store, int count,
                                                         int64_t coins) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (int i = 0; i < count; ++i) {
    char token[65];
    // Zero-padded hex of i + 1: player 0 gets 63 zeros and a 1, which with the terminator fills
    // the 65 bytes.
    std::snprintf(token, sizeof token, "%064x", i + 1);
    auto id =
        store.CreatePlayer({std::to_string(6000000000LL + i), "B" + std::to_string(i), "", "", {}},
                           coins, 0, api::HashSecret(token), 4'000'000'000, "", kNow);
    if (!id) throw std::runtime_error("player not created");
    out.emplace_back(*id, token);
  }
  return out;
}

// Returns the process exit code: 1 when the seed does not load, 2 when a league entry is refused,
// 0 otherwise.
int Prepare(const std::string& dir, const std::string& seed_path) {
  api::InitCrypto();
  std::string error;
  auto seed = api::SeedData::Load(seed_path, &error);
  if (!seed) {
    std::cerr << error << "\n";
    return 1;
  }
  const std::string path = dir + "/api.sqlite3";
  api::Store store([path] { return api::OpenSqlite(path, false); });
  api::Competitions compete(store, *seed);
  compete.Install(kNow);
  auto players = MakePlayers(store, 10'000, 1000);
  for (const auto& [id, token] : players) {
    // Success is recognised by this exact message text, so rewording it in the backend makes
    // preparation stop here.
    if (compete.JoinLeague(id, "BIG", kNow).message != "Coin Updated") return 2;
  }
  // Players 1 to 300 offer stakes of 10 to 309. Player 0, whose token is printed, is left without
  // a challenge of its own.
  for (size_t i = 0; i < 300; ++i) {
    int64_t made = 0;
    compete.CreateChallenge(players[i + 1].first, "Classic", 10 + static_cast<int64_t>(i), kNow,
                            &made);
  }
  for (const api::SeedTournament& t : seed->tournaments) {
    for (size_t i = 0; i < 40; ++i) compete.JoinTournament(players[i].first, t.id, kNow);
  }
  std::cout << players[0].first << " " << players[0].second << "\n";
  return 0;
}

// One tournament of 1,024 places, all players: every round's tables opened and recorded (the
// first seat wins), then the final's four places.
void BM_SettleTournament1024(benchmark::State& state) {
  api::InitCrypto();
  const std::string dir =
      std::filesystem::temp_directory_path() / ("lbcompete-" + std::to_string(getpid()));
  for (auto _ : state) {
    // Building the database and its 1,024 players stays off the clock.
    state.PauseTiming();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/bench.sqlite3";
    auto store = std::make_unique<api::Store>([path] { return api::OpenSqlite(path, false); });
    api::SeedData seed;
    seed.tournaments.push_back(
        {"K", "K", 10, 9, 4000, 2000, 1000, {true, 100}});  // 4 x 2^8 = 1,024 places
    api::Competitions compete(*store, seed);
    compete.Install(kNow);
    api::GameSessions games(*store, *api::ParseCommission("10"));
    // Sweep runs just once below, so the later rounds have to be drawn as results are recorded,
    // through this link.
    games.SetCompetitions(&compete);
    auto players = MakePlayers(*store, 1024, 100);
    for (const auto& [id, token] : players) compete.JoinTournament(id, "K", kNow);
    state.ResumeTiming();

    compete.Sweep(kNow + 100);  // the start: round 1 drawn
    int64_t now = kNow + 101;
    // Counts on across rounds, so no two tables are opened under the same key.
    int key = 0;
    // The field halves eight times, from 1,024 to 4, which leaves the final for round 9.
    for (int round = 1; round <= 9; ++round) {
      auto db = store->Pool().Acquire();
      // Must run after the previous round is fully recorded, since those results decide who sits
      // here.
      auto tables = db->Query(
          "SELECT seats, room FROM tournament_tables WHERE tournament_id = 'K' AND round = "
          "CAST($1 AS INTEGER) ORDER BY table_no",
          {std::to_string(round)});
      for (const api::DbRow& t : tables) {
        std::vector<int64_t> seats = api::compete::SplitList(t[0].value_or(""));
        auto opened = games.Open(
            {"k" + std::to_string(++key), t[1].value_or(""), seats, 0, "tournament", "K"}, now);
        if (opened.status != api::OpenStatus::kOpened) {
          state.SkipWithError("a table did not open");
          return;
        }
        api::GameRecord record{opened.session_id, {}, {}, "", false};
        // Seat s takes place s, so four seats give 0, 1, 2, 3.
        for (size_t s = 0; s < seats.size(); ++s) record.places.push_back(static_cast<int>(s));
        if (games.Record(record, now, 600) != api::RecordStatus::kSettled) {
          state.SkipWithError("a table did not settle");
          return;
        }
      }
    }
    state.PauseTiming();
    api::LedgerAudit audit = store->Audit();
    // The first player to join is expected to win throughout: 100 coins, less the entry of 10,
    // plus the first prize of 4,000, makes 4,090.
    if (audit.sum_of_balances != 0 || audit.accounts_off_ledger != 0 ||
        store->Balance(api::TournamentPool("K")) != 0 ||
        store->Balance(api::PlayerAccount(players[0].first)) != 100 - 10 + 4000)
      state.SkipWithError("the ledger does not add up");
    state.counters["sum_of_balances"] = static_cast<double>(audit.sum_of_balances);
    // Closes the database before its folder is deleted; compete and games must not be used after
    // this.
    store.reset();
    std::filesystem::remove_all(dir);
    // The timer has to be running again when the next iteration reaches its PauseTiming.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SettleTournament1024)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Any other argument count, even with "prepare", falls through to the benchmarks.
  if (argc == 4 && std::string(argv[1]) == "prepare") return Prepare(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
