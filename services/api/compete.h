// Competitions on the ledger: challenges between two players, knock-out tournaments and
// leagues. Each tournament and league is a pool account of its own ("tournament:<id>",
// "league:<id>"): fees go in, each prize comes out once under its own movement key, and the
// rest goes to the commission when it closes. Every step is a compare-and-set on its row in
// the transaction that moves the money, so repeats, races with the sweep and kills move
// nothing twice. The session hooks run inside a game session's open, record or void.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/game_sessions.h"
#include "api/seed_data.h"
#include "api/store.h"

namespace api {

inline constexpr int64_t kChallengeMinFee = 10;
inline constexpr int64_t kChallengeUnplayedSeconds = 600;
inline constexpr int64_t kTournamentAbsentSeconds = 120;
inline constexpr size_t kMaxListRows = 100;
inline constexpr int64_t kMaxOpenChallenges = 5;

// The prize of a challenge: twice the fee less a fifth of it, cut toward zero.
inline int64_t ChallengePrize(int64_t fee) { return 2 * fee - (2 * fee) / 5; }

struct ChallengeRow {
  int64_t id = 0;
  int status = 0;  // 0 open, 1 accepted, 2 played, 3 expired
  int64_t entry_fee = 0;
  int64_t win_amount = 0;
  int64_t owner_id = 0;
  int64_t opponent_id = 0;
  std::string game_mode;
  std::string room_id;
};

struct TournamentRow {
  std::string id, title;
  int64_t entry_fee = 0, prize1 = 0, prize2 = 0, prize3 = 0;
  int rounds = 0, round = 0;
  int64_t places = 0, joined = 0, start_at = 0;
  std::string state;  // "upcoming", "live", "finished"
  bool is_joined = false;
};

struct TableAnswer {
  std::string message;  // "Success", "Wait", "Eliminated", "Finished", "Not Joined"
  std::string room_id;
  std::string seats;  // entrant player ids in seat order, 0 for a computer's
  int round = 0;
  int64_t seconds_left = 0;
};

struct LeagueRow {
  SeedLeague rules;  // times as absolute instants
  int64_t joined = 0;
  bool is_joined = false;
  int status = 0;  // 0 upcoming, 1 ongoing, 3 finished
};

struct Standing {
  int64_t player_id = 0;
  std::string name;
  int64_t points = 0;
  int64_t chances = 0;
  int64_t rank = 0;
};

// A join's outcome: the message the app compares and the balance it shows.
struct JoinOutcome {
  std::string message;
  bool charged = false;
  int64_t balance = 0;
};

class Competitions {
 public:
  Competitions(Store& store, const SeedData& seed) : store_(store), seed_(seed) {}

  // Writes the seed's contests, tournaments and leagues; a tournament's or league's times are
  // fixed when it is first seen (relative ones from `now`) and kept across restarts.
  void Install(int64_t now);

  // Challenges. Create: "Success" (with `id`), "You don't have enough Money ", "Too Many
  // Challanges". Accept: "Success", "Challange Not Open", "Own Challange", "Low Balance".
  std::string CreateChallenge(int64_t player, const std::string& mode, int64_t fee, int64_t now,
                              int64_t* id);
  std::string AcceptChallenge(int64_t player, int64_t id, const std::string& room, int64_t now,
                              ChallengeRow* row);
  // The caller's own (newest first), then everyone's open ones; at most kMaxListRows.
  std::vector<ChallengeRow> Challenges(int64_t player);

  // Tournaments.
  std::vector<TournamentRow> Tournaments(int64_t player, int status);
  JoinOutcome JoinTournament(int64_t player, const std::string& id, int64_t now);
  // (player id, is a computer's) in join order, at most kMaxListRows.
  std::vector<std::pair<int64_t, bool>> TournamentPlayers(const std::string& id);
  TableAnswer TournamentTable(int64_t player, const std::string& id, int64_t now);

  // Leagues.
  std::vector<LeagueRow> Leagues(int64_t player, int status, int game, int64_t now);
  std::optional<LeagueRow> League(int64_t player, const std::string& id, int64_t now);
  JoinOutcome JoinLeague(int64_t player, const std::string& id, int64_t now);
  // Best first, at most kMaxListRows; `own` gets the caller's row when it is past them.
  std::vector<Standing> LeagueStandings(const std::string& id, int64_t player,
                                        std::optional<Standing>* own);
  bool IsEntryLeague(const std::string& id) const { return entry_leagues_.contains(id); }
  // The challenge list as answer text: the caller's own rows rendered for it, everyone's open
  // ones rendered once per change (or second). render(row, own).
  std::string ChallengesText(int64_t player,
                             const std::function<std::string(const ChallengeRow&, bool)>& render);
  // A status's tournaments as answer text, each row rendered once per change, second and
  // clock second as not joined and as joined; render(row) with row.is_joined set.
  std::string TournamentsText(int64_t player, int status, int64_t now,
                              const std::function<std::string(const TournamentRow&)>& render);
  // A league's board as answer text: the top rows rendered once per change (or second) by
  // `render`, the caller's own row past them appended by `render_own`.
  std::string LeagueBoardText(const std::string& id, int64_t player,
                              const std::function<std::string(const Standing&)>& render);

