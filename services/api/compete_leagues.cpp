// Leagues: joins, the chances their sessions use (the first free, later ones the fee, all
// into the league's pool), the standing, the result paid once by rank; and the leaderboard.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "api/compete.h"
#include "api/compete_util.h"

namespace api {

using compete::Int;
using compete::Str;

namespace {

// The column order is what ReadLeague reads by index, so the two must change together. $1 is the
// asking player, used for the last count, which is why callers number their own parameters from
// $2. The text stops before any WHERE so that each caller can add its own.
const char* kLeagueColumns =
    "SELECT l.id, l.title, l.game, l.entry_fee, l.total_spots, l.total_chances, l.prizepool,"
    " l.start_at, l.end_at, l.result_at,"
    " (SELECT COUNT(*) FROM league_entries e WHERE e.league_id = l.id),"
    " (SELECT COUNT(*) FROM league_entries e WHERE e.league_id = l.id AND"
    "  e.player_id = CAST($1 AS BIGINT))"
    " FROM leagues l";

// The start belongs to the running time and the end does not. With start 100 and end 200, 99 gives
// 0, 100 and 199 give 1, and 200 gives 3. The WHERE clauses in Leagues draw the same borders.
int StatusAt(int64_t now, int64_t start, int64_t end) {
  if (now < start) return 0;
  return now < end ? 1 : 3;
}

// Runs a further query for the prize rows, so callers use it inside the transaction that read r.
// Status is worked out from now and the league's times, not from the stored state column.
LeagueRow ReadLeague(Db& db, const DbRow& r, int64_t now) {
  LeagueRow row;
  SeedLeague& l = row.rules;
  l.id = r[0].value_or("");
  l.title = r[1].value_or("");
  l.game = static_cast<int>(Int(r[2]));
  l.entry_fee = Int(r[3]);
  l.total_spots = Int(r[4]);
  l.total_chances = Int(r[5]);
  l.prizepool = Int(r[6]);
  l.start = {false, Int(r[7])};
  l.end = {false, Int(r[8])};
  l.result = {false, Int(r[9])};
  row.joined = Int(r[10]);
  row.is_joined = Int(r[11]) > 0;
  row.status = StatusAt(now, l.start.value, l.end.value);
  // The order by rank_from matters beyond display: LeagueJson takes the first pool row as the
  // place to look for rank 1.
  for (const DbRow& p :
       db.Query("SELECT rank_from, rank_to, prize_amount FROM league_prizes WHERE league_id = $1"
                " ORDER BY rank_from",
                {l.id})) {
    l.pool.push_back({Int(p[0]), Int(p[1]), Int(p[2])});
  }
  return row;
}

// Best first: points, then fewer chances, then the earlier join.
const char* kStandingOrder = " ORDER BY e.points DESC, e.chances, e.joined_at, e.player_id";

}  // namespace

std::vector<LeagueRow> Competitions::Leagues(int64_t player, int status, int game, int64_t now) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, false, [&] {
    // Any status other than 0 or 1 is treated as ended, so callers have to check the code first,
    // as GetLeagues does. Each clause uses $2 and starts with WHERE, since the game filter is
    // joined on with AND.
    std::string where = status == 0   ? " WHERE l.start_at > CAST($2 AS BIGINT)"
                        : status == 1 ? " WHERE l.start_at <= CAST($2 AS BIGINT) AND"
                                        " l.end_at > CAST($2 AS BIGINT)"
                                      : " WHERE l.end_at <= CAST($2 AS BIGINT)";
    std::vector<LeagueRow> out;
    for (const DbRow& r :
         db->Query(std::string(kLeagueColumns) + where +
                       " AND l.game = CAST($3 AS INTEGER) ORDER BY l.start_at, l.id"
                       " LIMIT CAST($4 AS INTEGER)",
                   {Str(player), Str(now), Str(game), Str(static_cast<int64_t>(kMaxListRows))})) {
      out.push_back(ReadLeague(*db, r, now));
    }
    return out;
  });
}

std::optional<LeagueRow> Competitions::League(int64_t player, const std::string& id, int64_t now) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, false, [&]() -> std::optional<LeagueRow> {
    auto rows = db->Query(std::string(kLeagueColumns) + " WHERE l.id = $2", {Str(player), id});
    // An id that matches no league is nullopt, which the endpoints turn into an empty list.
    if (rows.empty()) return std::nullopt;
    return ReadLeague(*db, rows[0], now);
  });
}

