// Challenges, the seed's installation, and where a game session's open, record and void meet
// the competitions.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "api/compete.h"
#include "api/compete_util.h"

namespace api {

using compete::Int;
using compete::Str;

// The prefix keeps a tournament and a league with the same id on separate ledger accounts.
std::string TournamentPool(const std::string& id) { return "tournament:" + id; }
std::string LeaguePool(const std::string& id) { return "league:" + id; }

// Fills entry_leagues_ before touching the database, because IsEntryLeague answers from that set
// and the session hooks use it to route league games. All the rows are then written in one
// transaction, so a failure part way leaves none of them behind.
void Competitions::Install(int64_t now) {
  for (const SeedLeague& l : seed_.entry_leagues) entry_leagues_.insert(l.id);
  auto db = store_.Pool().Acquire();
  InTransaction(*db, true, [&] {
    // Only updates rows that already exist; a seed prize without a matching kind and ref_id
    // changes nothing.
    for (const SeedPrize& p : seed_.fixed_prizes) {
      db->Query(
          "UPDATE fixed_prizes SET entry_fee = CAST($3 AS BIGINT), seats = CAST($4 AS INTEGER),"
          " second_prize = CAST($5 AS BIGINT) WHERE kind = $1 AND ref_id = $2",
          {p.kind, p.id, Str(p.entry_fee), Str(p.seats), Str(p.second_prize)});
    }
    // A competition keeps the terms it was first offered with: entrants paid for those.
    for (const SeedTournament& t : seed_.tournaments) {
      db->Query(
          "INSERT INTO tournaments(id, title, entry_fee, rounds, places, prize1, prize2, prize3,"
          " start_at) VALUES ($1, $2, CAST($3 AS BIGINT), CAST($4 AS INTEGER), CAST($5 AS"
          " INTEGER), CAST($6 AS BIGINT), CAST($7 AS BIGINT), CAST($8 AS BIGINT), CAST($9 AS"
          " BIGINT)) ON CONFLICT (id) DO NOTHING",
          {t.id, t.title, Str(t.entry_fee), Str(t.rounds), Str(t.places()), Str(t.prize1),
           Str(t.prize2), Str(t.prize3), Str(t.start.At(now))});
      // Reached on every start, whether or not the insert above added a row, so the pool does not
      // depend on the tournament being new.
      store_.OpenAccountInTransaction(*db, TournamentPool(t.id));
    }
    for (const SeedLeague& l : seed_.entry_leagues) {
      auto added = db->Query(
          "INSERT INTO leagues(id, title, game, entry_fee, total_spots, total_chances, prizepool,"
          " start_at, end_at, result_at) VALUES ($1, $2, CAST($3 AS INTEGER), CAST($4 AS"
          " BIGINT), CAST($5 AS INTEGER), CAST($6 AS INTEGER), CAST($7 AS BIGINT), CAST($8 AS"
          " BIGINT), CAST($9 AS BIGINT), CAST($10 AS BIGINT)) ON CONFLICT (id) DO NOTHING"
          " RETURNING id",
          {l.id, l.title, Str(l.game), Str(l.entry_fee), Str(l.total_spots), Str(l.total_chances),
           Str(l.prizepool), Str(l.start.At(now)), Str(l.end.At(now)), Str(l.result.At(now))});
      // RETURNING gives a row only when the league was really inserted. The prize ranks are
      // written just then; on a restart they would otherwise be inserted again over the terms
      // already offered.
      if (!added.empty()) {
        for (const SeedLeagueRank& r : l.pool) {
          db->Query(
              "INSERT INTO league_prizes(league_id, rank_from, rank_to, prize_amount) VALUES"
              " ($1, CAST($2 AS INTEGER), CAST($3 AS INTEGER), CAST($4 AS BIGINT))",
              {l.id, Str(r.rank_from), Str(r.rank_to), Str(r.prize_amount)});
        }
      }
      store_.OpenAccountInTransaction(*db, LeaguePool(l.id));
    }
  });
}

std::string Competitions::CreateChallenge(int64_t player, const std::string& mode, int64_t fee,
                                          int64_t now, int64_t* id) {
  // Declared before the connection and the transaction, so it is destroyed after both. The shared
  // lists are thus dropped once the new row is committed; dropping them earlier could let a reader
  // cache the old list under the new generation.
  ChangeAfter changed{this};
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, true, [&]() -> std::string {
    // Nothing is charged yet (the table charges both seats), but a challenge nobody could pay
    // for is not offered.
    auto balance =
        db->Query("SELECT COALESCE(SUM(balance), 0) FROM accounts WHERE name IN ($1, $2, $3)",
                  {PlayerAccount(player), WinningsAccount(player), BonusAccount(player)});
    // The three accounts count together: with a fee of 50, balances of 20, 20 and 10 are enough.
    if (balance.empty() || Int(balance[0][0]) < fee) return "You don't have enough Money ";
    auto open = db->Query(
        "SELECT COUNT(*) FROM challenges WHERE owner_id = CAST($1 AS BIGINT) AND status = 0",
        {Str(player)});
    // Only status 0 counts, so an accepted, played or expired challenge frees its place. With a
    // limit of 5, the sixth open one is refused.
    if (Int(open[0][0]) >= kMaxOpenChallenges) return "Too Many Challanges";
    // The prize is fixed in the row now. A fee of 10 gives 20 - 4 = 16, and a fee of 13 gives 26 -
    // 5 = 21, as the fifth is cut toward zero.
    auto row = db->Query(
        "INSERT INTO challenges(owner_id, game_mode, entry_fee, win_amount, created_at) VALUES"
        " (CAST($1 AS BIGINT), $2, CAST($3 AS BIGINT), CAST($4 AS BIGINT), CAST($5 AS BIGINT))"
        " RETURNING id",
        {Str(player), mode, Str(fee), Str(ChallengePrize(fee)), Str(now)});
    *id = Int(row.at(0)[0]);
    // Gives the challenge its own fixed prize, found by kind and the id as text. It shares the
    // transaction with the challenge row, so neither can exist without the other; a leftover row
    // under the same id is overwritten.
    db->Query(
        "INSERT INTO fixed_prizes(kind, ref_id, prize, game, entry_fee, seats) VALUES"
        " ('challenge', $1, CAST($2 AS BIGINT), 'ludo', CAST($3 AS BIGINT), 2)"
        " ON CONFLICT (kind, ref_id) DO UPDATE SET prize = excluded.prize,"
        " entry_fee = excluded.entry_fee, seats = 2",
        {Str(*id), Str(ChallengePrize(fee)), Str(fee)});
    return "Success";
  });
}

