/*
 * Builds two lists for hand cricket: the contests on offer, filtered from the seed's prizes, and a
 * league's ranking, summed from its stored points. The ranking reads players and computer seats
 * with separate queries in one transaction, then merges, sorts and cuts them in memory.
 */
#include "api/cricket_lists.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "api/db_int.h"
#include "api/endpoint_answers.h"
#include "api/game_sessions.h"

namespace api {

std::string CricketContestList(const std::vector<SeedPrize>& prizes,
                               int64_t commission_micro_percent) {
  nlohmann::json rows = nlohmann::json::array();
  size_t skipped = 0;
  for (const SeedPrize& p : prizes) {
    if (p.game != "cricket" || p.kind != "contest") continue;
    if (rows.size() == kMaxContestRows) {
      ++skipped;
      continue;
    }
    // The listed prize is the smaller of the seed's first prize and what the pot of all entry fees
    // yields.
    const int64_t cap = PrizeFromPot(p.entry_fee * p.seats, commission_micro_percent);
    rows.push_back({{"id", p.id},
                    {"prize_pool", std::to_string(std::min(p.first_prize, cap))},
                    {"entry_fee", std::to_string(p.entry_fee)}});
  }
  if (skipped > 0) {
    spdlog::warn("{} cricket contests past the first {} are not listed", skipped, kMaxContestRows);
  }
  return endpoint::Dump(nlohmann::json{{"cricketbidlist", rows}});
}

std::vector<LeagueEntrant> LeagueRanking(Store& store, const std::string& league_id,
                                         const std::vector<SeedBot>& bots) {
  const std::string limit = std::to_string(kMaxRankRows);
  // At least 1, since the query below takes a remainder by it.
  const std::string bot_count = std::to_string(std::max<size_t>(bots.size(), 1));
  auto db = store.Pool().Acquire();
  std::vector<LeagueEntrant> out;
  InTransaction(*db, false, [&] {
    // InTransaction may run this body again after a conflict; without the clear, rows would be
    // doubled.
    out.clear();
    for (const DbRow& r : db->Query(
             "SELECT lp.player_id, SUM(lp.points), COUNT(*), p.name FROM league_points lp"
             " JOIN players p ON p.id = lp.player_id WHERE lp.league_id = $1"
             " AND lp.player_id <> 0 GROUP BY lp.player_id, p.name"
             " ORDER BY SUM(lp.points) DESC, COUNT(*), lp.player_id LIMIT CAST($2 AS INTEGER)",
             {league_id, limit})) {
      out.push_back({r[0].value_or(""), db->DecodeBytes(r[3].value_or("")), "", ToInt(r[1]),
                     ToInt(r[2]), false});
    }
    // Computer seats are stored under player 0. With 3 bots, sessions 4 and 7 both leave remainder
    // 1 and add to the same bot.
    for (const DbRow& r :
         db->Query("SELECT session_id % CAST($2 AS BIGINT), SUM(points), COUNT(*)"
                   " FROM league_points WHERE league_id = $1 AND player_id = 0 GROUP BY 1",
                   {league_id, bot_count})) {
      LeagueEntrant bot{"0", "Computer", "", ToInt(r[1]), ToInt(r[2]), true};
      if (!bots.empty()) {
        const SeedBot& b = bots[static_cast<size_t>(ToInt(r[0])) % bots.size()];
        bot.player_id = b.playerid;
        bot.name = b.username;
        bot.pic_url = b.photo;
      }
      out.push_back(std::move(bot));
    }
  });
  // The first query ordered players only, so the appended bots need a full sort; on equal points
  // and games, players precede bots.
  std::stable_sort(out.begin(), out.end(), [](const LeagueEntrant& a, const LeagueEntrant& b) {
    if (a.points != b.points) return a.points > b.points;
    if (a.chances_used != b.chances_used) return a.chances_used < b.chances_used;
    if (a.is_bot != b.is_bot) return !a.is_bot;
    return a.player_id < b.player_id;
  });
  if (out.size() > kMaxRankRows) out.resize(kMaxRankRows);
  return out;
}

}  // namespace api
