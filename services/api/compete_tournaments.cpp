// Knock-out tournaments: joins, the start with computer entrants in the empty places, the
// draw of each round, tables decided by their record or by who came, and the final's prizes.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "api/compete.h"
#include "api/compete_util.h"

namespace api {

using compete::Int;
using compete::JoinList;
using compete::SplitList;
using compete::Str;

namespace {

// The name is unique to a table within its tournament, and OpenTournament finds the table again by
// it. Id "7", round 2, table 0 gives "tournament-7-r2-t0"; tables count from 0, rounds from 1.
std::string TableRoom(const std::string& id, int round, int table) {
  return "tournament-" + id + "-r" + std::to_string(round) + "-t" + std::to_string(table);
}

}  // namespace

// `status` indexes kStates directly, so callers must pass 0, 1 or 2.
std::vector<TournamentRow> Competitions::Tournaments(int64_t player, int status) {
  static const char* kStates[] = {"upcoming", "live", "finished"};
  auto db = store_.Pool().Acquire();
  // The rows are everyone's; only which of them the caller joined is its own.
  std::vector<TournamentRow> rows = Shared(tournaments_, kStates[status], [&] {
    return InTransaction(*db, false, [&] {
      std::vector<TournamentRow> out;
      for (const DbRow& r : db->Query(
               "SELECT t.id, t.title, t.entry_fee, t.prize1, t.prize2, t.prize3, t.rounds, t.round,"
               " t.places, t.start_at, t.state,"
               " (SELECT COUNT(*) FROM tournament_entries e WHERE e.tournament_id = t.id), 0"
               " FROM tournaments t WHERE t.state = $1 ORDER BY t.start_at, t.id"
               " LIMIT CAST($2 AS INTEGER)",
               {kStates[status], Str(static_cast<int64_t>(kMaxListRows))})) {
        TournamentRow t;
        t.id = r[0].value_or("");
        t.title = r[1].value_or("");
        t.entry_fee = Int(r[2]);
        t.prize1 = Int(r[3]);
        t.prize2 = Int(r[4]);
        t.prize3 = Int(r[5]);
        t.rounds = static_cast<int>(Int(r[6]));
        t.round = static_cast<int>(Int(r[7]));
        t.places = Int(r[8]);
        t.start_at = Int(r[9]);
        t.state = r[10].value_or("");
        t.joined = Int(r[11]);
        out.push_back(std::move(t));
      }
      return out;
    });
  });
  // Read afresh for each call and without a state filter: ids of tournaments outside `rows` just
  // find no match below.
  std::set<std::string> joined;
  for (const DbRow& r : db->Query(
           "SELECT tournament_id FROM tournament_entries WHERE player_id = CAST($1 AS BIGINT)",
           {Str(player)})) {
    joined.insert(r[0].value_or(""));
  }
  for (TournamentRow& t : rows) t.is_joined = joined.contains(t.id);
  return rows;
}

// Checks, charge and entry are one write transaction, so a player is never charged without an
// entry or entered without the charge. The preset "Low Balance" survives only when
// InsufficientFunds is thrown; every other outcome overwrites it.
JoinOutcome Competitions::JoinTournament(int64_t player, const std::string& id, int64_t now) {
  // Declared before the lease, so it is destroyed after it, when the transaction has ended and the
  // connection is back in the pool.
  ChangeAfter changed{this};
  auto db = store_.Pool().Acquire();
  JoinOutcome answer{"Low Balance"};
  try {
    answer = InTransaction(*db, true, [&]() -> JoinOutcome {
      // Locked, so two joins at once cannot both take the last place.
      auto rows = db->Query(std::string("SELECT state, start_at, entry_fee, places FROM tournaments"
                                        " WHERE id = $1") +
                                db->RowLock(),
                            {id});
      if (rows.empty()) return {"Unknown Tournament"};
      // Asked before the start and the places, so an entrant who repeats the call hears "Already
      // Joined" even once the tournament is live or full.
      if (!db->Query("SELECT 1 FROM tournament_entries WHERE tournament_id = $1 AND player_id ="
                     " CAST($2 AS BIGINT)",
                     {id, Str(player)})
               .empty())
        return {"Already Joined"};
      // A start time equal to `now` already counts as started.
      if (rows[0][0].value_or("") != "upcoming" || Int(rows[0][1]) <= now)
        return {"Tournament Started"};
      // The count doubles as the new entrant's number: with 3 joined of 4 places, the fourth gets
      // entry_no 3. StartTournament seats the first round in that order.
      const int64_t joined = Int(db->Query(
          "SELECT COUNT(*) FROM tournament_entries WHERE tournament_id = $1", {id})[0][0]);
      if (joined >= Int(rows[0][3])) return {"Tournament Full"};
      MoveStatus s = store_.ChargePlayerInTransaction(*db, "tfee:" + id + ":" + Str(player), player,
                                                      TournamentPool(id), Int(rows[0][2]),
                                                      "tournament_fee", now);
      // A plain return would commit the transaction; the throw makes InTransaction roll it back.
      if (s != MoveStatus::kApplied) throw InsufficientFunds{};
      db->Query(
          "INSERT INTO tournament_entries(tournament_id, player_id, entry_no, joined_at) VALUES"
          " ($1, CAST($2 AS BIGINT), CAST($3 AS INTEGER), CAST($4 AS BIGINT))",
          {id, Str(player), Str(joined), Str(now)});
      return {"Coin Updated", true};
    });
  } catch (const InsufficientFunds&) {
    // Short (or the charge refused): rolled back, nothing joined.
  }
  // Read after the transaction, so the balance shows the fee on success and is filled in for
  // refusals too.
  answer.balance = store_.PlayerBalance(player);
  return answer;
}

// Each tournament is rendered twice, as not joined and as joined, and those texts are shared
// between callers; only the choice between the two is made per player. `render` must therefore
// depend on nothing that belongs to one caller.
std::string Competitions::TournamentsText(
    int64_t player, int status, int64_t now,
    const std::function<std::string(const TournamentRow&)>& render) {
  std::vector<TournamentRow> rows = Tournaments(player, status);
  {
    // One entry per status and clock second at most: older seconds are dropped.
    std::lock_guard<std::mutex> lock(cache_mutex_);
    if (tournament_texts_.size() > 16) tournament_texts_.clear();
  }
  // The key holds everything the shared texts may vary by: status 1 at clock 5000 gives "1:5000".
  auto texts = Shared(tournament_texts_, Str(status) + ":" + Str(now), [&] {
    std::vector<std::pair<std::string, std::array<std::string, 2>>> out;
    for (TournamentRow t : rows) {
      t.is_joined = false;
      std::string no = render(t);
      t.is_joined = true;
      out.push_back({t.id, {no, render(t)}});
    }
    return out;
  });
  // Looked up by id rather than by position, because the shared texts may come from another call's
  // rows. An id these rows lack reads as false, the not-joined text.
  std::map<std::string, bool> joined;
  for (const TournamentRow& t : rows) joined[t.id] = t.is_joined;
  std::string text = "{\"tournamentlist\":[";
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += ',';
    text += texts[i].second[joined[texts[i].first] ? 1 : 0];
  }
  return text + "]}";
}