// Reserves the opponent's place without charging anyone: it checks the challenge, then the
// balance, and moves status from 0 to 1. The out row is filled only on "Success"; after any other
// message it keeps what the caller put there.
std::string Competitions::AcceptChallenge(int64_t player, int64_t id, const std::string& room,
                                          int64_t now, ChallengeRow* out) {
  ChangeAfter changed{this};
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, true, [&]() -> std::string {
    auto rows = db->Query(std::string("SELECT owner_id, status, created_at, entry_fee, win_amount,"
                                      " game_mode FROM challenges WHERE id = CAST($1 AS BIGINT)") +
                              db->RowLock(),
                          {Str(id)});
    // Age is checked here as well as in Sweep, so a stale challenge is refused even before a sweep
    // has marked it. One created at 1000 can be accepted at 1599 but not at 1600.
    if (rows.empty() || Int(rows[0][1]) != 0 || Int(rows[0][2]) <= now - kChallengeUnplayedSeconds)
      return "Challange Not Open";
    if (Int(rows[0][0]) == player) return "Own Challange";
    const int64_t fee = Int(rows[0][3]);
    auto balance =
        db->Query("SELECT COALESCE(SUM(balance), 0) FROM accounts WHERE name IN ($1, $2, $3)",
                  {PlayerAccount(player), WinningsAccount(player), BonusAccount(player)});
    if (balance.empty() || Int(balance[0][0]) < fee) return "Low Balance";
    // The status is tested again inside the update, so of two players accepting at once only one
    // gets a row back; the other is told the challenge is not open.
    if (db->Query("UPDATE challenges SET status = 1, opponent_id = CAST($2 AS BIGINT), room_id ="
                  " $3, accepted_at = CAST($4 AS BIGINT) WHERE id = CAST($1 AS BIGINT) AND"
                  " status = 0 RETURNING id",
                  {Str(id), Str(player), room, Str(now)})
            .empty())
      return "Challange Not Open";
    *out = {id, 1, fee, Int(rows[0][4]), Int(rows[0][0]), player, rows[0][5].value_or(""), room};
    return "Success";
  });
}

