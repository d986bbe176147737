// Everything the service keeps: players, sessions, OTP codes and sends, and the wallet.
//
// The wallet is a double-entry ledger of whole rupees: each movement is one row that moves a
// positive amount from one account to another and is never changed afterwards; each carries
// an operation key, unique, so the same operation applied twice is applied once. An account's
// balance is the sum of its movements; the accounts table keeps that sum as a running total,
// updated in the same transaction as the movement row and checked there, so a player account
// can never go below zero. House accounts (the sign-up grant, operator credits) are the
// counter-parties; they may go negative and keep no running total (their balance is summed
// from the ledger when asked), so no single row is written by every movement. The sum of all
// balances is always zero. Player-like accounts also keep what they received and sent by kind
// of movement (account_totals), in the same transaction, for their details.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "api/db.h"

namespace api {

struct Player {
  int64_t id = 0;
  std::string mobile;
  std::string name;
  std::string email;
  std::string refer_code;
  bool banned = false;
  int64_t adult_confirmed_at = 0;  // when the player confirmed being 18 or older; 0: never
};

struct BankOnFile {
  std::string bank_name;  // "" when the player stored none
  std::string account_masked;
  std::string ifsc;
  std::string holder;
};

struct PlayerDetails {
  Player player;
  int64_t balance = 0;  // deposit + winnings + bonus
  int64_t deposit = 0;
  int64_t winnings = 0;
  int64_t bonus = 0;
  int64_t refer_coin = 0;   // what referrals have brought in
  int64_t game_won = 0;     // prizes of settled games
  int64_t game_staked = 0;  // stakes of games, less the stakes of void games refunded
  BankOnFile bank;
  int64_t games_played = 0;  // settled paid games it sat at
  int64_t two_seat_wins = 0;
  int64_t four_seat_wins = 0;
  bool has_picture = false;
};

struct Referral {
  std::string username;
  int64_t amount = 0;
};

struct SessionRecord {
  // "player", "registration", or "replaced": a player token ended by a later sign-in (kept
  // until it would have expired, so its device can be told why).
  std::string kind;
  int64_t player_id = 0;
  std::string mobile;
  int64_t expires_at = 0;
  bool banned = false;  // its player is blocked (read, never written, through this record)
};

struct NewPlayer {
  std::string mobile;
  std::string name;
  std::string email;
  std::string device_token;
  std::optional<int64_t> referred_by;
  bool adult_confirmed = false;  // the player confirmed being 18 or older
};

enum class MoveStatus {
  kApplied,
  kAlreadyApplied,     // the key was used before for this very movement: nothing changed
  kKeyReused,          // the key was used before for another movement: nothing changed
  kInsufficientFunds,  // the source would go below zero: nothing changed
  kNoAccount,
  kOverLimit,  // the amount, or the balance it would make, is above the ledger's bounds
};

// The ledger's bounds, far above any real figure: a movement moves at most kMaxMovement and
// no running total passes kMaxBalance. So a stored total never overflows, and the sums the
// audit and the house balances take stay inside 64 bits for thousands of accounts at the
// bound and millions of movements at the bound.
inline constexpr int64_t kMaxMovement = 1'000'000'000'000;     // 10^12 rupees
inline constexpr int64_t kMaxBalance = 1'000'000'000'000'000;  // 10^15 rupees

struct OtpLimits {
  int64_t life_seconds = 300;
  int64_t max_wrong_tries = 5;
  int64_t resend_after_seconds = 60;
  int64_t per_number_per_hour = 5;
  int64_t per_client_per_hour = 30;
};

enum class OtpIssue { kIssued, kPleaseWait, kTooMany };
enum class OtpCheck { kVerified, kWrong, kExpired };

struct LedgerAudit {
  int64_t sum_of_balances = 0;      // must be 0
  int64_t accounts_off_ledger = 0;  // accounts whose total differs from their movements: must be 0
  int64_t totals_off_ledger = 0;    // account totals that differ from their movements: must be 0
  int64_t negative_players = 0;     // must be 0
  int64_t movements = 0;
  int64_t duplicate_keys = 0;            // must be 0
  int64_t players_without_accounts = 0;  // players missing a deposit, winnings or bonus account
  int64_t held_off_requests = 0;  // 1 when the held account differs from the open withdrawals
  int64_t orders_off_ledger = 0;  // paid orders without their one deposit movement
};

// Thrown inside a transaction when a movement's source would go below zero; the caller rolls
// back.
struct InsufficientFunds {};
// Thrown inside a transaction when a movement would take a total above kMaxBalance; a
// runtime_error, so one that escapes is still a refused request, never a crash.
struct OverLimit : std::runtime_error {
  OverLimit() : std::runtime_error("a balance would pass the ledger's bound") {}
};

inline constexpr const char* kHouseGrant = "house:grant";
inline constexpr const char* kHouseOperator = "house:operator";
// Outside the players: payments coming in, withdrawals held for the operator (a running total
// that never goes below zero), and what the operator paid out.
inline constexpr const char* kHousePayments = "house:payments";
inline constexpr const char* kHeldWithdrawals = "held:withdrawals";
inline constexpr const char* kHousePaidOut = "house:paidout";
// A player's three accounts. The deposit account keeps the name the single account had, so
// the stakes charged before the split are refunded to where they came from.
std::string PlayerAccount(int64_t player_id);  // deposit
std::string WinningsAccount(int64_t player_id);
std::string BonusAccount(int64_t player_id);
// Where a payment of `kind` lands: grants to bonus, deposits and operator credits to deposit,
// everything else (prizes, refused withdrawals) to winnings.
std::string PayeeAccount(int64_t player_id, const std::string& kind);
bool IsHouse(const std::string& account);

// The wallet's part of the audit (store_wallet.cpp): every player has its three accounts, the
// held account holds exactly the open withdrawals, every paid order has its one movement.
void WalletAudit(Db& db, LedgerAudit* audit);

class Store {
 public:
  // Opens connections through `factory` and brings the schema up to date. Throws DbError.
  explicit Store(DbPool::Factory factory);

