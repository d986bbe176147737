// The store's sessions (sign-ins, their expiry, blocking) and its OTP codes with their
// send and try limits.
#include <string>

#include "api/db_int.h"
#include "api/store.h"
#include "api/token.h"

namespace api {

namespace {

// Db::Query is given its parameters as text here, so integers pass through this first; where SQL
// compares or sets a number, several statements cast it back.
std::string Str(int64_t value) { return std::to_string(value); }

}  // namespace

void Store::AddSession(const std::string& token_hash, const SessionRecord& session) {
  auto db = pool_.Acquire();
  InTransaction(*db, true, [&] {
    db->Query(
        "INSERT INTO sessions(token_hash, kind, player_id, mobile, expires_at)"
        " VALUES ($1, $2, $3, $4, $5)",
        {token_hash, session.kind, Str(session.player_id), session.mobile,
         Str(session.expires_at)});
  });
}

// Signs a player in and retires the earlier sign-ins. The old rows are kept with kind 'replaced'
// rather than deleted, so FindSession still finds them, but a caller that asks for kind "player",
// as TokenOwner does, turns them away. They go later, through SweepSessions, EndSession or a
// block.
void Store::AddPlayerSession(const std::string& token_hash, const SessionRecord& session) {
  auto db = pool_.Acquire();
  InTransaction(*db, true, [&] {
    db->Query(
        "UPDATE sessions SET kind = 'replaced' WHERE player_id = CAST($1 AS BIGINT)"
        " AND kind = 'player'",
        {Str(session.player_id)});
    // Inserted after the update: in the other order the update would mark this new row 'replaced'
    // as well.
    db->Query(
        "INSERT INTO sessions(token_hash, kind, player_id, mobile, expires_at)"
        " VALUES ($1, 'player', $2, $3, $4)",
        {token_hash, Str(session.player_id), session.mobile, Str(session.expires_at)});
  });
}

// Does not look at expiry or at the ban itself: it returns both and the caller decides. The LEFT
// JOIN keeps a session whose player_id matches no player, with banned read as 0.
std::optional<SessionRecord> Store::FindSession(const std::string& token_hash) {
  auto db = pool_.Acquire();
  auto rows = db->Query(
      "SELECT s.kind, s.player_id, s.mobile, s.expires_at, COALESCE(p.banned, 0) FROM sessions s"
      " LEFT JOIN players p ON p.id = s.player_id WHERE s.token_hash = $1",
      {token_hash});
  if (rows.empty()) return std::nullopt;
  const DbRow& r = rows[0];
  return SessionRecord{r[0].value_or(""), ToInt(r[1]), r[2].value_or(""), ToInt(r[3]),
                       ToInt(r[4]) != 0};
}

void Store::EndSession(const std::string& token_hash) {
  auto db = pool_.Acquire();
  InTransaction(*db, true,
                [&] { db->Query("DELETE FROM sessions WHERE token_hash = $1", {token_hash}); });
}

// RETURNING yields one row for each deleted session, so the size of the result is the number
// swept. A session whose expires_at equals `now` goes too, the same boundary TokenOwner uses.
int64_t Store::SweepSessions(int64_t now) {
  auto db = pool_.Acquire();
  return InTransaction(*db, true, [&] {
    return static_cast<int64_t>(
        db->Query("DELETE FROM sessions WHERE expires_at <= CAST($1 AS BIGINT) RETURNING kind",
                  {Str(now)})
            .size());
  });
}

std::optional<Player> Store::FindPlayerById(int64_t player_id) {
  auto db = pool_.Acquire();
  auto rows = db->Query(
      "SELECT id, mobile, name, email, refer_code, banned, adult_confirmed_at FROM players"
      " WHERE id = CAST($1 AS BIGINT)",
      {Str(player_id)});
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

// False means no such player: the UPDATE returned no row. Setting the state a player already has
// still returns true. The flag and the deletion of the sessions share one transaction, so a block
// is not left half done.
bool Store::SetBlocked(int64_t player_id, bool blocked) {
  auto db = pool_.Acquire();
  return InTransaction(*db, true, [&] {
    if (db->Query("UPDATE players SET banned = CAST($2 AS INTEGER) WHERE id = CAST($1 AS BIGINT)"
                  " RETURNING id",
                  {Str(player_id), blocked ? "1" : "0"})
            .empty()) {
      return false;
    }
    // Its tokens end with the block; an unblocked player signs in again.
    if (blocked) {
      db->Query("DELETE FROM sessions WHERE player_id = CAST($1 AS BIGINT)", {Str(player_id)});
    }
    return true;
  });
}

// Decides whether a code may be sent and, if so, records the send and stores the code's hash.
// Refusals come before both inserts, so a refused request neither counts towards the limits nor
// prolongs the wait.
OtpIssue Store::IssueOtp(const std::string& mobile, const std::string& client,
                         const std::string& code_hash, int64_t now, const OtpLimits& limits) {
  auto db = pool_.Acquire();
  const bool pg = db->dialect() == Dialect::kPostgres;
  return InTransaction(*db, true, [&] {
    // The counts below and the send they allow are one step: two requests for one number, or
    // from one client, take their turns here. On SQLite the write transaction already holds
    // the file. Number before client, always, so two sends never deadlock.
    if (pg) {
      // Both locks last until the transaction ends. The differing first keys keep a number and a
      // client apart even when their hashes are equal.
      db->Query("SELECT pg_advisory_xact_lock(74111, hashtext($1))", {mobile});
      db->Query("SELECT pg_advisory_xact_lock(74112, hashtext($1))", {client});
    }
    // One cutoff serves the cleanup and both counts. With now = 10000 it is 6400: a send at 6400
    // no longer counts, one at 6401 does. Old rows the cleanup leaves behind therefore do not
    // affect the counts.
    const std::string hour_ago = Str(now - 3600);
    // Old sends go in passing; rows another send is deleting are left to it, not waited for.
    db->Query(pg ? "DELETE FROM otp_sends WHERE id IN (SELECT id FROM otp_sends"
                   " WHERE sent_at <= CAST($1 AS BIGINT) LIMIT 1000 FOR UPDATE SKIP LOCKED)"
                 : "DELETE FROM otp_sends WHERE sent_at <= $1",
              {hour_ago});
    auto by_number = db->Query(
        "SELECT COUNT(*), COALESCE(MAX(sent_at), 0) FROM otp_sends"
        " WHERE mobile = $1 AND sent_at > $2",
        {mobile, hour_ago});
    int64_t count = ToInt(by_number[0][0]);
    int64_t last = ToInt(by_number[0][1]);
    // The count guards the 0 that COALESCE gives when there was no send, which is not a time. With
    // a wait of 60, a send at 1000 refuses another at 1059 and lets 1060 through to the hourly
    // limits.
    if (count > 0 && now - last < limits.resend_after_seconds) return OtpIssue::kPleaseWait;
    if (count >= limits.per_number_per_hour) return OtpIssue::kTooMany;
    int64_t by_client =
        ToInt(db->Query("SELECT COUNT(*) FROM otp_sends WHERE client = $1 AND sent_at > $2",
                        {client, hour_ago})[0][0]);
    if (by_client >= limits.per_client_per_hour) return OtpIssue::kTooMany;
    db->Query("INSERT INTO otp_sends(mobile, client, sent_at) VALUES ($1, $2, $3)",
              {mobile, client, Str(now)});
    // One row per number: a new code overwrites the old one, which stops working, and starts with
    // fresh tries. The send limit thus also bounds guessing: 5 sends of 3 tries each allow 15
    // guesses.
    db->Query(
        "INSERT INTO otp_codes(mobile, code_hash, issued_at, wrong_tries, dead)"
        " VALUES ($1, $2, $3, 0, 0) ON CONFLICT (mobile) DO UPDATE SET"
        " code_hash = excluded.code_hash, issued_at = excluded.issued_at, wrong_tries = 0,"
        " dead = 0",
        {mobile, code_hash, Str(now)});
    return OtpIssue::kIssued;
  });
}

// A missing, dead or outlived code gives kExpired in each case, so the caller cannot tell them
// apart. `tries_left` is written only on kWrong and may be null.
OtpCheck Store::CheckOtp(const std::string& mobile, const std::string& code_hash, int64_t now,
                         const OtpLimits& limits, int64_t* tries_left) {
  auto db = pool_.Acquire();
  return InTransaction(*db, true, [&] {
    // Locked until this check is counted: concurrent guesses are counted one after another,
    // each seeing the tries and the death of the code the one before it wrote.
    auto rows = db->Query(
        std::string(
            "SELECT code_hash, issued_at, wrong_tries, dead FROM otp_codes WHERE mobile = $1") +
            db->RowLock(),
        {mobile});
    if (rows.empty()) return OtpCheck::kExpired;
    const DbRow& r = rows[0];
    // With a life of 300, a code issued at 1000 is still good at 1299 and expired at 1300.
    if (ToInt(r[3]) != 0 || now - ToInt(r[1]) >= limits.life_seconds) return OtpCheck::kExpired;
    if (SameSecret(r[0].value_or(""), code_hash)) {
      // A code verifies once; a second check with the same code finds it dead and gets kExpired.
      db->Query("UPDATE otp_codes SET dead = 1 WHERE mobile = $1", {mobile});
      return OtpCheck::kVerified;
    }
    // With a limit of 3 and 2 wrong tries stored, this guess makes 3: the code dies and
    // `tries_left` becomes 0. After that even the right code gets kExpired.
    int64_t tries = ToInt(r[2]) + 1;
    db->Query("UPDATE otp_codes SET wrong_tries = $2, dead = $3 WHERE mobile = $1",
              {mobile, Str(tries), tries >= limits.max_wrong_tries ? "1" : "0"});
    // The limit comes with the call, so it can be lower than the tries already stored; the floor
    // keeps the answer from going negative.
    if (tries_left != nullptr) *tries_left = std::max<int64_t>(0, limits.max_wrong_tries - tries);
    return OtpCheck::kWrong;
  });
}

}  // namespace api
