// Paid games on the ledger: a session charges every stake when it opens, holds them in its
// own account ("game:<id>") and either pays them out once from the referee's record or, when
// nobody renews it, refunds each stake once. Every state change is one compare-and-set on the
// session row inside the transaction that moves the money, so a repeat, a race between a
// record and the void sweep, or a killed process can never move a stake or a prize twice.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "api/store.h"

namespace api {

inline constexpr const char* kHouseBots = "house:bots";  // computer seats' stakes and wins
inline constexpr const char* kHouseCommission = "house:commission";

// A commission as an exact decimal percent ("10", "12.5", "0.25"), in millionths of a percent.
// Nullopt for anything else (negative, above 100, more than 6 decimals, not a number).
std::optional<int64_t> ParseCommission(const std::string& text);
// The pot less the commission, cut toward zero to whole rupees.
int64_t PrizeFromPot(int64_t pot, int64_t commission_micro_percent);

struct GameOpen {
  std::string key;  // the room service's own key for this start: a repeat opens nothing new
  std::string room;
  std::vector<int64_t> seats;  // in seat order; 0 = a computer seat
  int64_t stake = 0;
  std::string kind;           // "menu", "private", "contest", "challenge", "league" or "tournament"
  std::string ref;            // the contest's, challenge's or league's id
  std::string game = "ludo";  // "ludo" or "cricket"
};

// kRefused: a competition's table whose fee, seats or players are not the competition's
// (`refusal` names why).
enum class OpenStatus {
  kOpened,
  kCannotPay,
  kUnknownContest,
  kUnknownLeague,
  kKeyReused,
  kRefused
};

struct OpenOutcome {
  OpenStatus status = OpenStatus::kOpened;
  int64_t session_id = 0;
  int64_t first_prize = 0;
  int seat = -1;  // kCannotPay: the first seat that cannot pay (short, unknown or blocked)
  int64_t second_prize = 0;
  std::string refusal = {};
};

class Competitions;

struct GameRecord {
  int64_t session_id = 0;
  std::vector<int> places;      // seats in place order
  std::vector<int64_t> points;  // by seat; empty outside leagues
  std::string seed;             // the dice seed's reveal
  // Equal totals at a two-seat table: the prize half each (cut toward zero, the rest to the
  // commission); a league's tie pays nobody. `places` still names both seats.
  bool tie = false;
};

enum class RecordStatus {
  kSettled,
  kAlreadySettled,  // the same record again: acknowledged, nothing moved
  kUnknownSession,
  kVoid,
  kUnlikeFirst,  // differs from the record already settled
  kBadRecord,    // places no permutation of the seats, points of the wrong count or range, a tie
                 // at other than two seats
};

struct SessionSeat {
  int64_t player_id = 0;  // 0 = computer seat
  int place = 0;          // 1-based once settled, 0 before
};

struct SessionView {
  int64_t id = 0;
  std::string state;  // "open", "settled" or "void"
  std::string kind;
  std::string ref;
  std::string game;  // "ludo" or "cricket"
  int64_t stake = 0;
  int64_t prize = 0;
  int winner_seat = -1;
  bool tie = false;  // settled as a tie: both seats shared the prize (none in a league)
  std::vector<SessionSeat> seats;
};

class GameSessions {
 public:
  GameSessions(Store& store, int64_t commission_micro_percent)
      : store_(store), commission_(commission_micro_percent) {}

  // One transaction: every stake charged or none. A repeat of the same key with the same
  // content answers the session it opened, whatever its state; the key with other content
  // is kKeyReused, whatever its state.
  OpenOutcome Open(const GameOpen& open, int64_t now);
  // Keeps an open session from being voided. False when it is not open; one already
  // unrenewed for `void_after` is voided then, not revived.
  bool Renew(int64_t session_id, int64_t now, int64_t void_after);
  // Settles once; an open session already older than `void_after` is voided first.
  RecordStatus Record(const GameRecord& record, int64_t now, int64_t void_after);
  // Voids every open session unrenewed for `void_after` seconds, refunding each stake once;
  // returns how many.
  int VoidStale(int64_t now, int64_t void_after);

  std::optional<SessionView> Find(int64_t session_id);
  // An operator-set prize for a contest or challenge of `game`; only a session of that game
  // may name it.
  void SetFixedPrize(const std::string& kind, const std::string& ref, int64_t prize,
                     const std::string& game = "ludo");
  // The leagues a league session may name; set before the first Open.
  void SetLeagues(std::set<std::string> ids) { leagues_ = std::move(ids); }
  // Where the sessions of contests, challenges, tournaments and leagues check their table and
  // report their end; set before the first Open.
  void SetCompetitions(Competitions* competitions) { competitions_ = competitions; }

 private:
  bool VoidOne(Db& db, int64_t session_id, int64_t now);
  // Whether the session opened under `key` carries the content of `open`.
  bool SameOpen(Db& db, const DbRow& earlier, const GameOpen& open);

  Store& store_;
  int64_t commission_;
  std::set<std::string> leagues_;
  Competitions* competitions_ = nullptr;
};

}  // namespace api
