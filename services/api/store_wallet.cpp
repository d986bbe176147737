// The player's side of the ledger: three accounts per player (deposit, winnings, bonus), the
// order a stake takes them in, where each kind of payment lands, and refunds part by part.
#include "api/db_int.h"
#include "api/store.h"

namespace api {

namespace {

// One account a charge may draw on, with the op_key its movement is written under.
struct Part {
  std::string account;
  std::string key;
};

// A charge's parts in the order it takes them.
std::vector<Part> ChargeParts(const std::string& key, int64_t player_id) {
  // Bonus goes first, then deposit, and winnings last. Charge "k7" writes up to three movements:
  // "k7#b", "k7" and "k7#w". Repeats and refunds find them by building the same keys again, so
  // changing a suffix would cut them off from charges already in the ledger.
  return {{BonusAccount(player_id), key + "#b"},
          {PlayerAccount(player_id), key},
          {WinningsAccount(player_id), key + "#w"}};
}

}  // namespace

// Winnings is the fallback: a kind not named here lands there, so a new kind meant for bonus or
// deposit has to be added above.
std::string PayeeAccount(int64_t player_id, const std::string& kind) {
  if (kind == "signup_bonus" || kind == "refer_bonus" || kind == "practice_grant")
    return BonusAccount(player_id);
  if (kind == "deposit" || kind == "operator_credit") return PlayerAccount(player_id);
  return WinningsAccount(player_id);
}

// Splits one charge over the player's accounts inside the caller's transaction. With bonus 30,
// deposit 50 and winnings 100, a charge of 100 takes 30, 50 and 20. InsufficientFunds may be
// thrown after some parts have moved, so it has to leave the transaction, as it does in
// ChargePlayer, and not be caught within it.
MoveStatus Store::ChargePlayerInTransaction(Db& db, const std::string& key, int64_t player_id,
                                            const std::string& to, int64_t amount,
                                            const std::string& kind, int64_t now) {
  if (amount <= 0) return MoveStatus::kKeyReused;
  // Tested on the whole amount, since the parts are smaller and could each stay under the limit.
  if (amount > kMaxMovement) return MoveStatus::kOverLimit;
  const std::vector<Part> parts = ChargeParts(key, player_id);
  // A repeat: the parts written before, compared as one charge.
  auto earlier = db.Query(
      "SELECT from_account, to_account, amount FROM movements WHERE op_key IN ($1, $2, $3)",
      {parts[0].key, parts[1].key, parts[2].key});
  // Answered before balances are read; otherwise a repeat could fail for funds the first run
  // already took. The split itself is not compared, only accounts, destination and total: parts of
  // 30, 50 and 20 match a repeat of 100, while 90 under that key is kKeyReused.
  if (!earlier.empty()) {
    int64_t sum = 0;
    bool same = true;
    for (const DbRow& e : earlier) {
      sum += ToInt(e[2]);
      same = same && e[1] == to &&
             (e[0] == parts[0].account || e[0] == parts[1].account || e[0] == parts[2].account);
    }
    return same && sum == amount ? MoveStatus::kAlreadyApplied : MoveStatus::kKeyReused;
  }
  // Taken before the balances are read, so the split rests on figures read under the locks. A
  // refund names the same pair of accounts.
  LockAccountsInTransaction(db, {PlayerAccount(player_id), to});
  auto rows = db.Query("SELECT name, balance FROM accounts WHERE name IN ($1, $2, $3)",
                       {parts[0].account, parts[1].account, parts[2].account});
  // All three accounts must exist, even when the first alone could pay.
  if (rows.size() != parts.size()) return MoveStatus::kNoAccount;
  int64_t left = amount;
  for (const Part& part : parts) {
    if (left == 0) break;
    int64_t balance = 0;
    // The query sets no order, so balances are matched by account name.
    for (const DbRow& r : rows) {
      if (r[0] == part.account) balance = ToInt(r[1]);
    }
    const int64_t take = std::min(balance, left);
    // An empty account gets no movement, which is why a charge can have fewer than three.
    if (take == 0) continue;
    MoveStatus status = MoveInTransaction(db, part.key, part.account, to, take, kind, now);
    if (status != MoveStatus::kApplied) return status;
    left -= take;
  }
  // Thrown rather than returned, because earlier parts may already have moved in this transaction.
  if (left > 0) throw InsufficientFunds{};
  return MoveStatus::kApplied;
}

MoveStatus Store::PayPlayerInTransaction(Db& db, const std::string& key, const std::string& from,
                                         int64_t player_id, int64_t amount, const std::string& kind,
                                         int64_t now) {
  if (amount <= 0) return MoveStatus::kKeyReused;
  return MoveInTransaction(db, key, from, PayeeAccount(player_id, kind), amount, kind, now);
}

// Takes the amounts from the ledger, not from the caller: each part goes back to the account it
// came from, under "back:" and its own key, so "k7#w" returns as "back:k7#w". Only movements into
// `from` count; with none there is nothing to refund and the result is kNoAccount.
MoveStatus Store::RefundPlayerInTransaction(Db& db, const std::string& charge_key,
                                            const std::string& from, int64_t player_id,
                                            const std::string& kind, int64_t now) {
  const std::vector<Part> parts = ChargeParts(charge_key, player_id);
  auto taken = db.Query(
      "SELECT op_key, from_account, amount FROM movements WHERE op_key IN ($1, $2, $3)"
      " AND to_account = $4 ORDER BY op_key",
      {parts[0].key, parts[1].key, parts[2].key, from});
  if (taken.empty()) return MoveStatus::kNoAccount;
  LockAccountsInTransaction(db, {PlayerAccount(player_id), from});
  // Stays so when each part was returned before; a single part applied now makes the whole result
  // kApplied.
  MoveStatus result = MoveStatus::kAlreadyApplied;
  for (const DbRow& t : taken) {
    MoveStatus status = MoveInTransaction(db, "back:" + t[0].value_or(""), from, t[1].value_or(""),
                                          ToInt(t[2]), kind, now);
    if (status == MoveStatus::kApplied) {
      result = MoveStatus::kApplied;
    } else if (status != MoveStatus::kAlreadyApplied) {
      return status;
    }
  }
  return result;
}

// The exceptions are caught outside InTransaction, so they pass through it first and only then
// become a status.
MoveStatus Store::ChargePlayer(const std::string& key, int64_t player_id, const std::string& to,
                               int64_t amount, const std::string& kind, int64_t now) {
  auto db = pool_.Acquire();
  try {
    return InTransaction(*db, true, [&] {
      return ChargePlayerInTransaction(*db, key, player_id, to, amount, kind, now);
    });
  } catch (const InsufficientFunds&) {
    return MoveStatus::kInsufficientFunds;
  } catch (const OverLimit&) {
    return MoveStatus::kOverLimit;
  }
}

MoveStatus Store::PayPlayer(const std::string& key, const std::string& from, int64_t player_id,
                            int64_t amount, const std::string& kind, int64_t now) {
  auto db = pool_.Acquire();
  try {
    return InTransaction(*db, true, [&] {
      return PayPlayerInTransaction(*db, key, from, player_id, amount, kind, now);
    });
  } catch (const InsufficientFunds&) {
    return MoveStatus::kInsufficientFunds;
  } catch (const OverLimit&) {
    return MoveStatus::kOverLimit;
  }
}

// Bonus money is included. A player without accounts gives 0, not an error.
int64_t Store::PlayerBalance(int64_t player_id) {
  auto db = pool_.Acquire();
  return ToInt(db->Query(
      "SELECT COALESCE(SUM(balance), 0) FROM accounts WHERE name IN ($1, $2, $3)",
      {PlayerAccount(player_id), WinningsAccount(player_id), BonusAccount(player_id)})[0][0]);
}

// The first claim wins: the row with id 1 is written once and later inserts do nothing. A claim of
// "b" after "a" gets "a" back, so the caller has to compare the result with what it asked for.
std::string Store::ClaimMode(const std::string& mode) {
  auto db = pool_.Acquire();
  return InTransaction(*db, true, [&] {
    db->Query("INSERT INTO store_mode(id, mode) VALUES (1, $1) ON CONFLICT (id) DO NOTHING",
              {mode});
    return db->Query("SELECT mode FROM store_mode WHERE id = 1", {}).at(0)[0].value_or("");
  });
}

// Fills three fields of the audit, with 0 in each when the books agree. The account names are
// spelled out in the SQL and have to stay in step with the functions that build them.
void WalletAudit(Db& db, LedgerAudit* audit) {
  audit->players_without_accounts = ToInt(
      db.Query("SELECT COUNT(*) FROM players p WHERE (SELECT COUNT(*) FROM accounts a WHERE a.name"
               " IN ('player:' || CAST(p.id AS TEXT), 'winnings:' || CAST(p.id AS TEXT),"
               " 'bonus:' || CAST(p.id AS TEXT))) <> 3",
               {})[0][0]);
  // A flag, not a count. If the held account is missing, the comparison is NULL and falls to ELSE,
  // giving 1.
  audit->held_off_requests =
      ToInt(db.Query("SELECT CASE WHEN (SELECT COALESCE(SUM(amount), 0) FROM withdrawals"
                     " WHERE status = 0) = (SELECT balance FROM accounts WHERE name = $1)"
                     " THEN 0 ELSE 1 END",
                     {kHeldWithdrawals})[0][0]);
  // A paid order with no payment_id is counted too, since a NULL key matches no movement.
  audit->orders_off_ledger = ToInt(
      db.Query("SELECT COUNT(*) FROM payment_orders o WHERE o.status = 'paid' AND NOT EXISTS"
               " (SELECT 1 FROM movements m WHERE m.op_key = 'payment:' || o.payment_id"
               " AND m.from_account = $1 AND m.to_account = 'player:' || CAST(o.player_id AS TEXT)"
               " AND m.amount = o.amount)",
               {kHousePayments})[0][0]);
}

}  // namespace api