// Finds challenges the player made or accepted, in any status. UNION merges both sides before the
// ordering by id and the limit, so the newest rows are kept whichever side they came from.
std::vector<ChallengeRow> Competitions::OwnChallenges(int64_t player) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, false, [&] {
    std::vector<ChallengeRow> own;
    for (const DbRow& r : db->Query(
             "SELECT id, status, entry_fee, win_amount, owner_id, opponent_id, game_mode, room_id"
             " FROM challenges WHERE owner_id = CAST($1 AS BIGINT) UNION SELECT id, status,"
             " entry_fee, win_amount, owner_id, opponent_id, game_mode, room_id FROM challenges"
             " WHERE opponent_id = CAST($1 AS BIGINT) ORDER BY 1 DESC LIMIT CAST($2 AS INTEGER)",
             {Str(player), Str(static_cast<int64_t>(kMaxListRows))})) {
      own.push_back({Int(r[0]), static_cast<int>(Int(r[1])), Int(r[2]), Int(r[3]), Int(r[4]),
                     Int(r[5]), r[6].value_or(""), r[7].value_or("")});
    }
    return own;
  });
}

std::vector<ChallengeRow> Competitions::OpenChallenges() {
  // Everyone's open ones are the same list for every caller: shared.
  return Shared(open_challenges_, "", [&] {
    auto db = store_.Pool().Acquire();
    return InTransaction(*db, false, [&] {
      std::vector<ChallengeRow> rows;
      // Reads five rows more than a list can show. Callers skip their own open challenges, of
      // which CreateChallenge allows five, and can still fill the list to kMaxListRows from the
      // rest.
      for (const DbRow& r :
           db->Query("SELECT id, status, entry_fee, win_amount, owner_id, opponent_id, game_mode,"
                     " room_id FROM challenges WHERE status = 0 ORDER BY id DESC"
                     " LIMIT CAST($1 AS INTEGER)",
                     {Str(static_cast<int64_t>(kMaxListRows + kMaxOpenChallenges))})) {
        rows.push_back({Int(r[0]), static_cast<int>(Int(r[1])), Int(r[2]), Int(r[3]), Int(r[4]),
                        Int(r[5]), r[6].value_or(""), r[7].value_or("")});
      }
      return rows;
    });
  });
}

std::vector<ChallengeRow> Competitions::Challenges(int64_t player) {
  std::vector<ChallengeRow> out = OwnChallenges(player);
  for (const ChallengeRow& c : OpenChallenges()) {
    if (out.size() == kMaxListRows) break;
    // The player's own open challenges are in the first part already and would appear twice.
    if (c.owner_id != player) out.push_back(c);
  }
  return out;
}