// Entrants in joining order, the flag true for computer entrants, which are the ones with negative
// ids.
std::vector<std::pair<int64_t, bool>> Competitions::TournamentPlayers(const std::string& id) {
  auto db = store_.Pool().Acquire();
  std::vector<std::pair<int64_t, bool>> out;
  for (const DbRow& r :
       db->Query("SELECT player_id FROM tournament_entries WHERE tournament_id = $1 ORDER BY"
                 " entry_no LIMIT CAST($2 AS INTEGER)",
                 {id, Str(static_cast<int64_t>(kMaxListRows))})) {
    out.emplace_back(Int(r[0]), Int(r[0]) < 0);
  }
  return out;
}

// Tells a player where to go now, and records that it came: asking while its table is undecided
// adds it to `present`, which DecideByPresence reads later. That is why a query-like call runs as
// a write transaction.
TableAnswer Competitions::TournamentTable(int64_t player, const std::string& id, int64_t now) {
  ChangeAfter changed{this};
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, true, [&]() -> TableAnswer {
    auto rows =
        db->Query("SELECT state, round, rounds, start_at FROM tournaments WHERE id = $1", {id});
    if (rows.empty() || db->Query("SELECT 1 FROM tournament_entries WHERE tournament_id = $1 AND"
                                  " player_id = CAST($2 AS BIGINT)",
                                  {id, Str(player)})
                            .empty())
      return {"Not Joined", "", "", 0, 0};
    const std::string state = rows[0][0].value_or("");
    const int round = static_cast<int>(Int(rows[0][1]));
    if (state == "finished") return {"Finished", "", "", static_cast<int>(Int(rows[0][2])), 0};
    if (state == "upcoming")
      return {"Wait", "", "", 0, std::max<int64_t>(0, Int(rows[0][3]) - now)};
    // Only the current round's tables are searched. An entrant seated at none of them lost in an
    // earlier round and falls through to the last return.
    for (const DbRow& t :
         db->Query("SELECT table_no, seats, room, present, places FROM tournament_tables WHERE"
                   " tournament_id = $1 AND round = CAST($2 AS INTEGER) ORDER BY table_no",
                   {id, Str(round)})) {
      std::vector<int64_t> seats = SplitList(t[1].value_or(""));
      if (std::find(seats.begin(), seats.end(), player) == seats.end()) continue;
      const std::vector<int64_t> places = SplitList(t[4].value_or(""));
      // Filled places mean the table is decided: its winner waits for the next draw, everyone else
      // there is out.
      if (!places.empty()) {
        if (places.front() == player) return {"Wait", "", "", round, 0};
        return {"Eliminated", "", "", round, 0};
      }
      std::vector<int64_t> present = SplitList(t[3].value_or(""));
      // Added once only; further calls return the room without writing.
      if (std::find(present.begin(), present.end(), player) == present.end()) {
        present.push_back(player);
        db->Query(
            "UPDATE tournament_tables SET present = $4 WHERE tournament_id = $1 AND round ="
            " CAST($2 AS INTEGER) AND table_no = CAST($3 AS INTEGER)",
            {id, Str(round), t[0].value_or("0"), JoinList(present)});
      }
      // Computer entrants are shown as 0, the form OpenTournament compares with: seats "12,-3" are
      // answered as "12,0".
      for (int64_t& s : seats) s = std::max<int64_t>(s, 0);
      return {"Success", t[2].value_or(""), JoinList(seats), round, 0};
    }
    return {"Eliminated", "", "", round, 0};
  });
}