JoinOutcome Competitions::JoinLeague(int64_t player, const std::string& id, int64_t now) {
  // Declared before db and so destroyed after it, once the transaction has ended.
  ChangeAfter changed{this};
  auto db = store_.Pool().Acquire();
  // The answer for a failed charge is set beforehand: when the lambda throws, the assignment below
  // never happens and this value stands.
  JoinOutcome answer{"Low Balance"};
  try {
    answer = InTransaction(*db, true, [&]() -> JoinOutcome {
      // Where RowLock gives a lock, the league row is held until the transaction ends. Joins to
      // one league then take turns, and two of them cannot both count the last free spot as
      // theirs.
      auto rows = db->Query(
          std::string("SELECT entry_fee, total_spots, end_at FROM leagues WHERE id = $1") +
              db->RowLock(),
          {id});
      if (rows.empty()) return {"Unknown League"};
      // Tested before the closed and full checks, so a member who asks again hears "Already
      // Joined" even after the league has ended.
      if (!db->Query("SELECT 1 FROM league_entries WHERE league_id = $1 AND player_id = CAST($2"
                     " AS BIGINT)",
                     {id, Str(player)})
               .empty())
        return {"Already Joined"};
      // Joining stays possible while the league runs; it closes at end_at itself.
      if (Int(rows[0][2]) <= now) return {"League Closed"};
      if (Int(db->Query("SELECT COUNT(*) FROM league_entries WHERE league_id = $1", {id})[0][0]) >=
          Int(rows[0][1]))
        return {"League Full"};
      // The key names the league and the player, so it is the same for every attempt of that
      // player at that league. A charge that is not applied throws instead of returning, so that
      // the whole transaction is undone.
      if (store_.ChargePlayerInTransaction(*db, "ljoin:" + id + ":" + Str(player), player,
                                           LeaguePool(id), Int(rows[0][0]), "league_fee",
                                           now) != MoveStatus::kApplied)
        throw InsufficientFunds{};
      db->Query(
          "INSERT INTO league_entries(league_id, player_id, joined_at) VALUES ($1, CAST($2 AS"
          " BIGINT), CAST($3 AS BIGINT))",
          {id, Str(player), Str(now)});
      return {"Coin Updated", true};
    });
  } catch (const InsufficientFunds&) {
    // Short: rolled back, nothing joined.
  }
  // Read after the transaction, so it shows the fee taken on success and the untouched balance
  // after a refusal.
  answer.balance = store_.PlayerBalance(player);
  return answer;
}

// Returns the top rows and sets *own only when the player has an entry beyond a full list.
// Otherwise *own is left as it was, so callers pass in an empty optional.
std::vector<Standing> Competitions::LeagueStandings(const std::string& id, int64_t player,
                                                    std::optional<Standing>* own) {
  auto db = store_.Pool().Acquire();
  // The top rows are everyone's; only the caller's own row past them is its own.
  std::vector<Standing> top = Shared(standings_, id, [&] {
    return InTransaction(*db, false, [&] {
      std::vector<Standing> rows;
      for (const DbRow& r : db->Query(
               std::string("SELECT e.player_id, p.name, e.points, e.chances FROM league_entries e"
                           " JOIN players p ON p.id = e.player_id WHERE e.league_id = $1") +
                   kStandingOrder + " LIMIT CAST($2 AS INTEGER)",
               {id, Str(static_cast<int64_t>(kMaxListRows))})) {
        // The rank is the row's place in the ordered result: the vector is still empty for the
        // first row, so it gets 0 + 1 = 1.
        rows.push_back({Int(r[0]), db->DecodeBytes(r[1].value_or("")), Int(r[2]), Int(r[3]),
                        static_cast<int64_t>(rows.size() + 1)});
      }
      return rows;
    });
  });
  return InTransaction(*db, false, [&] {
    std::vector<Standing> out = top;
    bool seen = false;
    for (const Standing& s : out) seen = seen || s.player_id == player;
    // A list shorter than the limit already holds all the entries it was made from, so only a full
    // one calls for a separate look for the caller.
    if (!seen && out.size() == kMaxListRows) {
      auto mine = db->Query(
          "SELECT e.points, e.chances, e.joined_at, p.name FROM league_entries e JOIN players p"
          " ON p.id = e.player_id WHERE e.league_id = $1 AND e.player_id = CAST($2 AS BIGINT)",
          {id, Str(player)});
      if (!mine.empty()) {
        const DbRow& m = mine[0];
        // Counts the entries ahead, by the same rules as kStandingOrder; a change to one needs the
        // same change in the other. For a player with 50 points and 3 chances, an entry with 50
        // and 2 is ahead and one with 50 and 4 is not. With 120 ahead, the rank is 121.
        auto ahead = db->Query(
            "SELECT COUNT(*) FROM league_entries WHERE league_id = $1 AND (points > CAST($2 AS"
            " BIGINT) OR (points = CAST($2 AS BIGINT) AND (chances < CAST($3 AS INTEGER) OR"
            " (chances = CAST($3 AS INTEGER) AND (joined_at < CAST($4 AS BIGINT) OR (joined_at ="
            " CAST($4 AS BIGINT) AND player_id < CAST($5 AS BIGINT)))))))",
            {id, m[0].value_or("0"), m[1].value_or("0"), m[2].value_or("0"), Str(player)});
        *own = Standing{player, db->DecodeBytes(m[3].value_or("")), Int(m[0]), Int(m[1]),
                        Int(ahead[0][0]) + 1};
      }
    }
    return out;
  });
}