std::string Competitions::ChallengesText(
    int64_t player, const std::function<std::string(const ChallengeRow&, bool)>& render) {
  // The cached text serves every caller, so render(c, false) must give a result that does not
  // depend on the player asking. The owner's id is kept beside each text to let the loop below
  // leave out the caller's own rows. OpenChallenges uses Shared as well, which works because
  // Shared does not hold its mutex while loading.
  auto open = Shared(open_texts_, "", [&] {
    std::vector<std::pair<int64_t, std::string>> out;
    for (const ChallengeRow& c : OpenChallenges()) out.emplace_back(c.owner_id, render(c, false));
    return out;
  });
  std::string text = "{\"contest\":[";
  size_t count = 0;
  for (const ChallengeRow& c : OwnChallenges(player)) {
    // The count puts a comma before every row but the first, and runs on into the open rows so
    // that both parts share one limit.
    if (count++ > 0) text += ',';
    text += render(c, true);
  }
  for (const auto& [owner, row] : open) {
    if (count == kMaxListRows) break;
    if (owner == player) continue;
    if (count++ > 0) text += ',';
    text += row;
  }
  return text + "]}";
}

// Ties an accepted challenge to the one session that may play it. Returns an empty string on
// success, otherwise the refusal's status text; it runs in the caller's transaction, so the tie is
// undone if opening the session fails later.
std::string Competitions::OpenChallenge(Db& db, const GameOpen& open, int64_t session_id) {
  auto rows = db.Query(
      "SELECT owner_id, opponent_id, entry_fee, status, session_id FROM challenges"
      " WHERE id = CAST($1 AS BIGINT)",
      {Str(Int(open.ref))});
  // The ref must be the number exactly as Str writes it, so "07" is refused. It is also used as
  // text, as in the ref_id of fixed_prizes, where another spelling would not match.
  if (rows.empty() || Str(Int(open.ref)) != open.ref) return "unknown_contest";
  const DbRow& c = rows[0];
  // The session id is never cleared by record or void here, so a voided challenge cannot be opened
  // again either.
  if (Int(c[4]) != 0) return "challenge_played";
  std::vector<int64_t> seats = open.seats;
  std::vector<int64_t> players = {Int(c[0]), Int(c[1])};
  // Both lists are sorted so that seat order does not matter: seats 9, 4 match owner 4 and
  // opponent 9. Comparing whole lists also rejects an extra seat or a computer's.
  std::sort(seats.begin(), seats.end());
  std::sort(players.begin(), players.end());
  // Its two players, once, at its fee: nobody else can take a challenge's seat or prize.
  if (Int(c[3]) != 1 || seats != players || open.stake != Int(c[2]) || open.game != "ludo")
    return "unlike_challenge";
  // From here OnRecord and OnVoid find the challenge by this session id, and Sweep leaves it alone
  // although its status stays 1 until the game ends.
  db.Query("UPDATE challenges SET session_id = CAST($2 AS BIGINT) WHERE id = CAST($1 AS BIGINT)",
           {open.ref, Str(session_id)});
  return "";
}

// Sends the opening table to the rules of its kind. An empty answer lets it open, which is also
// what a kind not named here gets, and a league that is not in entry_leagues_.
std::string Competitions::OnOpen(Db& db, const GameOpen& open, int64_t session_id, int64_t now,
                                 int* seat) {
  if (open.kind == "contest") {
    auto rows =
        db.Query("SELECT entry_fee, seats FROM fixed_prizes WHERE kind = 'contest' AND ref_id = $1",
                 {open.ref});
    // A contest is played at its own fee and seats: another table may not take its prizes.
    if (rows.empty() || Int(rows[0][0]) != open.stake ||
        Int(rows[0][1]) != static_cast<int64_t>(open.seats.size()))
      return "unlike_contest";
    return "";
  }
  if (open.kind == "challenge") return OpenChallenge(db, open, session_id);
  if (open.kind == "tournament") return OpenTournament(db, open, session_id);
  if (open.kind == "league" && IsEntryLeague(open.ref))
    return OpenLeague(db, open, session_id, now, seat);
  return "";
}

