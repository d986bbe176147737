// The hand-cricket lists: the head-to-head contests offered (from the seed's fixed prizes) and
// a league's rank list (from the points its sessions' records gave).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "api/seed_data.h"
#include "api/store.h"

namespace api {

inline constexpr size_t kMaxContestRows = 50;
inline constexpr size_t kMaxRankRows = 100;

// The answer of the contest list: {"cricketbidlist": [{"id", "prize_pool", "entry_fee"}]}, the
// cricket contests in seed order, each prize as its sessions pay it (cut to the pot less the
// commission), at most kMaxContestRows; the rest are left out with a warning.
std::string CricketContestList(const std::vector<SeedPrize>& prizes,
                               int64_t commission_micro_percent);

struct LeagueEntrant {
  std::string player_id;  // a player's id, or the seed bot's "playerid"
  std::string name;
  std::string pic_url;
  int64_t points = 0;
  int64_t chances_used = 0;  // the league games it played
  bool is_bot = false;
};

// A league's entrants, best first (points, then fewer games, then id), at most
// kMaxRankRows. A computer seat's points go to one of `bots`, picked by its session, so a
// bot keeps its name across the league; without bots they go to one entrant "Computer".
std::vector<LeagueEntrant> LeagueRanking(Store& store, const std::string& league_id,
                                         const std::vector<SeedBot>& bots);

}  // namespace api