// Runs inside the caller's transaction. An unknown id throws from rows.at(0) before anything is
// written.
void Competitions::StartTournament(Db& db, const std::string& id, int64_t now) {
  auto rows = db.Query("SELECT entry_fee, places, rounds FROM tournaments WHERE id = $1", {id});
  const int64_t fee = Int(rows.at(0)[0]);
  const int64_t places = Int(rows[0][1]);
  const int rounds = static_cast<int>(Int(rows[0][2]));
  std::vector<int64_t> entrants;
  for (const DbRow& r :
       db.Query("SELECT player_id FROM tournament_entries WHERE tournament_id = $1 ORDER BY"
                " entry_no",
                {id})) {
    entrants.push_back(Int(r[0]));
  }
  // Computer entrants take the empty places, their fees from the house's bot account, so the
  // pool holds every place's fee and the prizes can always be paid.
  const int64_t empty = places - static_cast<int64_t>(entrants.size());
  if (empty > 0) {
    store_.MoveInTransaction(db, "tbots:" + id, kHouseBots, TournamentPool(id), fee * empty,
                             "tournament_fee", now);
    for (int64_t k = static_cast<int64_t>(entrants.size()); k < places; ++k) {
      // Below zero even for k = 0, so the sign alone tells a computer from a player throughout
      // this code.
      const int64_t bot = -(k + 1);
      db.Query(
          "INSERT INTO tournament_entries(tournament_id, player_id, entry_no, joined_at) VALUES"
          " ($1, CAST($2 AS BIGINT), CAST($3 AS INTEGER), CAST($4 AS BIGINT))",
          {id, Str(bot), Str(k), Str(now)});
      entrants.push_back(bot);
    }
  }
  // Must come before the draw: DrawRound may decide computer-only tables at once, and DecideTable
  // goes no further unless the state is live.
  db.Query("UPDATE tournaments SET state = 'live' WHERE id = $1", {id});
  spdlog::info("tournament {} started: {} places, {} computer entrants", id, places,
               std::max<int64_t>(empty, 0));
  DrawRound(db, id, 1, entrants, rounds, now);
}