// Carries a finished game's result into its competition: a challenge is marked played, a
// tournament table gets its places, and league players gain points. Other kinds need nothing here.
void Competitions::OnRecord(Db& db, const std::string& kind, const std::string& ref,
                            int64_t session_id, const std::vector<int64_t>& seat_players,
                            const GameRecord& record, int64_t now) {
  if (kind == "challenge") {
    db.Query("UPDATE challenges SET status = 2 WHERE session_id = CAST($1 AS BIGINT)",
             {Str(session_id)});
  } else if (kind == "tournament") {
    auto rows = db.Query(
        "SELECT round, table_no, seats FROM tournament_tables WHERE tournament_id = $1 AND"
        " session_id = CAST($2 AS BIGINT) AND places = ''",
        {ref, Str(session_id)});
    // Only a table whose places are still empty matches, so recording the same session again
    // cannot decide it twice.
    if (rows.empty()) return;
    // The session's seats in its order; its computer seats are the table's computer entrants
    // in the table's order.
    std::vector<int64_t> table = compete::SplitList(rows[0][2].value_or(""));
    // Computer entrants have negative ids in the table, while the session marks a computer's seat
    // with 0.
    std::vector<int64_t> bots;
    for (int64_t e : table) {
      if (e < 0) bots.push_back(e);
    }
    std::vector<int64_t> entrant_of_seat;
    size_t next_bot = 0;
    // Translates seats to entrants. With table 12, -1, 15, -2 and session seats 15, 0, 12, 0 the
    // result is 15, -1, 12, -2. Recorded places 2, 0, 1, 3 then become 12, 15, -1, -2, best first.
    for (int64_t p : seat_players) {
      entrant_of_seat.push_back(p != 0 ? p : (next_bot < bots.size() ? bots[next_bot++] : 0));
    }
    std::vector<int64_t> places;
    // A seat number outside the session makes at() throw instead of placing a wrong entrant.
    for (int s : record.places) places.push_back(entrant_of_seat.at(static_cast<size_t>(s)));
    DecideTable(db, ref, static_cast<int>(Int(rows[0][0])), static_cast<int>(Int(rows[0][1])),
                places, now);
  } else if (kind == "league" && IsEntryLeague(ref) && !record.points.empty()) {
    // Stops at the shorter list, so a record with fewer points than seats leaves the remaining
    // players unchanged. Computer seats have no league entry and are passed over.
    for (size_t s = 0; s < seat_players.size() && s < record.points.size(); ++s) {
      if (seat_players[s] == 0) continue;
      db.Query(
          "UPDATE league_entries SET points = points + CAST($3 AS BIGINT) WHERE league_id = $1"
          " AND player_id = CAST($2 AS BIGINT)",
          {ref, Str(seat_players[s]), Str(record.points[s])});
    }
  }
}

// Undoes or settles what an unfinished game had taken up: a challenge expires, a tournament table
// is decided without a game, and league players get their chances back.
void Competitions::OnVoid(Db& db, const std::string& kind, const std::string& ref,
                          int64_t session_id, int64_t now) {
  Changed();  // a void through a renewal has no other word for the lists
  if (kind == "challenge") {
    db.Query("UPDATE challenges SET status = 3 WHERE session_id = CAST($1 AS BIGINT)",
             {Str(session_id)});
  } else if (kind == "tournament") {
    auto rows = db.Query(
        "SELECT round, table_no FROM tournament_tables WHERE tournament_id = $1 AND"
        " session_id = CAST($2 AS BIGINT) AND places = ''",
        {ref, Str(session_id)});
    // A voided table is not played again; presence decides it, so the round can still complete. A
    // table that already has places is left alone.
    if (!rows.empty())
      DecideByPresence(db, ref, static_cast<int>(Int(rows[0][0])),
                       static_cast<int>(Int(rows[0][1])), now);
  } else if (kind == "league" && IsEntryLeague(ref)) {
    // A game that never ended used no chance: its chances and their fees go back.
    for (const DbRow& c :
         db.Query("SELECT player_id, charge_key FROM league_chances WHERE session_id = CAST($1 AS"
                  " BIGINT)",
                  {Str(session_id)})) {
      // One row stands for one player's chance in this session. A row without a charge key has no
      // payment to give back, but its chance is still returned.
      const int64_t player = Int(c[0]);
      const std::string key = c[1].value_or("");
      if (!key.empty())
        store_.RefundPlayerInTransaction(db, key, LeaguePool(ref), player, "league_refund", now);
      // The guard on chances keeps the counter from going below zero.
      db.Query(
          "UPDATE league_entries SET chances = chances - 1 WHERE league_id = $1 AND"
          " player_id = CAST($2 AS BIGINT) AND chances > 0",
          {ref, Str(player)});
    }
    // Deleted last, since the loop needs the rows. With them gone, a repeated void finds nothing
    // to refund or count down.
    db.Query("DELETE FROM league_chances WHERE session_id = CAST($1 AS BIGINT)", {Str(session_id)});
  }
}