  // The top players by the prizes the ledger paid them: (name, won).
  std::vector<std::pair<std::string, int64_t>> Leaderboard(size_t rows);

  // The time-driven steps: challenges unplayed for 10 minutes expire, tournaments start at
  // their time and decide tables nobody played in time, leagues pay at their result time.
  void Sweep(int64_t now);

  // Drops the shared lists; called once a write's transaction is over.
  void Changed() { generation_.fetch_add(1); }
  struct ChangeAfter {
    Competitions* c;
    ~ChangeAfter() {
      if (c != nullptr) c->Changed();
    }
  };

  // Session hooks, inside the session's transaction. Open: "" when the competition takes
  // the table (having charged what it charges), else the refusal's status text; may throw
  // InsufficientFunds with `*seat` set.
  std::string OnOpen(Db& db, const GameOpen& open, int64_t session_id, int64_t now, int* seat);
  void OnRecord(Db& db, const std::string& kind, const std::string& ref, int64_t session_id,
                const std::vector<int64_t>& seat_players, const GameRecord& record, int64_t now);
  void OnVoid(Db& db, const std::string& kind, const std::string& ref, int64_t session_id,
              int64_t now);

 private:
  std::vector<ChallengeRow> OwnChallenges(int64_t player);
  std::vector<ChallengeRow> OpenChallenges();
  std::string OpenChallenge(Db& db, const GameOpen& open, int64_t session_id);
  std::string OpenTournament(Db& db, const GameOpen& open, int64_t session_id);
  std::string OpenLeague(Db& db, const GameOpen& open, int64_t session_id, int64_t now, int* seat);
  void StartTournament(Db& db, const std::string& id, int64_t now);
  // Decides one table (entrants in place order) and, when its round is complete, draws the
  // next or pays the final.
  void DecideTable(Db& db, const std::string& id, int round, int table,
                   const std::vector<int64_t>& places, int64_t now);
  // The present seats first (computer entrants always), then the absent, each in seat order.
  void DecideByPresence(Db& db, const std::string& id, int round, int table, int64_t now);
  void DrawRound(Db& db, const std::string& id, int round, const std::vector<int64_t>& entrants,
                 int rounds, int64_t now);
  void PayLeague(Db& db, const std::string& id, int64_t now);

  // The lists everyone reads alike (the open challenges, a status's tournaments, a league's
  // top rows) are kept for at most a second, and dropped at once when this node writes any
  // competition; another node's change shows within that second.
  template <typename T>
  struct Cached {
    uint64_t generation = 0;
    std::chrono::steady_clock::time_point at;
    T rows;
  };
  template <typename T, typename Load>
  T Shared(std::map<std::string, Cached<T>>& cache, const std::string& key, Load load);

  Store& store_;
  const SeedData& seed_;
  std::set<std::string> entry_leagues_;
  std::atomic<uint64_t> generation_{1};
  std::mutex cache_mutex_;
  std::map<std::string, Cached<std::vector<ChallengeRow>>> open_challenges_;
  std::map<std::string, Cached<std::vector<TournamentRow>>> tournaments_;
  std::map<std::string, Cached<std::vector<Standing>>> standings_;
  std::map<std::string, Cached<std::pair<std::string, std::vector<int64_t>>>> board_texts_;
  std::map<std::string, Cached<std::vector<std::pair<int64_t, std::string>>>> open_texts_;
  std::map<std::string, Cached<std::vector<std::pair<std::string, std::array<std::string, 2>>>>>
      tournament_texts_;
};

template <typename T, typename Load>
T Competitions::Shared(std::map<std::string, Cached<T>>& cache, const std::string& key, Load load) {
  const auto now = std::chrono::steady_clock::now();
  const uint64_t generation = generation_.load();
  {
    std::lock_guard<std::mutex> lock(cache_mutex_);
    auto hit = cache.find(key);
    if (hit != cache.end() && hit->second.generation == generation &&
        now - hit->second.at < std::chrono::seconds(1))
      return hit->second.rows;
  }
  T rows = load();
  std::lock_guard<std::mutex> lock(cache_mutex_);
  cache[key] = {generation, now, rows};
  return rows;
}

// Pool accounts.
std::string TournamentPool(const std::string& id);
std::string LeaguePool(const std::string& id);

}  // namespace api