  int SchemaVersion();

  std::optional<Player> FindPlayerByMobile(const std::string& mobile);
  std::optional<int64_t> FindPlayerByReferCode(const std::string& code);
  std::optional<PlayerDetails> Details(int64_t player_id);
  // The session of `token_hash` (as FindSession) and, when it is `player_id`'s, that player's
  // details into `details` (its game counts and whether it has a picture included), in one
  // query.
  std::optional<SessionRecord> SessionAndDetails(const std::string& token_hash, int64_t player_id,
                                                 std::optional<PlayerDetails>* details);
  std::vector<Referral> Referrals(int64_t player_id);

  // Creates the player, its account, the sign-up grant and (when referred) the referrer's
  // bonus, stores `session_hash` as its session and drops the registration token
  // `registration_hash`, all in one transaction. Nullopt when the number is taken.
  std::optional<int64_t> CreatePlayer(const NewPlayer& player, int64_t signup_bonus,
                                      int64_t refer_bonus, const std::string& session_hash,
                                      int64_t session_expires, const std::string& registration_hash,
                                      int64_t now);

  MoveStatus Move(const std::string& key, const std::string& from, const std::string& to,
                  int64_t amount, const std::string& kind, int64_t now);
  int64_t Balance(const std::string& account);
  LedgerAudit Audit();