// Entrants are seated in the order given, neighbours together. This and DecideTable call each
// other, one round further each time, so a run of computer-only tables can carry the tournament
// through several rounds in one call.
void Competitions::DrawRound(Db& db, const std::string& id, int round,
                             const std::vector<int64_t>& entrants, int rounds, int64_t now) {
  // Set before any table is decided, since DecideTable stops when its round is not the
  // tournament's current one.
  db.Query(
      "UPDATE tournaments SET round = CAST($2 AS INTEGER), round_started_at = CAST($3 AS BIGINT)"
      " WHERE id = $1",
      {id, Str(round), Str(now)});
  // Pairs until the final, which seats four: 16 entrants leave 8 winners, then 4, and round 3 is
  // the final.
  const size_t per_table = round == rounds ? 4 : 2;
  // Held back until every table is inserted. DecideTable closes a round when it finds no undecided
  // table, so deciding one here inside the loop could draw the next round with tables still
  // missing.
  std::vector<std::pair<int, std::vector<int64_t>>> computers_only;
  for (size_t i = 0, table = 0; i < entrants.size(); i += per_table, ++table) {
    std::vector<int64_t> seats(
        entrants.begin() + static_cast<std::ptrdiff_t>(i),
        entrants.begin() + static_cast<std::ptrdiff_t>(std::min(entrants.size(), i + per_table)));
    db.Query(
        "INSERT INTO tournament_tables(tournament_id, round, table_no, seats, room) VALUES ($1,"
        " CAST($2 AS INTEGER), CAST($3 AS INTEGER), $4, $5)",
        {id, Str(round), Str(static_cast<int64_t>(table)), JoinList(seats),
         TableRoom(id, round, static_cast<int>(table))});
    if (std::all_of(seats.begin(), seats.end(), [](int64_t e) { return e < 0; }))
      computers_only.emplace_back(static_cast<int>(table), seats);
  }
  // A table of computers only has nobody to play it: the first drawn goes on.
  for (const auto& [table, seats] : computers_only) DecideTable(db, id, round, table, seats, now);
}

// Those who came rank before those who did not, each group in seat order, and computers always
// count as present. Seats "12,-3" with nobody present give "-3,12"; if no player of an all-player
// table came, the first seat wins. A table already decided is left alone.
void Competitions::DecideByPresence(Db& db, const std::string& id, int round, int table,
                                    int64_t now) {
  auto rows = db.Query(
      "SELECT seats, present FROM tournament_tables WHERE tournament_id = $1 AND round = CAST($2"
      " AS INTEGER) AND table_no = CAST($3 AS INTEGER) AND places = ''",
      {id, Str(round), Str(table)});
  if (rows.empty()) return;
  const std::vector<int64_t> seats = SplitList(rows[0][0].value_or(""));
  const std::vector<int64_t> present = SplitList(rows[0][1].value_or(""));
  std::vector<int64_t> came, absent;
  for (int64_t e : seats) {
    const bool here = e < 0 || std::find(present.begin(), present.end(), e) != present.end();
    (here ? came : absent).push_back(e);
  }
  came.insert(came.end(), absent.begin(), absent.end());
  DecideTable(db, id, round, table, came, now);
}