std::string Competitions::LeagueBoardText(
    const std::string& id, int64_t player,
    const std::function<std::string(const Standing&)>& render) {
  // The rendered rows and whose they are, so the caller's own row is found without a query.
  auto shared = Shared(board_texts_, id, [&] {
    std::optional<Standing> none;
    std::pair<std::string, std::vector<int64_t>> out;
    // Asks as player 0 and drops the own row, because this text is shared between callers and must
    // not carry one player's line.
    for (const Standing& s : LeagueStandings(id, 0, &none)) {
      if (!out.first.empty()) out.first += ',';
      out.first += render(s);
      out.second.push_back(s.player_id);
    }
    return out;
  });
  std::string text = "{\"leagueleaderboard\":[" + shared.first;
  // The caller's row is added only if the list is full and does not hold it, so the answer can be
  // one row longer than kMaxListRows. In that case the list is not empty, and the leading comma
  // below is right.
  if (shared.second.size() == kMaxListRows &&
      std::find(shared.second.begin(), shared.second.end(), player) == shared.second.end()) {
    std::optional<Standing> own;
    LeagueStandings(id, player, &own);
    if (own) text += "," + render(*own);
  }
  return text + "]}";
}

// Returns "" when the session may open and "unlike_league" when it may not. It works in the
// caller's transaction and writes seat by seat, so a refusal at the second seat comes after the
// first was charged and counted; the caller must roll back on a refusal as well as on
// InsufficientFunds.
std::string Competitions::OpenLeague(Db& db, const GameOpen& open, int64_t session_id, int64_t now,
                                     int* seat) {
  auto rows =
      db.Query("SELECT entry_fee, total_chances, start_at, end_at, game FROM leagues WHERE id = $1",
               {open.ref});
  if (rows.empty()) return "unlike_league";
  const int64_t fee = Int(rows[0][0]);
  const std::string game = Int(rows[0][4]) == 1 ? "ludo" : "cricket";
  // The session has to match the league's fee and game and open within its time, from start_at up
  // to but not including end_at.
  if (open.stake != fee || open.game != game || now < Int(rows[0][2]) || now >= Int(rows[0][3]))
    return "unlike_league";
  for (size_t s = 0; s < open.seats.size(); ++s) {
    const int64_t player = open.seats[s];
    if (player == 0) continue;  // a computer seat is nobody's chance and pays nothing
    auto entry = db.Query(
        std::string("SELECT chances FROM league_entries WHERE league_id = $1 AND player_id ="
                    " CAST($2 AS BIGINT)") +
            db.RowLock(),
        {open.ref, Str(player)});
    // With 3 total chances, entries that have used 0, 1 or 2 may play and one at 3 is refused, as
    // is a player who never joined. The entry's row lock keeps two sessions opening together from
    // both taking the last chance.
    if (entry.empty() || Int(entry[0][0]) >= Int(rows[0][1])) return "unlike_league";
    // The join paid the first chance; each later one costs the fee, into the pool.
    std::string key;
    if (Int(entry[0][0]) > 0) {
      // The session id makes the key differ for each paid chance of the same player. The seat is
      // noted before the charge, so that when the charge throws, the caller can tell who was
      // short.
      key = "lchance:" + open.ref + ":" + Str(player) + ":" + Str(session_id);
      *seat = static_cast<int>(s);
      if (store_.ChargePlayerInTransaction(db, key, player, LeaguePool(open.ref), fee, "league_fee",
                                           now) != MoveStatus::kApplied)
        throw InsufficientFunds{};
    }
    db.Query(
        "UPDATE league_entries SET chances = chances + 1 WHERE league_id = $1 AND player_id ="
        " CAST($2 AS BIGINT)",
        {open.ref, Str(player)});
    // A free first chance is recorded with an empty charge_key, a paid one with the key of its
    // charge.
    db.Query(
        "INSERT INTO league_chances(session_id, player_id, league_id, charge_key) VALUES"
        " (CAST($1 AS BIGINT), CAST($2 AS BIGINT), $3, $4)",
        {Str(session_id), Str(player), open.ref, key});
  }
  return "";
}

