/*
 * Moves a paid table's money through its life: stakes from the seats' accounts into a pot account
 * per session, then out as prizes and commission or back as refunds. Open inserts the session row
 * under its key and charges the seats; Record claims that row and empties the pot according to the
 * places; Renew, Record and VoidStale hand an unrenewed session to VoidOne, which claims it and
 * refunds. The row's state is what these paths share: whoever turns 'open' into 'settled' or
 * 'void' moves the money, and the others find nothing to claim. When a Competitions object is set,
 * it is told of opens, records and voids inside the same transaction, and pooled tables keep their
 * stakes out of the pot.
 */
#include "api/game_sessions.h"

#include <spdlog/spdlog.h>

#include <algorithm>

#include "api/compete.h"
#include "api/db_int.h"

namespace api {

namespace {

// Highest points one seat may have in a record, inclusive: Record takes 0 to 1000000 and answers
// kBadRecord outside that range.
constexpr int64_t kMaxPoints = 1'000'000;
// Counted in bytes; a seed of 256 bytes still passes, one of 257 makes the record bad.
constexpr size_t kMaxSeedReveal = 256;

// Thrown out of Open's transaction body instead of returning a status: by then the session row is
// inserted and earlier seats may be charged, and an ordinary return would end the transaction as a
// success.
struct CannotPay {
  int seat;
};
// The same way out for a competition's refusal, carrying the reason that ends up in
// OpenOutcome::refusal.
struct Refused {
  std::string why;
};

// Query parameters travel as text, which is why numbers pass through here and the SQL casts many
// of them back.
std::string Str(int64_t value) { return std::to_string(value); }

// Open, Record and VoidOne each rebuild this name from the id, so a changed format would cut open
// sessions off from the stakes they hold.
std::string PotAccount(int64_t session_id) { return "game:" + Str(session_id); }

// Player id 0 is a computer seat: it stakes from and wins into the house's bot account, so the pot
// is filled the same way whoever sits there.
std::string SeatAccount(int64_t player_id) {
  return player_id == 0 ? std::string(kHouseBots) : PlayerAccount(player_id);
}

// An empty list gives an empty string, and {2, 0, 1} gives "2,0,1" with no trailing comma.
std::string Join(const std::vector<int64_t>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += Str(values[i]);
  }
  return out;
}

// What a repeat is compared with: the content, not the spelling of the request.
std::string Canonical(const GameRecord& r) {
  // Copied because Join takes 64-bit values and places are ints. Places {1, 0} with no points,
  // seed "ab" and a tie become "1,0||ab|tie". The text is stored on settling and compared on a
  // repeat, so its format must stay fixed for the rows already written.
  std::vector<int64_t> places(r.places.begin(), r.places.end());
  // A tie is marked at the end, so the records settled before ties existed still compare.
  return Join(places) + "|" + Join(r.points) + "|" + r.seed + (r.tie ? "|tie" : "");
}

// Stored after "open:" in the record column until Record overwrites it with the canonical record.
// SameOpen does not read it; it compares the separate columns and the seat rows. Room r1, seats
// {7, 0}, stake 50, kind menu and no ref give "r1|7,0|50|menu||ludo".
std::string OpenContent(const GameOpen& o) {
  return o.room + "|" + Join(o.seats) + "|" + Str(o.stake) + "|" + o.kind + "|" + o.ref + "|" +
         o.game;
}

// The right length, no value out of range and none twice together mean that each seat appears
// exactly once. For two seats {1, 0} passes and {1, 1} fails at its second entry. Record relies on
// this when it uses places as indexes.
bool IsPermutation(const std::vector<int>& places, size_t seats) {
  if (places.size() != seats) return false;
  std::vector<bool> seen(seats, false);
  for (int p : places) {
    if (p < 0 || static_cast<size_t>(p) >= seats || seen[p]) return false;
    seen[p] = true;
  }
  return true;
}

}  // namespace