// Does the time-driven work in three steps: challenges, then tournaments, then leagues. Each
// tournament and league has a transaction of its own, so a failure in one does not roll back those
// finished before it.
void Competitions::Sweep(int64_t now) {
  ChangeAfter changed{this};
  auto db = store_.Pool().Acquire();
  InTransaction(*db, true, [&] {
    // An open challenge ages from its creation, an accepted one from its acceptance: made at 1000
    // and accepted at 1500, it expires from 2100. One with a session is left for OnRecord or
    // OnVoid to end.
    db->Query(
        "UPDATE challenges SET status = 3 WHERE (status = 0 AND created_at <= CAST($1 AS BIGINT))"
        " OR (status = 1 AND session_id = 0 AND accepted_at <= CAST($1 AS BIGINT))",
        {Str(now - kChallengeUnplayedSeconds)});
  });
  // This list only names candidates. Each is read again inside its own transaction, because
  // another sweep or a finished game may have moved it on in between.
  for (const DbRow& t :
       db->Query("SELECT id FROM tournaments WHERE (state = 'upcoming' AND start_at <= CAST($1 AS"
                 " BIGINT)) OR (state = 'live' AND round_started_at <= CAST($2 AS BIGINT))",
                 {Str(now), Str(now - kTournamentAbsentSeconds)})) {
    const std::string id = t[0].value_or("");
    InTransaction(*db, true, [&] {
      auto rows =
          db->Query(std::string("SELECT state, start_at, round, round_started_at FROM tournaments"
                                " WHERE id = $1") +
                        db->RowLock(),
                    {id});
      if (rows.empty()) return;
      const std::string state = rows[0][0].value_or("");
      // Starting is all that happens to a tournament in this pass; its absent players are looked
      // at in a later sweep at the earliest.
      if (state == "upcoming" && Int(rows[0][1]) <= now) {
        StartTournament(*db, id, now);
        return;
      }
      // If a new round began after the candidates were listed, its start time is too recent and
      // its players keep their full wait. A round started at 5000 qualifies from 5120.
      if (state != "live" || Int(rows[0][3]) > now - kTournamentAbsentSeconds) return;
      const int round = static_cast<int>(Int(rows[0][2]));
      // Tables nobody started in time are decided by who came.
      for (const DbRow& table :
           db->Query("SELECT table_no FROM tournament_tables WHERE tournament_id = $1 AND round ="
                     " CAST($2 AS INTEGER) AND places = '' AND session_id = 0 ORDER BY table_no",
                     {id, Str(round)})) {
        // The round number was read before the loop, so if deciding the last table draws the next
        // round, the new tables are not touched here. Tables with a session are excluded by the
        // query and end through the session hooks.
        DecideByPresence(*db, id, round, static_cast<int>(Int(table[0])), now);
      }
    });
  }
  // Only leagues still in state 'open' are picked, however late the sweep runs, so a result time
  // that passed while the service was down is caught up here.
  for (const DbRow& l :
       db->Query("SELECT id FROM leagues WHERE state = 'open' AND result_at <= CAST($1 AS BIGINT)",
                 {Str(now)})) {
    const std::string id = l[0].value_or("");
    InTransaction(*db, true, [&] { PayLeague(*db, id, now); });
  }
}

}  // namespace api