// `places` lists the table's entrants best first and must not be empty, because empty places are
// how an undecided table is stored. The call that decides a round's last table also draws the next
// round or, after the final, pays out, all in the caller's transaction.
void Competitions::DecideTable(Db& db, const std::string& id, int round, int table,
                               const std::vector<int64_t>& places, int64_t now) {
  // The condition on empty places lets only the first decision through; a repeat updates no row,
  // returns none and stops here.
  if (db.Query("UPDATE tournament_tables SET places = $4 WHERE tournament_id = $1 AND round ="
               " CAST($2 AS INTEGER) AND table_no = CAST($3 AS INTEGER) AND places = ''"
               " RETURNING table_no",
               {id, Str(round), Str(table), JoinList(places)})
          .empty())
    return;
  auto t = db.Query(
      "SELECT rounds, round, state, prize1, prize2, prize3 FROM tournaments WHERE id = $1", {id});
  if (t.empty() || t[0][2].value_or("") != "live" || Int(t[0][1]) != round) return;
  if (!db.Query("SELECT 1 FROM tournament_tables WHERE tournament_id = $1 AND round = CAST($2 AS"
                " INTEGER) AND places = ''",
                {id, Str(round)})
           .empty())
    return;
  const int rounds = static_cast<int>(Int(t[0][0]));
  if (round < rounds) {
    std::vector<int64_t> winners;
    // Table order keeps the bracket: the winners of tables 0 and 1 meet next. Places "12,-3" and
    // "7,9" pass on 12 and 7.
    for (const DbRow& r :
         db.Query("SELECT places FROM tournament_tables WHERE tournament_id = $1 AND round ="
                  " CAST($2 AS INTEGER) ORDER BY table_no",
                  {id, Str(round)})) {
      winners.push_back(SplitList(r[0].value_or("")).at(0));
    }
    DrawRound(db, id, round + 1, winners, rounds, now);
    return;
  }
  // The final: three prizes once each, the rest of the pool to the commission.
  const int64_t prizes[3] = {Int(t[0][3]), Int(t[0][4]), Int(t[0][5])};
  const std::string pool = TournamentPool(id);
  for (size_t place = 0; place < 3 && place < places.size(); ++place) {
    if (prizes[place] == 0) continue;
    const std::string key = "tprize:" + id + ":" + Str(static_cast<int64_t>(place + 1));
    // A computer's prize goes back to the house account that paid the computer fees.
    if (places[place] > 0) {
      store_.PayPlayerInTransaction(db, key, pool, places[place], prizes[place], "tournament_prize",
                                    now);
    } else {
      store_.MoveInTransaction(db, key, pool, kHouseBots, prizes[place], "tournament_prize", now);
    }
  }
  // Read after the prizes have moved, so it is what they left: a pool of 160 with prizes of 80, 40
  // and 20 leaves 20.
  const int64_t left = Int(db.Query("SELECT balance FROM accounts WHERE name = $1", {pool})[0][0]);
  if (left > 0)
    store_.MoveInTransaction(db, "tclose:" + id, pool, kHouseCommission, left,
                             "tournament_commission", now);
  db.Query("UPDATE tournaments SET state = 'finished' WHERE id = $1", {id});
  spdlog::info("tournament {} finished", id);
}

// Ties a game session to its table. An empty string accepts it; otherwise the refusal is returned
// and nothing is written. Only an undecided table of the live round with no session yet matches,
// so a table takes one session.
std::string Competitions::OpenTournament(Db& db, const GameOpen& open, int64_t session_id) {
  auto rows = db.Query(
      "SELECT tt.round, tt.table_no, tt.seats FROM tournament_tables tt JOIN tournaments t ON"
      " t.id = tt.tournament_id AND t.round = tt.round AND t.state = 'live' WHERE"
      " tt.tournament_id = $1 AND tt.room = $2 AND tt.places = '' AND tt.session_id = 0",
      {open.ref, open.room});
  // The stake must be zero because entrants paid their fee on joining.
  if (rows.empty() || open.stake != 0 || open.game != "ludo") return "unlike_tournament";
  // The table's entrants, in any order; its computer entrants as computer seats.
  std::vector<int64_t> table = SplitList(rows[0][2].value_or(""));
  // Seats "12,-3" become 12 and 0, sorted 0 and 12, and so equal a session opened with seats 12
  // and 0 in either order.
  for (int64_t& e : table) e = std::max<int64_t>(e, 0);
  std::vector<int64_t> seats = open.seats;
  std::sort(table.begin(), table.end());
  std::sort(seats.begin(), seats.end());
  if (table != seats) return "unlike_tournament";
  db.Query(
      "UPDATE tournament_tables SET session_id = CAST($4 AS BIGINT) WHERE tournament_id = $1"
      " AND round = CAST($2 AS INTEGER) AND table_no = CAST($3 AS INTEGER)",
      {open.ref, rows[0][0].value_or("0"), rows[0][1].value_or("0"), Str(session_id)});
  return "";
}

}  // namespace api