void Competitions::PayLeague(Db& db, const std::string& id, int64_t now) {
  auto rows = db.Query(
      std::string("SELECT state, result_at, entry_fee, total_spots FROM leagues WHERE id = $1") +
          db.RowLock(),
      {id});
  // Unknown leagues, those not open and those whose result time is still ahead are left alone
  // without an error. With the row lock and the state set to 'paid' at the end, this check makes a
  // repeated call pay nothing.
  if (rows.empty() || rows[0][0].value_or("") != "open" || Int(rows[0][1]) > now) return;
  const std::string pool = LeaguePool(id);
  std::vector<int64_t> standing;
  // Reads all entrants without a limit, in standing order, so the holder of rank n is standing[n -
  // 1].
  for (const DbRow& r : db.Query(std::string("SELECT e.player_id FROM league_entries e WHERE"
                                             " e.league_id = $1") +
                                     kStandingOrder,
                                 {id})) {
    standing.push_back(Int(r[0]));
  }
  // Computer entrants hold the empty spots, their fees from the house's bot account, so the
  // pool always holds the prize table; the prizes of their ranks go back there.
  const int64_t empty = Int(rows[0][3]) - static_cast<int64_t>(standing.size());
  // With 100 spots, a fee of 10 and 40 entrants, the house adds 60 * 10 = 600. This comes before
  // the prizes because they are paid out of the pool.
  if (empty > 0)
    store_.MoveInTransaction(db, "lbots:" + id, kHouseBots, pool, Int(rows[0][2]) * empty,
                             "league_fee", now);
  int64_t to_bots = 0;
  for (const DbRow& p :
       db.Query("SELECT rank_from, rank_to, prize_amount FROM league_prizes WHERE league_id = $1"
                " ORDER BY rank_from",
                {id})) {
    const int64_t amount = Int(p[2]);
    if (amount == 0) continue;
    // Both ends of the range are paid, each rank the full amount. For ranks 4 to 10 at 50 with 6
    // entrants, ranks 4 to 6 are paid and 7 to 10 add 4 * 50 = 200 to to_bots.
    for (int64_t rank = Int(p[0]); rank <= Int(p[1]); ++rank) {
      if (rank <= static_cast<int64_t>(standing.size())) {
        store_.PayPlayerInTransaction(db, "lprize:" + id + ":" + Str(rank), pool,
                                      standing[static_cast<size_t>(rank - 1)], amount,
                                      "league_prize", now);
      } else {
        to_bots += amount;
      }
    }
  }
  if (to_bots > 0)
    store_.MoveInTransaction(db, "lbotprize:" + id, pool, kHouseBots, to_bots, "league_prize", now);
  // Read after the prizes have moved, so what is left is the surplus of the fees, and it goes to
  // the house's commission. Reading it earlier would count money already owed to the ranks.
  const int64_t left = Int(db.Query("SELECT balance FROM accounts WHERE name = $1", {pool})[0][0]);
  if (left > 0)
    store_.MoveInTransaction(db, "lclose:" + id, pool, kHouseCommission, left, "league_commission",
                             now);
  db.Query("UPDATE leagues SET state = 'paid' WHERE id = $1", {id});
  spdlog::info("league {} paid: {} entrants", id, standing.size());
}

std::vector<std::pair<std::string, int64_t>> Competitions::Leaderboard(size_t rows) {
  auto db = store_.Pool().Acquire();
  std::vector<std::pair<std::string, int64_t>> out;
  // The join matches both of a player's accounts and the grouping adds them up: 300 received in
  // one and 200 in the other show as 500. Only prize kinds count, and fees paid are not taken off.
  // Equal sums are ordered by player id, so ties keep a fixed order.
  for (const DbRow& r : db->Query(
           // Prizes land in the winnings account; those paid before the wallet's split, in
           // the player's first account.
           "SELECT p.name, SUM(t.received) AS won FROM account_totals t JOIN players p"
           " ON t.account IN ('player:' || p.id, 'winnings:' || p.id)"
           " WHERE t.kind IN ('game_prize', 'tournament_prize', 'league_prize')"
           " GROUP BY p.id, p.name HAVING SUM(t.received) > 0"
           " ORDER BY won DESC, p.id LIMIT CAST($1 AS INTEGER)",
           {Str(static_cast<int64_t>(rows))})) {
    out.emplace_back(db->DecodeBytes(r[0].value_or("")), Int(r[1]));
  }
  return out;
}

}  // namespace api