// Builds whole and fraction digit by digit, so no floating point rounding enters. "12.5" gives
// whole 12 and fraction 5 with one decimal, padded to 500000, so 12500000. ".5" and "5." are
// accepted, "." and the empty text are not, and a second dot fails the digit test.
std::optional<int64_t> ParseCommission(const std::string& text) {
  int64_t whole = 0;
  int64_t fraction = 0;
  int decimals = 0;
  bool dot = false;
  bool digits = false;
  for (char c : text) {
    if (c == '.' && !dot) {
      dot = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    digits = true;
    if (dot) {
      if (++decimals > 6) return std::nullopt;
      fraction = fraction * 10 + (c - '0');
    } else {
      whole = whole * 10 + (c - '0');
      // Checked inside the loop, so a long run of digits is refused before it can overflow.
      if (whole > 100) return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  for (int i = decimals; i < 6; ++i) fraction *= 10;
  int64_t micro = whole * 1'000'000 + fraction;
  // Catches what the check on the whole part lets through, such as "100.000001".
  if (micro > 100'000'000) return std::nullopt;
  return micro;
}

// A pot of 200 at 10 percent (10000000) gives 180. A pot of 15 at 12.5 percent is 13.125 and gives
// 13; the cut fraction stays in the pot and reaches the commission when Record settles.
int64_t PrizeFromPot(int64_t pot, int64_t commission_micro_percent) {
  // pot <= 4 * kMaxStake and the factor <= 1e8: the product stays far inside 64 bits.
  return pot * (100'000'000 - commission_micro_percent) / 100'000'000;
}

OpenOutcome GameSessions::Open(const GameOpen& open, int64_t now) {
  // A competition's lists change with its tables; other tables leave them as they are.
  Competitions::ChangeAfter changed{open.kind == "menu" || open.kind == "private" ? nullptr
                                                                                  : competitions_};
  // Declared after the change guard, so this handle is destroyed first and the guard's destructor
  // runs once the connection is no longer held here.
  auto db = store_.Pool().Acquire();
  const int64_t pot = open.stake * static_cast<int64_t>(open.seats.size());
  const int64_t cap = PrizeFromPot(pot, commission_);
  int64_t prize = cap;
  int64_t second = 0;
  if (open.kind == "contest" || open.kind == "challenge") {
    auto rows = db->Query(
        "SELECT prize, game, second_prize FROM fixed_prizes WHERE kind = $1 AND ref_id = $2",
        {open.kind, open.ref});
    // A Ludo table may not take a cricket contest's prize, nor the reverse.
    if (rows.empty() || rows[0][1].value_or("") != open.game) return {OpenStatus::kUnknownContest};
    // A prize set above what the table brings in would pay out money nobody staked.
    prize = std::min(ToInt(rows[0][0]), cap);
    // The second prize gets at most what the first leaves under the cap. With a pot of 400 at 10
    // percent the cap is 360; fixed prizes of 300 and 100 then become 300 and 60, and 40 remains
    // for the commission.
    second = std::min(ToInt(rows[0][2]), cap - prize);
  }
  // Leagues are checked against the set given to SetLeagues, not the database; while that set is
  // empty, league tables are refused.
  if (open.kind == "league" && !leagues_.contains(open.ref)) return {OpenStatus::kUnknownLeague};
  // A tournament's table and a league's game pay no table prize: their money is the
  // competition's pool, and their stakes never reach the session's account.
  const bool pooled =
      open.kind == "tournament" ||
      (open.kind == "league" && competitions_ != nullptr && competitions_->IsEntryLeague(open.ref));
  // The second prize is already 0 here, since it is set for contests and challenges alone.
  if (pooled) prize = 0;
  try {
    return InTransaction(*db, true, [&]() -> OpenOutcome {
      const std::string content = OpenContent(open);
      // The conflict on open_key decides between two calls with the same key: the one that gets an
      // id back goes on to charge the seats, the other gets no row and takes the repeat path
      // below.
      auto inserted = db->Query(
          "INSERT INTO game_sessions(open_key, room, kind, ref_id, stake, prize, seat_count,"
          " state, record, opened_at, renewed_at, game, second_prize) VALUES ($1, $2, $3, $4,"
          " CAST($5 AS BIGINT), CAST($6 AS BIGINT), CAST($7 AS INTEGER), 'open', $8, CAST($9 AS"
          " BIGINT), CAST($9 AS BIGINT), $10, CAST($11 AS BIGINT)) ON CONFLICT (open_key) DO"
          " NOTHING RETURNING id",
          {open.key, open.room, open.kind, open.ref, Str(open.stake), Str(prize),
           Str(static_cast<int64_t>(open.seats.size())), "open:" + content, Str(now), open.game,
           Str(second)});
      if (inserted.empty()) {
        // The room service asking again after a lost answer gets the session it already has;
        // the key with anything else (another table of the same room) is refused, whether that
        // session is still open, settled or void.
        auto earlier = db->Query(
            "SELECT id, prize, room, kind, ref_id, stake, game, second_prize FROM game_sessions"
            " WHERE open_key = $1",
            {open.key});
        if (earlier.empty()) throw DbError("open key vanished");
        if (!SameOpen(*db, earlier[0], open)) return {OpenStatus::kKeyReused};
        // Answers the prizes stored when the session opened, not those worked out above, because
        // the commission or the fixed prize may have changed in between.
        return {OpenStatus::kOpened, ToInt(earlier[0][0]), ToInt(earlier[0][1]), -1,
                ToInt(earlier[0][7])};
      }
      const int64_t id = ToInt(inserted[0][0]);
      if (competitions_ != nullptr) {
        int seat = -1;
        std::string why;
        try {
          // Runs on this connection, so whatever it writes belongs to the same transaction as the
          // session row. An empty string means accepted; `seat` is filled in so that a shortage of
          // funds can be reported against the right seat.
          why = competitions_->OnOpen(*db, open, id, now, &seat);
        } catch (const InsufficientFunds&) {
          throw CannotPay{seat};
        }
        if (!why.empty()) throw Refused{why};
      }
      // The pot has to exist before the loop moves the first stake into it.
      store_.OpenAccountInTransaction(*db, PotAccount(id));
      std::vector<std::string> wallets;
      for (int64_t player : open.seats) wallets.push_back(SeatAccount(player));
      // Taken together before the first charge. Locking wallet by wallet in seat order could
      // deadlock with another table that seats the same players the other way round. Several
      // computer seats put the same house account in the list more than once.
      store_.LockAccountsInTransaction(*db, wallets);
      for (size_t seat = 0; seat < open.seats.size(); ++seat) {
        const int64_t player = open.seats[seat];
        // A blocked player is not seated at a paid table, whatever token it came with.
        if (player != 0 &&
            !db->Query("SELECT id FROM players WHERE id = CAST($1 AS BIGINT) AND banned <> 0",
                       {Str(player)})
                 .empty()) {
          throw CannotPay{static_cast<int>(seat)};
        }
        // Written for free and pooled tables too: SameOpen compares these rows, and Record needs
        // them for places and history.
        db->Query(
            "INSERT INTO game_seats(session_id, seat, player_id, account) VALUES ($1, $2, $3, $4)",
            {Str(id), Str(static_cast<int64_t>(seat)), Str(player), SeatAccount(player)});
        if (open.stake == 0 || pooled) continue;
        MoveStatus status = MoveStatus::kNoAccount;
        try {
          // The seat number keeps the keys of one session apart. VoidOne passes this same key to
          // the refund to name the charge it reverses, so both places must build it alike.
          const std::string key = "stake:" + Str(id) + ":" + Str(seat);
          status = player == 0 ? store_.MoveInTransaction(*db, key, kHouseBots, PotAccount(id),
                                                          open.stake, "game_stake", now)
                               : store_.ChargePlayerInTransaction(*db, key, player, PotAccount(id),
                                                                  open.stake, "game_stake", now);
        } catch (const InsufficientFunds&) {
          throw CannotPay{static_cast<int>(seat)};
        }
        // Even kAlreadyApplied counts as a failure here: the session id is new, so an earlier
        // movement under its key would mean this seat's stake was not taken now.
        if (status != MoveStatus::kApplied) throw CannotPay{static_cast<int>(seat)};
      }
      return {OpenStatus::kOpened, id, prize, -1, second};
    });
  } catch (const CannotPay& c) {
    return {OpenStatus::kCannotPay, 0, 0, c.seat};
  } catch (const Refused& r) {
    return {OpenStatus::kRefused, 0, 0, -1, 0, r.why};
  }
}

// The column numbers follow the SELECT in Open and must change with it. Seats are compared in
// order, so {7, 9} and {9, 7} are different tables.
bool GameSessions::SameOpen(Db& db, const DbRow& earlier, const GameOpen& open) {
  if (earlier[2].value_or("") != open.room || earlier[3].value_or("") != open.kind ||
      earlier[4].value_or("") != open.ref || ToInt(earlier[5]) != open.stake ||
      earlier[6].value_or("") != open.game) {
    return false;
  }
  auto seats = db.Query(
      "SELECT player_id FROM game_seats WHERE session_id = CAST($1 AS BIGINT) ORDER BY seat",
      {earlier[0].value_or("")});
  if (seats.size() != open.seats.size()) return false;
  for (size_t i = 0; i < seats.size(); ++i) {
    if (ToInt(seats[i][0]) != open.seats[i]) return false;
  }
  return true;
}

// The UPDATE both tests and renews. With now 1000 and void_after 60, a session last renewed at 941
// is extended, while one at 940 is voided. Record's >= and VoidStale's <= draw the line at the
// same second.
bool GameSessions::Renew(int64_t session_id, int64_t now, int64_t void_after) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, true, [&] {
    if (!db->Query("UPDATE game_sessions SET renewed_at = CAST($2 AS BIGINT)"
                   " WHERE id = CAST($1 AS BIGINT) AND state = 'open'"
                   " AND renewed_at > CAST($3 AS BIGINT) RETURNING id",
                   {Str(session_id), Str(now), Str(now - void_after)})
             .empty()) {
      return true;
    }
    // Also reached for an unknown, settled or void session; VoidOne then finds no open row and
    // changes nothing.
    VoidOne(*db, session_id, now);
    return false;
  });
}

RecordStatus GameSessions::Record(const GameRecord& record, int64_t now, int64_t void_after) {
  // Set inside the transaction once the session is claimed and read after it, so repeats and
  // refused records do not announce a change.
  bool competition = false;
  auto db = store_.Pool().Acquire();
  RecordStatus status = InTransaction(*db, true, [&]() -> RecordStatus {
    // Locked until settled: a record that comes while another settles waits here and then
    // reads the session as that one left it (settled: the same record or an unlike one).
    auto rows = db->Query(
        std::string("SELECT state, stake, prize, seat_count, record, renewed_at, kind, ref_id,"
                    " second_prize FROM game_sessions WHERE id = CAST($1 AS BIGINT)") +
            db->RowLock(),
        {Str(record.session_id)});
    if (rows.empty()) return RecordStatus::kUnknownSession;
    const DbRow& s = rows[0];
    const std::string state = s[0].value_or("");
    const int64_t stake = ToInt(s[1]);
    const int64_t prize = ToInt(s[2]);
    const size_t seat_count = static_cast<size_t>(ToInt(s[3]));
    if (state == "void") return RecordStatus::kVoid;
    if (state == "settled") {
      return s[4].value_or("") == Canonical(record) ? RecordStatus::kAlreadySettled
                                                    : RecordStatus::kUnlikeFirst;
    }
    // Checked before anything is written, because the code below indexes seats by places and
    // points. It also comes before the age check, so a bad record does not void an old session.
    if (!IsPermutation(record.places, seat_count) || record.seed.size() > kMaxSeedReveal ||
        (!record.points.empty() && record.points.size() != seat_count) ||
        (record.tie && seat_count != 2)) {
      return RecordStatus::kBadRecord;
    }
    for (int64_t p : record.points) {
      if (p < 0 || p > kMaxPoints) return RecordStatus::kBadRecord;
    }
    if (now - ToInt(s[5]) >= void_after) {
      VoidOne(*db, record.session_id, now);
      return RecordStatus::kVoid;
    }
    // A tie has no winner: both seats share first place.
    const int winner = record.tie ? -1 : record.places[0];
    // Tests the state again within the UPDATE, so claiming the session does not rest on the row
    // lock alone. It comes before the first payment: a session that cannot be claimed pays
    // nothing.
    if (db->Query("UPDATE game_sessions SET state = 'settled', winner_seat = CAST($2 AS INTEGER),"
                  " record = $3, tie = CAST($4 AS INTEGER) WHERE id = CAST($1 AS BIGINT)"
                  " AND state = 'open' RETURNING id",
                  {Str(record.session_id), Str(winner), Canonical(record), record.tie ? "1" : "0"})
            .empty()) {
      throw DbError("session changed under its record");
    }
    auto seats = db->Query(
        "SELECT seat, player_id, account FROM game_seats WHERE session_id = CAST($1 AS BIGINT)"
        " ORDER BY seat",
        {Str(record.session_id)});
    // Fewer rows would make the seat indexes below run past the end, and ORDER BY seat is what
    // lets a seat number serve as the row index.
    if (seats.size() != seat_count) throw DbError("session seats missing");
    const std::string id = Str(record.session_id);
    const std::string pot = PotAccount(record.session_id);
    const std::string kind = s[6].value_or("");
    const std::string ref = s[7].value_or("");
    competition = kind != "menu" && kind != "private";
    const bool pooled = kind == "tournament" || (kind == "league" && competitions_ != nullptr &&
                                                 competitions_->IsEntryLeague(ref));
    // A pooled session's stakes went to its competition: the session's account holds nothing.
    const int64_t total = pooled ? 0 : stake * static_cast<int64_t>(seat_count);
    const int64_t second = ToInt(s[8]);
    // What each seat is paid: the prize to the winner; at a tie half of it to each seat, cut
    // toward zero, nothing in a league. Whatever the pot keeps goes to the commission.
    std::vector<int64_t> paid(seat_count, 0);
    if (!record.tie) {
      paid[winner] = prize;
    } else if (kind != "league") {
      // With two stakes of 25 at 10 percent the pot is 50 and the prize 45, so each seat gets 22
      // and the commission takes the remaining 6.
      paid[0] = paid[1] = prize / 2;
    }
    int64_t paid_out = 0;
    // The seat count test keeps places[1] within range at a table with one seat.
    if (!record.tie && second > 0 && seat_count >= 2) {
      const int runner_up = record.places[1];
      store_.MoveInTransaction(*db, "second:" + id, pot, seats[runner_up][2].value_or(""), second,
                               "game_prize", now);
      paid_out += second;
    }
    for (size_t seat = 0; seat < seat_count; ++seat) {
      // Skips losers, pooled tables and a league's tie, so no movement of zero is asked for.
      if (paid[seat] == 0) continue;
      // A tie pays two seats and needs a key for each; under one shared key the second payment
      // would look like a repeat of the first.
      const std::string key =
          record.tie ? "tie:" + id + ":" + Str(static_cast<int64_t>(seat)) : "prize:" + id;
      const int64_t player = ToInt(seats[seat][1]);
      if (player == 0) {
        store_.MoveInTransaction(*db, key, pot, kHouseBots, paid[seat], "game_prize", now);
      } else {
        store_.PayPlayerInTransaction(*db, key, pot, player, paid[seat], "game_prize", now);
      }
      paid_out += paid[seat];
    }
    // Takes what is left rather than a percentage, which empties the pot whatever was cut or
    // capped. A pot of 400 with fixed prizes of 200 and 50 leaves 150 here.
    if (total - paid_out > 0) {
      store_.MoveInTransaction(*db, "commission:" + id, pot, kHouseCommission, total - paid_out,
                               "game_commission", now);
    }
    // Walks by place, not by seat: with places {1, 0} the first pass handles seat 1 and stores
    // place 1 for it, the second stores place 2 for seat 0.
    for (size_t place = 0; place < record.places.size(); ++place) {
      const int seat = record.places[place];
      const int64_t player = ToInt(seats[seat][1]);
      db->Query(
          "UPDATE game_seats SET place = CAST($3 AS INTEGER) WHERE session_id = CAST($1 AS"
          " BIGINT) AND seat = CAST($2 AS INTEGER)",
          {id, Str(seat), Str(static_cast<int64_t>(record.tie ? 1 : place + 1))});
      if (player != 0 && record.tie) {
        // A tie lost the stake less the share.
        db->Query(
            "INSERT INTO game_history(session_id, player_id, status, bid_amount, win_amount,"
            " loss_amount, seat_limit, created_at) VALUES (CAST($1 AS BIGINT), CAST($2 AS"
            " BIGINT), 'tie', CAST($3 AS BIGINT), CAST($4 AS BIGINT), CAST($5 AS BIGINT),"
            " CAST($6 AS INTEGER), CAST($7 AS BIGINT)) ON CONFLICT DO NOTHING",
            {id, Str(player), Str(stake), Str(paid[seat]),
             Str(std::max<int64_t>(0, stake - paid[seat])), Str(static_cast<int64_t>(seat_count)),
             Str(now)});
      } else if (player != 0) {
        const bool won = place == 0;
        db->Query(
            "INSERT INTO game_history(session_id, player_id, status, bid_amount, win_amount,"
            " loss_amount, seat_limit, created_at) VALUES (CAST($1 AS BIGINT), CAST($2 AS"
            " BIGINT), $3, CAST($4 AS BIGINT), CAST($5 AS BIGINT), CAST($6 AS BIGINT),"
            " CAST($7 AS INTEGER), CAST($8 AS BIGINT)) ON CONFLICT DO NOTHING",
            {id, Str(player), won ? "win" : "loss", Str(stake), Str(won ? prize : 0),
             Str(won ? 0 : stake), Str(static_cast<int64_t>(seat_count)), Str(now)});
      }
      // Outside the player tests above, so computer seats and ties get their points as well.
      // Points are listed by seat, hence the index by seat and not by place.
      if (kind == "league" && !record.points.empty()) {
        db->Query(
            "INSERT INTO league_points(session_id, seat, league_id, player_id, points)"
            " VALUES (CAST($1 AS BIGINT), CAST($2 AS INTEGER), $3, CAST($4 AS BIGINT),"
            " CAST($5 AS BIGINT))",
            {id, Str(seat), s[7].value_or(""), Str(player), Str(record.points[seat])});
      }
    }
    // Called after the table's own payments and inside the transaction, so an exception from it
    // leaves the lambda before the settlement is reported.
    if (competitions_ != nullptr) {
      std::vector<int64_t> seat_players;
      for (const DbRow& seat : seats) seat_players.push_back(ToInt(seat[1]));
      competitions_->OnRecord(*db, kind, ref, record.session_id, seat_players, record, now);
    }
    return RecordStatus::kSettled;
  });
  // Told after the transaction has ended, so that whoever reads the lists in answer finds the
  // settled session.
  if (competition && competitions_ != nullptr) competitions_->Changed();
  return status;
}

// Must run inside the caller's transaction: it claims the row first and refunds after, and the two
// have to stand or fall together. False means the session was not open, so a second call moves
// nothing.
bool GameSessions::VoidOne(Db& db, int64_t session_id, int64_t now) {
  auto claimed = db.Query(
      "UPDATE game_sessions SET state = 'void' WHERE id = CAST($1 AS BIGINT) AND state = 'open'"
      " RETURNING stake, kind, ref_id",
      {Str(session_id)});
  if (claimed.empty()) return false;
  const int64_t stake = ToInt(claimed[0][0]);
  const std::string kind = claimed[0][1].value_or("");
  const std::string ref = claimed[0][2].value_or("");
  // Told before the early return below, so that free and pooled sessions reach the competition
  // too.
  if (competitions_ != nullptr) competitions_->OnVoid(db, kind, ref, session_id, now);
  const bool pooled = kind == "tournament" || (kind == "league" && competitions_ != nullptr &&
                                               competitions_->IsEntryLeague(ref));
  // Nothing was put into this session's pot, so there is nothing to give back from it.
  if (stake == 0 || pooled) return true;
  auto seats = db.Query(
      "SELECT seat, account, player_id FROM game_seats WHERE session_id = CAST($1 AS BIGINT)"
      " ORDER BY seat",
      {Str(session_id)});
  std::vector<std::string> wallets;
  for (const DbRow& seat : seats) wallets.push_back(seat[1].value_or(""));
  store_.LockAccountsInTransaction(db, wallets);
  for (const DbRow& seat : seats) {
    const int64_t player = ToInt(seat[2]);
    const std::string& index = seat[0].value_or("");
    // The house gets the whole stake back under a key of its own. For a player the original stake
    // key is passed and no amount, since that charge determines what goes back.
    if (player == 0) {
      store_.MoveInTransaction(db, "refund:" + Str(session_id) + ":" + index,
                               PotAccount(session_id), kHouseBots, stake, "game_refund", now);
    } else {
      // Each part of the stake back to the account it came from.
      store_.RefundPlayerInTransaction(db, "stake:" + Str(session_id) + ":" + index,
                                       PotAccount(session_id), player, "game_refund", now);
    }
  }
  return true;
}

// The advisory lock's key: any fixed number the cluster's nodes agree on.
constexpr const char* kSweepLockKey = "7340031";

int GameSessions::VoidStale(int64_t now, int64_t void_after) {
  Competitions::ChangeAfter changed{competitions_};
  auto db = store_.Pool().Acquire();
  // Several nodes on one PostgreSQL: one sweeps at a time (the others skip this round). Each
  // void is safe twice anyway; the lock only spares the duplicate work and log lines.
  struct SweepLock {
    Db& db;
    bool held = false;
    // An advisory lock belongs to the database connection and outlasts a transaction, so a pooled
    // connection would keep it without this. The guard is declared after the handle and is
    // therefore destroyed while the connection is still held. The exception is caught because a
    // destructor must not throw.
    ~SweepLock() {
      if (!held) return;
      try {
        db.Query("SELECT pg_advisory_unlock(CAST($1 AS BIGINT))", {kSweepLockKey});
      } catch (const std::exception& e) {
        spdlog::warn("sweep lock not released: {}", e.what());
      }
    }
  } lock{*db};
  if (db->dialect() == Dialect::kPostgres) {
    auto got = db->Query("SELECT pg_try_advisory_lock(CAST($1 AS BIGINT))", {kSweepLockKey});
    // PostgreSQL writes a true boolean as the text "t".
    lock.held = !got.empty() && got[0][0].value_or("") == "t";
    if (!lock.held) return 0;
  }
  // Takes at most 500 sessions, oldest id first; a longer backlog is left to later calls.
  auto stale = db->Query(
      "SELECT id FROM game_sessions WHERE state = 'open' AND renewed_at <= CAST($1 AS BIGINT)"
      " ORDER BY id LIMIT 500",
      {Str(now - void_after)});
  int voided = 0;
  for (const DbRow& row : stale) {
    const int64_t id = ToInt(row[0]);
    // Each in its own transaction; the compare-and-set inside skips one a record just took.
    bool done = InTransaction(*db, true, [&] { return VoidOne(*db, id, now); });
    if (done) {
      spdlog::info("game session {} void: unrenewed and unrecorded, stakes refunded", id);
      ++voided;
    }
  }
  return voided;
}

std::optional<SessionView> GameSessions::Find(int64_t session_id) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, false, [&]() -> std::optional<SessionView> {
    auto rows = db->Query(
        "SELECT state, kind, ref_id, stake, prize, winner_seat, game, tie FROM game_sessions"
        " WHERE id = CAST($1 AS BIGINT)",
        {Str(session_id)});
    if (rows.empty()) return std::nullopt;
    const DbRow& r = rows[0];
    // The braces fill SessionView by position, so their order must follow the struct. The game is
    // column 6 in the SELECT but comes fifth here, and a null there reads as "ludo".
    SessionView view{session_id,
                     r[0].value_or(""),
                     r[1].value_or(""),
                     r[2].value_or(""),
                     r[6].value_or("ludo"),
                     ToInt(r[3]),
                     ToInt(r[4]),
                     static_cast<int>(ToInt(r[5])),
                     ToInt(r[7]) != 0,
                     {}};
    // Read in the same transaction as the session row, so the state and the places are fetched
    // together.
    for (const DbRow& seat :
         db->Query("SELECT player_id, place FROM game_seats WHERE session_id = CAST($1 AS BIGINT)"
                   " ORDER BY seat",
                   {Str(session_id)})) {
      view.seats.push_back({ToInt(seat[0]), static_cast<int>(ToInt(seat[1]))});
    }
    return view;
  });
}

// Setting a prize again replaces the prize and the game but leaves second_prize as it was.
// Sessions already open keep the prizes stored in their own rows.
void GameSessions::SetFixedPrize(const std::string& kind, const std::string& ref, int64_t prize,
                                 const std::string& game) {
  auto db = store_.Pool().Acquire();
  InTransaction(*db, true, [&] {
    db->Query(
        "INSERT INTO fixed_prizes(kind, ref_id, prize, game) VALUES ($1, $2, CAST($3 AS BIGINT), "
        "$4) ON CONFLICT (kind, ref_id) DO UPDATE SET prize = excluded.prize, game = excluded.game",
        {kind, ref, Str(prize), game});
  });
}

}  // namespace api
