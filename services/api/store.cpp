#include "api/store.h"

#include <algorithm>
#include <set>

#include "api/db_int.h"
#include "api/store_schema.h"
#include "api/token.h"

namespace api {

namespace {

std::string Str(int64_t value) { return std::to_string(value); }

}  // namespace

std::string PlayerAccount(int64_t player_id) { return "player:" + Str(player_id); }
std::string WinningsAccount(int64_t player_id) { return "winnings:" + Str(player_id); }
std::string BonusAccount(int64_t player_id) { return "bonus:" + Str(player_id); }
bool IsHouse(const std::string& account) { return account.rfind("house:", 0) == 0; }

Store::Store(DbPool::Factory factory) : pool_(std::move(factory)) { Migrate(); }

void Store::Migrate() {
  auto db = pool_.Acquire();
  const bool pg = db->dialect() == Dialect::kPostgres;
  // Several processes may start at once on one database: one migrates, the others wait.
  if (pg) db->Query("SELECT pg_advisory_lock(74110)", {});
  try {
    db->Query(
        "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY,"
        " applied_at BIGINT NOT NULL)",
        {});
    InTransaction(*db, true, [&] {
      // Every version not yet recorded is applied, in order: one added below a version a
      // database already has (branches merged in another order) still runs.
      std::set<int64_t> applied;
      for (const DbRow& row : db->Query("SELECT version FROM schema_migrations", {})) {
        applied.insert(ToInt(row[0]));
      }
      for (const Migration& m : Migrations()) {
        if (applied.count(m.version) > 0) continue;
        for (const char* raw : m.statements) {
          std::string sql = raw;
          if (sql.rfind("sqlite:", 0) == 0) {
            if (pg) continue;
            sql = sql.substr(7);
          } else if (sql.rfind("postgres:", 0) == 0) {
            if (!pg) continue;
            sql = sql.substr(9);
          }
          db->Query(Spell(sql, db->dialect()), {});
        }
        db->Query("INSERT INTO schema_migrations(version, applied_at) VALUES ($1, 0)",
                  {Str(m.version)});
      }
    });
  } catch (...) {
    if (pg) db->Query("SELECT pg_advisory_unlock(74110)", {});
    throw;
  }
  if (pg) db->Query("SELECT pg_advisory_unlock(74110)", {});
}

int Store::SchemaVersion() {
  auto db = pool_.Acquire();
  return static_cast<int>(ToInt(db->Query("SELECT MAX(version) FROM schema_migrations", {})[0][0]));
}

std::optional<Player> Store::FindPlayerByMobile(const std::string& mobile) {
  auto db = pool_.Acquire();
  auto rows = db->Query(
      "SELECT id, mobile, name, email, refer_code, banned, adult_confirmed_at FROM players"
      " WHERE mobile = $1",
      {mobile});
  if (rows.empty()) return std::nullopt;
  const DbRow& r = rows[0];
  return Player{ToInt(r[0]),
                r[1].value_or(""),
                db->DecodeBytes(r[2].value_or("")),
                db->DecodeBytes(r[3].value_or("")),
                r[4].value_or(""),
                ToInt(r[5]) != 0,
                ToInt(r[6])};
}

std::optional<int64_t> Store::FindPlayerByReferCode(const std::string& code) {
  auto db = pool_.Acquire();
  auto rows = db->Query("SELECT id FROM players WHERE refer_code = $1", {code});
  if (rows.empty()) return std::nullopt;
  return ToInt(rows[0][0]);
}

namespace {

// The player's columns, its three accounts' balances, the figures its details show, its bank
// on file, its settled games and whether it has a picture, as both detail queries select them,
// and the joins they need beside the player `p` and its deposit account `a`. The player's id is
// the parameter $`id`, the accounts $`n` (deposit), $`n`+1 (winnings) and $`n`+2 (bonus).
// Every part is a lookup by key. On SQLite a total is three rows read by primary key (an IN
// list would cost a temporary table on every call); on PostgreSQL, where each part of a plan
// costs its start-up on every call, the totals are one scan of the three accounts' rows.
std::string DetailColumns(Dialect dialect, int id, int n) {
  const std::string d = "$" + Str(n), w = "$" + Str(n + 1), b = "$" + Str(n + 2);
  const std::string player = "CAST($" + Str(id) + " AS BIGINT)";
  const std::string tail =
      ", bd.bank_name, bd.account_masked, bd.ifsc, bd.holder, g.played, g.two_wins, g.four_wins,"
      " CASE WHEN EXISTS (SELECT 1 FROM profile_pictures WHERE player_id = " +
      player + ") THEN 1 ELSE 0 END";
  if (dialect == Dialect::kPostgres) {
    return "p.id, p.mobile, p.name, p.email, p.refer_code, p.banned, a.balance, w.balance,"
           " b.balance, tt.refer, tt.prize, tt.staked, tt.refunded" +
           tail;
  }
  auto total = [&](const std::string& column, const std::string& kind) {
    std::string sql = " (SELECT SUM(v) FROM (";
    for (const std::string* account : {&d, &w, &b}) {
      if (account != &d) sql += " UNION ALL ";
      sql += "SELECT " + column + " AS v FROM account_totals WHERE account = " + *account +
             " AND kind = '" + kind + "'";
    }
    return sql + ") t)";
  };
  return "p.id, p.mobile, p.name, p.email, p.refer_code, p.banned, a.balance,"
         " (SELECT balance FROM accounts WHERE name = " +
         w + "), (SELECT balance FROM accounts WHERE name = " + b + ")," +
         total("received", "refer_bonus") + "," + total("received", "game_prize") + "," +
         total("sent", "game_stake") + "," + total("received", "game_refund") + tail;
}
std::string DetailJoins(Dialect dialect, int n) {
  std::string sql = " LEFT JOIN bank_details bd ON bd.player_id = p.id";
  if (dialect != Dialect::kPostgres) return sql;
  const std::string d = "$" + Str(n), w = "$" + Str(n + 1), b = "$" + Str(n + 2);
  return sql + " LEFT JOIN accounts w ON w.name = " + w + " LEFT JOIN accounts b ON b.name = " + b +
         " CROSS JOIN (SELECT"
         " SUM(CASE WHEN kind = 'refer_bonus' THEN received END) AS refer,"
         " SUM(CASE WHEN kind = 'game_prize' THEN received END) AS prize,"
         " SUM(CASE WHEN kind = 'game_stake' THEN sent END) AS staked,"
         " SUM(CASE WHEN kind = 'game_refund' THEN received END) AS refunded"
         " FROM account_totals WHERE account IN (" +
         d + ", " + w + ", " + b + ")) tt";
}
// The player's settled games, one row always. It comes first in the FROM list, so SQLite runs
// it as a co-routine instead of copying it into a temporary table.
std::string GamesFrom(int id) {
  return "(SELECT COUNT(*) AS played,"
         " COALESCE(SUM(CASE WHEN t.place = 1 AND s.seat_count = 2 THEN 1 ELSE 0 END), 0) AS "
         "two_wins,"
         " COALESCE(SUM(CASE WHEN t.place = 1 AND s.seat_count = 4 THEN 1 ELSE 0 END), 0) AS "
         "four_wins"
         " FROM game_seats t JOIN game_sessions s ON s.id = t.session_id"
         " WHERE t.player_id = CAST($" +
         Str(id) + " AS BIGINT) AND s.state = 'settled') g";
}

PlayerDetails DetailsFrom(Db& db, const DbRow& r, size_t at) {
  PlayerDetails details;
  details.player = Player{ToInt(r[at]),
                          r[at + 1].value_or(""),
                          db.DecodeBytes(r[at + 2].value_or("")),
                          db.DecodeBytes(r[at + 3].value_or("")),
                          r[at + 4].value_or(""),
                          ToInt(r[at + 5]) != 0};
  details.deposit = ToInt(r[at + 6]);
  details.winnings = ToInt(r[at + 7]);
  details.bonus = ToInt(r[at + 8]);
  details.balance = details.deposit + details.winnings + details.bonus;
  details.refer_coin = ToInt(r[at + 9]);
  details.game_won = ToInt(r[at + 10]);
  details.game_staked = ToInt(r[at + 11]) - ToInt(r[at + 12]);
  details.bank = BankOnFile{db.DecodeBytes(r[at + 13].value_or("")), r[at + 14].value_or(""),
                            r[at + 15].value_or(""), db.DecodeBytes(r[at + 16].value_or(""))};
  details.games_played = ToInt(r[at + 17]);
  details.two_seat_wins = ToInt(r[at + 18]);
  details.four_seat_wins = ToInt(r[at + 19]);
  details.has_picture = ToInt(r[at + 20]) != 0;
  return details;
}

}  // namespace

std::optional<PlayerDetails> Store::Details(int64_t player_id) {
  auto db = pool_.Acquire();
  auto rows = db->Query("SELECT " + DetailColumns(db->dialect(), 1, 2) + " FROM " + GamesFrom(1) +
                            " CROSS JOIN players p JOIN accounts a ON a.name = $2" +
                            DetailJoins(db->dialect(), 2) + " WHERE p.id = CAST($1 AS BIGINT)",
                        {Str(player_id), PlayerAccount(player_id), WinningsAccount(player_id),
                         BonusAccount(player_id)});
  if (rows.empty()) return std::nullopt;
  return DetailsFrom(*db, rows[0], 0);
}

std::optional<SessionRecord> Store::SessionAndDetails(const std::string& token_hash,
                                                      int64_t player_id,
                                                      std::optional<PlayerDetails>* details) {
  auto db = pool_.Acquire();
  auto rows =
      db->Query("SELECT x.kind, x.player_id, x.mobile, x.expires_at, COALESCE(p.banned, 0), " +
                    DetailColumns(db->dialect(), 2, 3) + " FROM " + GamesFrom(2) +
                    " CROSS JOIN sessions x"
                    " LEFT JOIN players p ON p.id = x.player_id AND p.id = CAST($2 AS BIGINT)"
                    " LEFT JOIN accounts a ON a.name = $3" +
                    DetailJoins(db->dialect(), 3) + " WHERE x.token_hash = $1",
                {token_hash, Str(player_id), PlayerAccount(player_id), WinningsAccount(player_id),
                 BonusAccount(player_id)});
  if (rows.empty()) return std::nullopt;
  const DbRow& r = rows[0];
  SessionRecord session{r[0].value_or(""), ToInt(r[1]), r[2].value_or(""), ToInt(r[3]),
                        ToInt(r[4]) != 0};
  if (r[5] && r[11]) *details = DetailsFrom(*db, r, 5);
  return session;
}

// The key in the join must match the one CreatePlayer() builds, "refer:57" for new player 57. The
// left join keeps a referral that brought no bonus, with amount 0.
std::vector<Referral> Store::Referrals(int64_t player_id) {
  auto db = pool_.Acquire();
  // A referral's amount is the bonus its sign-up brought, keyed by the new player's id.
  auto rows = db->Query(
      "SELECT p.name, COALESCE(m.amount, 0) FROM players p"
      " LEFT JOIN movements m ON m.op_key = 'refer:' || CAST(p.id AS TEXT)"
      " WHERE p.referred_by = $1 ORDER BY p.id",
      {Str(player_id)});
  std::vector<Referral> out;
  for (const DbRow& r : rows) out.push_back({db->DecodeBytes(r[0].value_or("")), ToInt(r[1])});
  return out;
}

// An existing account is left alone, balance included.
void Store::OpenAccount(Db& db, const std::string& name) {
  db.Query(
      "INSERT INTO accounts(name, balance, house) VALUES ($1, 0, 0) ON CONFLICT (name) DO NOTHING",
      {name});
}

void Store::OpenPlayerAccounts(Db& db, int64_t player_id) {
  OpenAccount(db, PlayerAccount(player_id));
  OpenAccount(db, WinningsAccount(player_id));
  OpenAccount(db, BonusAccount(player_id));
}

void Store::LockAccountsInTransaction(Db& db, std::vector<std::string> names) {
  if (db.dialect() != Dialect::kPostgres) return;
  // A player's deposit account stands for all three of its accounts: a charge may touch each.
  for (size_t i = 0, n = names.size(); i < n; ++i) {
    if (names[i].rfind("player:", 0) == 0) {
      const std::string id = names[i].substr(7);
      names.push_back("winnings:" + id);
      names.push_back("bonus:" + id);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (!IsHouse(name)) db.Query("SELECT 1 FROM accounts WHERE name = $1 FOR UPDATE", {name});
  }
}

namespace {

// One statement outside a transaction block, run again from the start when the database gave
// it up to break a deadlock, as InTransaction runs a transaction again.
template <typename F>
auto RunAgainOnConflict(F&& body) -> decltype(body()) {
  constexpr int kAttempts = 4;
  for (int attempt = 1;; ++attempt) {
    try {
      return body();
    } catch (const DbConflict&) {
      if (attempt == kAttempts) throw;
    }
  }
}

}  // namespace

std::optional<int64_t> Store::CreatePlayer(const NewPlayer& player, int64_t signup_bonus,
                                           int64_t refer_bonus, const std::string& session_hash,
                                           int64_t session_expires,
                                           const std::string& registration_hash, int64_t now) {
  auto db = pool_.Acquire();
  const bool pg = db->dialect() == Dialect::kPostgres;
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Clients may keep the code as a number, so it never starts with 0.
    std::string refer_code = RandomDigits(8);
    if (refer_code[0] == '0') refer_code[0] = static_cast<char>('1' + attempt % 9);
    auto once = [&]() -> std::optional<int64_t> {
      const std::optional<int64_t> new_id =
          pg ? InsertPlayerInOneStatement(*db, player, refer_code, signup_bonus, refer_bonus,
                                          session_hash, session_expires, registration_hash, now)
             : InsertPlayer(*db, player, refer_code, signup_bonus, refer_bonus, session_hash,
                            session_expires, registration_hash, now);
      if (!new_id) {
        // Either the number is taken (done) or the drawn referral code is (draw again).
        bool taken =
            !db->Query("SELECT id FROM players WHERE mobile = $1", {player.mobile}).empty();
        return taken ? std::optional<int64_t>(0) : std::nullopt;
      }
      return new_id;
    };
    // On PostgreSQL the one statement is its own transaction: it commits, durably, or changes
    // nothing, without a BEGIN and a COMMIT sent beside it.
    auto id = pg ? RunAgainOnConflict(once) : InTransaction(*db, true, once);
    if (!id) continue;
    if (*id == 0) return std::nullopt;
    return id;
  }
  throw DbError("no free referral code");
}

// The sign-up inside the caller's transaction, one statement per step; nullopt when the
// number or the referral code is taken.
std::optional<int64_t> Store::InsertPlayer(Db& db, const NewPlayer& player,
                                           const std::string& refer_code, int64_t signup_bonus,
                                           int64_t refer_bonus, const std::string& session_hash,
                                           int64_t session_expires,
                                           const std::string& registration_hash, int64_t now) {
  auto rows = db.Query(
      "INSERT INTO players(mobile, name, email, device_token, refer_code, referred_by,"
      " banned, created_at, adult_confirmed_at) VALUES ($1, $2, $3, $4, $5,"
      " CAST($6 AS BIGINT), 0, CAST($7 AS BIGINT), CAST($8 AS BIGINT))"
      " ON CONFLICT DO NOTHING RETURNING id",
      {player.mobile, db.EncodeBytes(player.name), db.EncodeBytes(player.email),
       db.EncodeBytes(player.device_token), refer_code,
       player.referred_by ? Str(*player.referred_by) : "0", Str(now),
       Str(player.adult_confirmed ? now : 0)});
  if (rows.empty()) return std::nullopt;
  int64_t new_id = ToInt(rows.at(0)[0]);
  OpenPlayerAccounts(db, new_id);
  if (signup_bonus > 0) {
    PayPlayerInTransaction(db, "signup:" + Str(new_id), kHouseGrant, new_id, signup_bonus,
                           "signup_bonus", now);
  }
  if (refer_bonus > 0 && player.referred_by) {
    PayPlayerInTransaction(db, "refer:" + Str(new_id), kHouseGrant, *player.referred_by,
                           refer_bonus, "refer_bonus", now);
  }
  db.Query(
      "INSERT INTO sessions(token_hash, kind, player_id, mobile, expires_at)"
      " VALUES ($1, 'player', $2, $3, $4)",
      {session_hash, Str(new_id), player.mobile, Str(session_expires)});
  if (!registration_hash.empty()) {
    db.Query("DELETE FROM sessions WHERE token_hash = $1", {registration_hash});
  }
  return new_id;
}

// The same on PostgreSQL in one round trip and one transaction of its own (every part of the
// statement runs, read or not).
// Its parts all read the database as it was before the statement, so the new player's bonus account
// is inserted already holding the grant that the grant's movement row (written first, keyed once)
// brought, and its total beside it; the referrer's bonus account, older, is updated as a movement
// updates it.
std::optional<int64_t> Store::InsertPlayerInOneStatement(
    Db& db, const NewPlayer& player, const std::string& refer_code, int64_t signup_bonus,
    int64_t refer_bonus, const std::string& session_hash, int64_t session_expires,
    const std::string& registration_hash, int64_t now) {
  // What the steps above would not pay: nothing, or more than one movement may move.
  if (signup_bonus < 0 || signup_bonus > kMaxMovement) signup_bonus = 0;
  if (refer_bonus < 0 || refer_bonus > kMaxMovement || !player.referred_by) refer_bonus = 0;
  const std::string referrer = player.referred_by ? BonusAccount(*player.referred_by) : "";
  auto rows = db.Query(
      "WITH p AS ("
      "  INSERT INTO players(mobile, name, email, device_token, refer_code, referred_by,"
      "  banned, created_at, adult_confirmed_at) VALUES ($1, $2, $3, $4, $5,"
      "  CAST($6 AS BIGINT), 0, CAST($7 AS BIGINT), CAST($8 AS BIGINT))"
      "  ON CONFLICT DO NOTHING RETURNING id),"
      " gm AS ("
      "  INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
      "  SELECT 'signup:' || CAST(id AS TEXT), $13, 'bonus:' || CAST(id AS TEXT),"
      "  CAST($9 AS BIGINT), 'signup_bonus', CAST($7 AS BIGINT) FROM p"
      "  WHERE CAST($9 AS BIGINT) > 0 AND EXISTS (SELECT 1 FROM accounts WHERE name = $13)"
      "  ON CONFLICT (op_key) DO NOTHING RETURNING to_account, amount),"
      " acc AS ("
      "  INSERT INTO accounts(name, balance, house)"
      "  SELECT 'player:' || CAST(id AS TEXT), 0, 0 FROM p"
      "  UNION ALL SELECT 'winnings:' || CAST(id AS TEXT), 0, 0 FROM p"
      "  UNION ALL SELECT 'bonus:' || CAST(id AS TEXT),"
      "   COALESCE((SELECT SUM(amount) FROM gm), 0), 0 FROM p"
      "  ON CONFLICT (name) DO UPDATE SET balance = accounts.balance + excluded.balance"
      "  RETURNING name),"
      " gt AS ("
      "  INSERT INTO account_totals(account, kind, received, sent)"
      "  SELECT to_account, 'signup_bonus', amount, 0 FROM gm"
      "  ON CONFLICT (account, kind) DO UPDATE SET"
      "  received = account_totals.received + excluded.received RETURNING 1),"
      " rm AS ("
      "  INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
      "  SELECT 'refer:' || CAST(id AS TEXT), $13, $14, CAST($10 AS BIGINT), 'refer_bonus',"
      "  CAST($7 AS BIGINT) FROM p WHERE CAST($10 AS BIGINT) > 0"
      "  AND EXISTS (SELECT 1 FROM accounts WHERE name = $13)"
      "  AND EXISTS (SELECT 1 FROM accounts WHERE name = $14)"
      "  ON CONFLICT (op_key) DO NOTHING RETURNING amount),"
      " rc AS ("
      "  UPDATE accounts SET balance = balance + CAST($10 AS BIGINT) WHERE name = $14"
      "  AND balance <= CAST($15 AS BIGINT) AND EXISTS (SELECT 1 FROM rm) RETURNING name),"
      " rt AS ("
      "  INSERT INTO account_totals(account, kind, received, sent)"
      "  SELECT name, 'refer_bonus', CAST($10 AS BIGINT), 0 FROM rc"
      "  ON CONFLICT (account, kind) DO UPDATE SET"
      "  received = account_totals.received + excluded.received RETURNING 1),"
      " ses AS ("
      "  INSERT INTO sessions(token_hash, kind, player_id, mobile, expires_at)"
      "  SELECT $11, 'player', id, $1, CAST($12 AS BIGINT) FROM p RETURNING 1),"
      " reg AS ("
      "  DELETE FROM sessions WHERE token_hash = $16 AND $16 <> ''"
      "  AND EXISTS (SELECT 1 FROM p) RETURNING 1)"
      // A referral movement written without its credit fails the whole statement (the text
      // cannot be read as a number), so nothing of the sign-up stays.
      " SELECT (SELECT id FROM p), CAST(CASE WHEN (SELECT COUNT(*) FROM rm) ="
      " (SELECT COUNT(*) FROM rc) THEN '0' ELSE $17 END AS BIGINT)",
      {player.mobile, db.EncodeBytes(player.name), db.EncodeBytes(player.email),
       db.EncodeBytes(player.device_token), refer_code,
       player.referred_by ? Str(*player.referred_by) : "0", Str(now),
       Str(player.adult_confirmed ? now : 0), Str(signup_bonus), Str(refer_bonus), session_hash,
       Str(session_expires), kHouseGrant, referrer, Str(kMaxBalance - refer_bonus),
       registration_hash, "the referrer's bonus would pass the ledger's bound"});
  const DbRow& r = rows.at(0);
  if (!r[0]) return std::nullopt;
  return ToInt(r[0]);
}

MoveStatus Store::Move(const std::string& key, const std::string& from, const std::string& to,
                       int64_t amount, const std::string& kind, int64_t now) {
  if (amount <= 0 || from == to) return MoveStatus::kKeyReused;
  auto db = pool_.Acquire();
  try {
    return InTransaction(*db, true, [&] { return MoveIn(*db, key, from, to, amount, kind, now); });
  } catch (const InsufficientFunds&) {
    return MoveStatus::kInsufficientFunds;
  } catch (const OverLimit&) {
    return MoveStatus::kOverLimit;
  }
}

// Inside the caller's transaction. Throws InsufficientFunds (the caller rolls back) when the
// source would go below zero, OverLimit when the destination would pass kMaxBalance.
MoveStatus Store::MoveIn(Db& db, const std::string& key, const std::string& from,
                         const std::string& to, int64_t amount, const std::string& kind,
                         int64_t now) {
  if (amount > kMaxMovement) return MoveStatus::kOverLimit;
  if (db.dialect() == Dialect::kPostgres && from != to)
    return MoveInOneStatement(db, key, from, to, amount, kind, now);
  auto inserted = db.Query(
      "INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
      " SELECT $1, $2, $3, CAST($4 AS BIGINT), $5, CAST($6 AS BIGINT)"
      " WHERE EXISTS (SELECT 1 FROM accounts WHERE name = $2)"
      " AND EXISTS (SELECT 1 FROM accounts WHERE name = $3)"
      " ON CONFLICT (op_key) DO NOTHING RETURNING id",
      {key, from, to, Str(amount), kind, Str(now)});
  if (inserted.empty()) {
    auto earlier =
        db.Query("SELECT from_account, to_account, amount FROM movements WHERE op_key = $1", {key});
    if (earlier.empty()) return MoveStatus::kNoAccount;
    const DbRow& e = earlier[0];
    bool same = e[0] == from && e[1] == to && ToInt(e[2]) == amount;
    return same ? MoveStatus::kAlreadyApplied : MoveStatus::kKeyReused;
  }
  // Player totals are updated in name order, so two opposite movements cannot deadlock.
  // House accounts keep no running total: every sign-up touches the grant account, and a
  // total there would make all of them wait for each other on one row.
  auto debit = [&] {
    if (IsHouse(from)) return;
    auto rows = db.Query(
        "UPDATE accounts SET balance = balance - $2 WHERE name = $1 AND balance >= $2"
        " RETURNING balance",
        {from, Str(amount)});
    if (rows.empty()) throw InsufficientFunds{};
    db.Query(
        "INSERT INTO account_totals(account, kind, sent) VALUES ($1, $2, CAST($3 AS BIGINT))"
        " ON CONFLICT (account, kind) DO UPDATE SET sent = account_totals.sent + excluded.sent",
        {from, kind, Str(amount)});
  };
  // Checked before the sum is written: the total never passes the bound, nor overflows.
  auto credit = [&] {
    if (IsHouse(to)) return;
    auto rows = db.Query(
        "UPDATE accounts SET balance = balance + $2 WHERE name = $1 AND balance <= $3"
        " RETURNING balance",
        {to, Str(amount), Str(kMaxBalance - amount)});
    if (rows.empty()) throw OverLimit{};
    db.Query(
        "INSERT INTO account_totals(account, kind, received) VALUES ($1, $2, CAST($3 AS BIGINT))"
        " ON CONFLICT (account, kind) DO UPDATE SET"
        " received = account_totals.received + excluded.received",
        {to, kind, Str(amount)});
  };
  if (from < to) {
    debit();
    credit();
  } else {
    credit();
    debit();
  }
  return MoveStatus::kApplied;
}

// The same on PostgreSQL in one round trip: the movement, both running totals and both kinds'
// totals in one statement, which says what each part did. A transaction that moves money for
// several accounts has locked them in name order before (LockAccountsInTransaction).
MoveStatus Store::MoveInOneStatement(Db& db, const std::string& key, const std::string& from,
                                     const std::string& to, int64_t amount, const std::string& kind,
                                     int64_t now) {
  auto done = db.Query(
      "WITH ins AS ("
      "  INSERT INTO movements(op_key, from_account, to_account, amount, kind, created_at)"
      "  SELECT $1, $2, $3, CAST($4 AS BIGINT), $5, CAST($6 AS BIGINT)"
      "  WHERE EXISTS (SELECT 1 FROM accounts WHERE name = $2)"
      "  AND EXISTS (SELECT 1 FROM accounts WHERE name = $3)"
      "  ON CONFLICT (op_key) DO NOTHING RETURNING id),"
      " deb AS ("
      "  UPDATE accounts SET balance = balance - CAST($4 AS BIGINT) WHERE name = $2"
      "  AND $2 NOT LIKE 'house:%' AND balance >= CAST($4 AS BIGINT)"
      "  AND EXISTS (SELECT 1 FROM ins) RETURNING name),"
      " cred AS ("
      "  UPDATE accounts SET balance = balance + CAST($4 AS BIGINT) WHERE name = $3"
      "  AND $3 NOT LIKE 'house:%' AND balance <= CAST($7 AS BIGINT)"
      "  AND EXISTS (SELECT 1 FROM ins) RETURNING name),"
      " tot AS ("
      "  INSERT INTO account_totals(account, kind, received, sent)"
      "  SELECT name, $5, 0, CAST($4 AS BIGINT) FROM deb"
      "  UNION ALL SELECT name, $5, CAST($4 AS BIGINT), 0 FROM cred"
      "  ON CONFLICT (account, kind) DO UPDATE SET"
      "  received = account_totals.received + excluded.received,"
      "  sent = account_totals.sent + excluded.sent RETURNING 1)"
      " SELECT (SELECT COUNT(*) FROM ins), (SELECT COUNT(*) FROM deb),"
      " (SELECT COUNT(*) FROM cred), (SELECT COUNT(*) FROM tot)",
      {key, from, to, Str(amount), kind, Str(now), Str(kMaxBalance - amount)});
  const DbRow& r = done.at(0);
  if (ToInt(r[0]) == 0) {
    auto earlier =
        db.Query("SELECT from_account, to_account, amount FROM movements WHERE op_key = $1", {key});
    if (earlier.empty()) return MoveStatus::kNoAccount;
    const DbRow& e = earlier[0];
    bool same = e[0] == from && e[1] == to && ToInt(e[2]) == amount;
    return same ? MoveStatus::kAlreadyApplied : MoveStatus::kKeyReused;
  }
  // The caller rolls back on either: the movement row written above goes with it.
  if (!IsHouse(from) && ToInt(r[1]) == 0) throw InsufficientFunds{};
  if (!IsHouse(to) && ToInt(r[2]) == 0) throw OverLimit{};
  return MoveStatus::kApplied;
}

int64_t Store::Balance(const std::string& account) {
  auto db = pool_.Acquire();
  // A house's stored balance stays 0, so it is worked out as money in less money out and may be
  // negative: after a single grant of 500, house:grant stands at -500.
  if (IsHouse(account)) {
    return ToInt(
        db->Query("SELECT (SELECT COALESCE(SUM(amount), 0) FROM movements WHERE to_account = $1)"
                  " - (SELECT COALESCE(SUM(amount), 0) FROM movements WHERE from_account = $1)",
                  {account})[0][0]);
  }
  auto rows = db->Query("SELECT balance FROM accounts WHERE name = $1", {account});
  return rows.empty() ? 0 : ToInt(rows[0][0]);
}

LedgerAudit Store::Audit() {
  auto db = pool_.Acquire();
  return InTransaction(*db, false, [&] {
    LedgerAudit audit;
    // Players' running totals plus the houses' balances taken from the ledger.
    audit.sum_of_balances =
        ToInt(db->Query("SELECT (SELECT COALESCE(SUM(balance), 0) FROM accounts WHERE house = 0)"
                        " + (SELECT COALESCE(SUM(m.amount), 0) FROM movements m JOIN accounts a"
                        "    ON a.name = m.to_account WHERE a.house = 1)"
                        " - (SELECT COALESCE(SUM(m.amount), 0) FROM movements m JOIN accounts a"
                        "    ON a.name = m.from_account WHERE a.house = 1)",
                        {})[0][0]);
    audit.accounts_off_ledger = ToInt(
        db->Query("SELECT COUNT(*) FROM accounts a WHERE a.house = 0 AND a.balance <>"
                  " (SELECT COALESCE(SUM(amount), 0) FROM movements WHERE to_account = a.name)"
                  " - (SELECT COALESCE(SUM(amount), 0) FROM movements WHERE from_account = a.name)",
                  {})[0][0]);
    // Each total against its movements, and each balance against its totals.
    audit.totals_off_ledger =
        ToInt(db->Query("SELECT COUNT(*) FROM (SELECT account, kind FROM ("
                        "  SELECT account, kind, received, sent FROM account_totals"
                        "  UNION ALL SELECT m.to_account, m.kind, -m.amount, 0 FROM movements m"
                        "   JOIN accounts a ON a.name = m.to_account WHERE a.house = 0"
                        "  UNION ALL SELECT m.from_account, m.kind, 0, -m.amount FROM movements m"
                        "   JOIN accounts a ON a.name = m.from_account WHERE a.house = 0) u"
                        " GROUP BY account, kind HAVING SUM(received) <> 0 OR SUM(sent) <> 0) d",
                        {})[0][0]) +
        ToInt(db->Query("SELECT COUNT(*) FROM accounts a WHERE a.house = 0 AND a.balance <>"
                        " (SELECT COALESCE(SUM(received - sent), 0) FROM account_totals"
                        "  WHERE account = a.name)",
                        {})[0][0]);
    audit.negative_players =
        ToInt(db->Query("SELECT COUNT(*) FROM accounts WHERE house = 0 AND balance < 0", {})[0][0]);
    audit.movements = ToInt(db->Query("SELECT COUNT(*) FROM movements", {})[0][0]);
    audit.duplicate_keys =
        ToInt(db->Query("SELECT COUNT(*) FROM (SELECT op_key FROM movements GROUP BY op_key"
                        " HAVING COUNT(*) > 1) d",
                        {})[0][0]);
    WalletAudit(*db, &audit);
    return audit;
  });
}

}  // namespace api