  // For the stores of other subsystems that move money in their own transactions (game
  // sessions): a connection, and one movement inside the caller's transaction, which throws
  // InsufficientFunds when the source would go below zero.
  DbPool& Pool() { return pool_; }
  MoveStatus MoveInTransaction(Db& db, const std::string& key, const std::string& from,
                               const std::string& to, int64_t amount, const std::string& kind,
                               int64_t now) {
    return MoveIn(db, key, from, to, amount, kind, now);
  }
  // Money to and from a player's accounts, inside the caller's transaction. A charge takes
  // bonus, then deposit, then winnings, one movement per part (keys `key` + "#b", `key`,
  // `key` + "#w"), and throws InsufficientFunds when the three together are short. A payment
  // is one movement to the account PayeeAccount names. A refund gives back exactly what the
  // charge `charge_key` took, each part to its account, once (keys "back:" + the part's key);
  // kNoAccount when there was no such charge.
  MoveStatus ChargePlayerInTransaction(Db& db, const std::string& key, int64_t player_id,
                                       const std::string& to, int64_t amount,
                                       const std::string& kind, int64_t now);
  MoveStatus PayPlayerInTransaction(Db& db, const std::string& key, const std::string& from,
                                    int64_t player_id, int64_t amount, const std::string& kind,
                                    int64_t now);
  MoveStatus RefundPlayerInTransaction(Db& db, const std::string& charge_key,
                                       const std::string& from, int64_t player_id,
                                       const std::string& kind, int64_t now);
  // The same, each in a transaction of its own; a short charge is kInsufficientFunds.
  MoveStatus ChargePlayer(const std::string& key, int64_t player_id, const std::string& to,
                          int64_t amount, const std::string& kind, int64_t now);
  MoveStatus PayPlayer(const std::string& key, const std::string& from, int64_t player_id,
                       int64_t amount, const std::string& kind, int64_t now);
  // Deposit + winnings + bonus.
  int64_t PlayerBalance(int64_t player_id);
  // The deployment mode the database keeps: the stored one, or `mode` stored now when it has
  // none yet.
  std::string ClaimMode(const std::string& mode);

  // Opens a player-like account (running total, never below zero) when it does not exist.
  void OpenAccountInTransaction(Db& db, const std::string& name) { OpenAccount(db, name); }
  // A transaction that moves money to or from several accounts locks them all first, in name
  // order, so two such transactions never deadlock (PostgreSQL; on SQLite the write
  // transaction already holds the file). House accounts keep no row to lock.
  void LockAccountsInTransaction(Db& db, std::vector<std::string> names);

  void AddSession(const std::string& token_hash, const SessionRecord& session);
  // A player's new sign-in: its session added and every older player session of that
  // player marked "replaced", in one transaction.
  void AddPlayerSession(const std::string& token_hash, const SessionRecord& session);
  std::optional<SessionRecord> FindSession(const std::string& token_hash);
  // Logout: the session is gone.
  void EndSession(const std::string& token_hash);
  // Drops every session past its expiry; returns how many.
  int64_t SweepSessions(int64_t now);
  std::optional<Player> FindPlayerById(int64_t player_id);
  // Blocks (ending all its sessions) or unblocks a player; false when there is no such player.
  bool SetBlocked(int64_t player_id, bool blocked);

  // Counts a send for `mobile` from `client` and stores the code's hash, unless a limit says
  // no. A new code replaces the old one and starts with no wrong tries. Each issue and each
  // check is one step however many run at once: the limits hold exactly.
  OtpIssue IssueOtp(const std::string& mobile, const std::string& client,
                    const std::string& code_hash, int64_t now, const OtpLimits& limits);
  // A right code is used up; the last allowed wrong try kills the code. After a wrong try
  // `tries_left` (when given) gets how many the code still allows (0: it is dead).
  OtpCheck CheckOtp(const std::string& mobile, const std::string& code_hash, int64_t now,
                    const OtpLimits& limits, int64_t* tries_left = nullptr);

 private:
  void Migrate();
  MoveStatus MoveIn(Db& db, const std::string& key, const std::string& from, const std::string& to,
                    int64_t amount, const std::string& kind, int64_t now);
  MoveStatus MoveInOneStatement(Db& db, const std::string& key, const std::string& from,
                                const std::string& to, int64_t amount, const std::string& kind,
                                int64_t now);
  void OpenAccount(Db& db, const std::string& name);
  void OpenPlayerAccounts(Db& db, int64_t player_id);
  std::optional<int64_t> InsertPlayer(Db& db, const NewPlayer& player,
                                      const std::string& refer_code, int64_t signup_bonus,
                                      int64_t refer_bonus, const std::string& session_hash,
                                      int64_t session_expires, const std::string& registration_hash,
                                      int64_t now);
  std::optional<int64_t> InsertPlayerInOneStatement(
      Db& db, const NewPlayer& player, const std::string& refer_code, int64_t signup_bonus,
      int64_t refer_bonus, const std::string& session_hash, int64_t session_expires,
      const std::string& registration_hash, int64_t now);

  DbPool pool_;
};

}  // namespace api
