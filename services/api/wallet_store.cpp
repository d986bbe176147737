/*
 * Writes the wallet's rows, and the money movements that belong to them, over pooled connections.
 * Each writing method runs its statements in one transaction, so a row and its movement stand or
 * fall together. An order goes from pending to paid or failed in ApplyNotice. A withdrawal goes
 * from open to paid out or rejected in Decide, and its amount waits in the held account until
 * then. Both start only from the undecided status, so a repeated call moves nothing. The finding
 * and listing methods are single queries.
 */
#include "api/wallet_store.h"

#include "api/db_int.h"
#include "api/token.h"

namespace api {

namespace {

// Query parameters are passed as text, which is why the SQL casts them back to BIGINT.
std::string Str(int64_t value) { return std::to_string(value); }

// Thrown to roll a notice's transaction back with its answer.
struct Refused {
  // What ApplyNotice returns once the transaction has been undone.
  NoticeResult result;
};

// WithdrawalFrom reads these columns by position, so a change of order here needs the same change
// there. A query using them must name withdrawals `w` and players `p`.
constexpr const char* kWithdrawalColumns =
    "w.id, w.player_id, p.mobile, w.method, w.bank_name, w.ifsc, w.destination_sealed,"
    " w.destination_masked, w.amount, w.status, w.created_at";

// Needs the connection because bank_name was stored through its EncodeBytes and must be decoded by
// the same rules. Null text columns become empty strings.
Withdrawal WithdrawalFrom(Db& db, const DbRow& r) {
  Withdrawal w;
  w.id = ToInt(r[0]);
  w.player_id = ToInt(r[1]);
  w.mobile = r[2].value_or("");
  // Filled in the order of WithdrawalTarget's fields: method, bank name, IFSC, sealed, masked.
  w.target = {r[3].value_or(""), db.DecodeBytes(r[4].value_or("")), r[5].value_or(""),
              r[6].value_or(""), r[7].value_or("")};
  w.amount = ToInt(r[8]);
  w.status = static_cast<int>(ToInt(r[9]));
  w.created_at = ToInt(r[10]);
  return w;
}

}  // namespace

// The returned order is built here and not read back, so its status and time must stay the same as
// those in the INSERT.
PaymentOrder WalletStore::CreateOrder(int64_t player_id, int64_t amount, int64_t now) {
  auto db = store_.Pool().Acquire();
  // 128 random bits: an order id cannot be guessed, so the page can be opened by it alone.
  PaymentOrder order{NewToken().substr(0, 32), player_id, amount, "pending", now};
  InTransaction(*db, true, [&] {
    db->Query(
        "INSERT INTO payment_orders(order_id, player_id, amount, status, created_at)"
        " VALUES ($1, CAST($2 AS BIGINT), CAST($3 AS BIGINT), 'pending', CAST($4 AS BIGINT))",
        {order.order_id, Str(player_id), Str(amount), Str(now)});
  });
  return order;
}

// Returns the order whoever owns it; the caller has to compare player_id.
std::optional<PaymentOrder> WalletStore::FindOrder(const std::string& order_id) {
  auto db = store_.Pool().Acquire();
  auto rows = db->Query(
      "SELECT order_id, player_id, amount, status, created_at FROM payment_orders"
      " WHERE order_id = $1",
      {order_id});
  if (rows.empty()) return std::nullopt;
  const DbRow& r = rows[0];
  return PaymentOrder{r[0].value_or(""), ToInt(r[1]), ToInt(r[2]), r[3].value_or(""), ToInt(r[4])};
}

// Decides a pending order once. Early returns come before any write, so they commit nothing; a
// refusal after the order was updated has to be thrown instead.
NoticeResult WalletStore::ApplyNotice(const std::string& order_id, const std::string& payment_id,
                                      int64_t amount, bool paid, int64_t now) {
  auto db = store_.Pool().Acquire();
  try {
    return InTransaction(*db, true, [&] {
      // Locked until decided: two notices for one order take their turns.
      auto rows = db->Query(std::string("SELECT player_id, amount, status FROM payment_orders"
                                        " WHERE order_id = $1") +
                                db->RowLock(),
                            {order_id});
      if (rows.empty()) return NoticeResult::kUnknownOrder;
      const int64_t player = ToInt(rows[0][0]);
      // Tested before the status, so a notice with a different amount is reported as such even
      // when the order is already decided.
      if (ToInt(rows[0][1]) != amount) return NoticeResult::kWrongAmount;
      // Must come before the payment id test below. A repeated paid notice would otherwise find
      // its own order under that id and be answered kPaymentReused instead of kAlready.
      if (rows[0][2].value_or("") != "pending") return NoticeResult::kAlready;
      // A failed order keeps no payment id. Its status is final here: a later paid notice gets
      // kAlready.
      if (!paid) {
        db->Query(
            "UPDATE payment_orders SET status = 'failed', decided_at = CAST($2 AS BIGINT)"
            " WHERE order_id = $1",
            {order_id, Str(now)});
        return NoticeResult::kFailed;
      }
      // The row lock covers this order only, so the id is looked up across all orders. If order A
      // was paid with id P, a notice for order B with P stops here, and B stays pending.
      if (!db->Query("SELECT 1 FROM payment_orders WHERE payment_id = $1", {payment_id}).empty())
        return NoticeResult::kPaymentReused;
      db->Query(
          "UPDATE payment_orders SET status = 'paid', payment_id = $2,"
          " decided_at = CAST($3 AS BIGINT) WHERE order_id = $1",
          {order_id, payment_id, Str(now)});
      // Keyed by the payment id rather than the order id, so one payment is credited once even if
      // two orders name it at the same moment.
      MoveStatus moved = store_.PayPlayerInTransaction(*db, "payment:" + payment_id, kHousePayments,
                                                       player, amount, "deposit", now);
      // The order is already marked paid in this transaction. Returning would commit that without
      // a deposit; throwing takes the update back and leaves the order pending.
      if (moved != MoveStatus::kApplied) throw Refused{NoticeResult::kPaymentReused};
      return NoticeResult::kCredited;
    });
  } catch (const Refused& r) {
    return r.result;
  }
}

// One row per player: a second save replaces every detail of the first. The free-text names go
// through EncodeBytes, and FindBank reverses it.
void WalletStore::SaveBank(int64_t player_id, const StoredBank& bank, int64_t now) {
  auto db = store_.Pool().Acquire();
  InTransaction(*db, true, [&] {
    db->Query(
        "INSERT INTO bank_details(player_id, bank_name, account_sealed, account_masked, ifsc,"
        " holder, updated_at) VALUES (CAST($1 AS BIGINT), $2, $3, $4, $5, $6, CAST($7 AS BIGINT))"
        " ON CONFLICT (player_id) DO UPDATE SET bank_name = excluded.bank_name,"
        " account_sealed = excluded.account_sealed, account_masked = excluded.account_masked,"
        " ifsc = excluded.ifsc, holder = excluded.holder, updated_at = excluded.updated_at",
        {Str(player_id), db->EncodeBytes(bank.bank_name), bank.account_sealed, bank.account_masked,
         bank.ifsc, db->EncodeBytes(bank.holder), Str(now)});
  });
}

// The account number comes back still sealed; opening it is left to the caller, who has the key.
std::optional<StoredBank> WalletStore::FindBank(int64_t player_id) {
  auto db = store_.Pool().Acquire();
  auto rows = db->Query(
      "SELECT bank_name, account_sealed, account_masked, ifsc, holder FROM bank_details"
      " WHERE player_id = CAST($1 AS BIGINT)",
      {Str(player_id)});
  if (rows.empty()) return std::nullopt;
  const DbRow& r = rows[0];
  return StoredBank{db->DecodeBytes(r[0].value_or("")), r[1].value_or(""), r[2].value_or(""),
                    r[3].value_or(""), db->DecodeBytes(r[4].value_or(""))};
}

// Allows one open request per player. The row is inserted before the money moves because its id is
// part of the movement's key.
WithdrawResult WalletStore::RequestWithdrawal(int64_t player_id, const WithdrawalTarget& target,
                                              int64_t amount, int64_t now) {
  auto db = store_.Pool().Acquire();
  try {
    return InTransaction(*db, true, [&] {
      // The player's accounts and the held account locked first: one request at a time.
      store_.LockAccountsInTransaction(*db, {PlayerAccount(player_id), kHeldWithdrawals});
      // Runs under the locks taken above, so two requests sent together can't both find nothing
      // open. Once a request is decided its status is no longer 0 and a new one is allowed.
      if (!db->Query("SELECT id FROM withdrawals WHERE player_id = CAST($1 AS BIGINT)"
                     " AND status = 0",
                     {Str(player_id)})
               .empty()) {
        return WithdrawResult::kAlreadyRequested;
      }
      auto id = db->Query(
          "INSERT INTO withdrawals(player_id, method, amount, bank_name, ifsc,"
          " destination_sealed, destination_masked, status, created_at) VALUES (CAST($1 AS"
          " BIGINT), $2, CAST($3 AS BIGINT), $4, $5, $6, $7, 0, CAST($8 AS BIGINT)) RETURNING id",
          {Str(player_id), target.method, Str(amount), db->EncodeBytes(target.bank_name),
           target.ifsc, target.sealed, target.masked, Str(now)});
      MoveStatus moved = store_.MoveInTransaction(*db, "withdraw:" + id.at(0)[0].value_or(""),
                                                  WinningsAccount(player_id), kHeldWithdrawals,
                                                  amount, "withdraw_request", now);
      // Undoes the row inserted above. With winnings of 500 and a request for 600, nothing is left
      // behind, no open request blocks the next try, and the caller gets kShort.
      if (moved != MoveStatus::kApplied) throw InsufficientFunds{};
      return WithdrawResult::kRequested;
    });
  } catch (const InsufficientFunds&) {
    return WithdrawResult::kShort;
  }
}

// The operator's queue, oldest request first.
std::vector<Withdrawal> WalletStore::OpenWithdrawals() {
  auto db = store_.Pool().Acquire();
  std::vector<Withdrawal> out;
  for (const DbRow& r : db->Query(std::string("SELECT ") + kWithdrawalColumns +
                                      " FROM withdrawals w JOIN players p ON p.id = w.player_id"
                                      " WHERE w.status = 0 ORDER BY w.id",
                                  {})) {
    out.push_back(WithdrawalFrom(*db, r));
  }
  return out;
}

Decision WalletStore::Decide(int64_t withdrawal_id, bool approve, int64_t now) {
  auto db = store_.Pool().Acquire();
  return InTransaction(*db, true, [&] {
    const std::string id = Str(withdrawal_id);
    // The status test and the change are one statement. Of two decisions made at once, one gets
    // the row back and the other gets none, so only one goes on to move money.
    auto claimed = db->Query(
        "UPDATE withdrawals SET status = CAST($2 AS INTEGER), decided_at = CAST($3 AS BIGINT)"
        " WHERE id = CAST($1 AS BIGINT) AND status = 0 RETURNING player_id, amount",
        {id, approve ? "1" : "2", Str(now)});
    if (claimed.empty()) {
      // No row was claimed: the id either doesn't exist or belongs to a request that is no longer
      // open. This second look tells which.
      return db->Query("SELECT 1 FROM withdrawals WHERE id = CAST($1 AS BIGINT)", {id}).empty()
                 ? Decision::kUnknown
                 : Decision::kAlreadyDecided;
    }
    const int64_t player = ToInt(claimed[0][0]);
    const int64_t amount = ToInt(claimed[0][1]);
    store_.LockAccountsInTransaction(*db, {PlayerAccount(player), kHeldWithdrawals});
    // Both ways take the amount out of the held account, where RequestWithdrawal put it. The two
    // keys differ by prefix, but the claim above lets only one of them be used for an id.
    MoveStatus moved =
        approve ? store_.MoveInTransaction(*db, "withdraw-paid:" + id, kHeldWithdrawals,
                                           kHousePaidOut, amount, "withdraw_paid", now)
                : store_.PayPlayerInTransaction(*db, "withdraw-back:" + id, kHeldWithdrawals,
                                                player, amount, "withdraw_refund", now);
    // The status was already changed in this transaction; throwing rolls it back, so a withdrawal
    // isn't shown as decided without its movement.
    if (moved != MoveStatus::kApplied) throw DbError("withdrawal " + id + " moved before");
    return Decision::kDone;
  });
}

// Lists requests of every status, unlike OpenWithdrawals. The limit is an int written into the SQL
// as digits, while the player id is bound.
std::vector<Withdrawal> WalletStore::Withdrawals(int64_t player_id, int limit) {
  auto db = store_.Pool().Acquire();
  std::vector<Withdrawal> out;
  for (const DbRow& r : db->Query(std::string("SELECT ") + kWithdrawalColumns +
                                      " FROM withdrawals w JOIN players p ON p.id = w.player_id"
                                      " WHERE w.player_id = CAST($1 AS BIGINT)"
                                      " ORDER BY w.id DESC LIMIT " +
                                      Str(limit),
                                  {Str(player_id)})) {
    out.push_back(WithdrawalFrom(*db, r));
  }
  return out;
}

// Orders made in the same second share created_at; order_id then settles their places, so the list
// comes out the same each time.
std::vector<PaymentOrder> WalletStore::Orders(int64_t player_id, int limit) {
  auto db = store_.Pool().Acquire();
  std::vector<PaymentOrder> out;
  for (const DbRow& r :
       db->Query("SELECT order_id, player_id, amount, status, created_at FROM payment_orders"
                 " WHERE player_id = CAST($1 AS BIGINT) ORDER BY created_at DESC, order_id"
                 " LIMIT " +
                     Str(limit),
                 {Str(player_id)})) {
    out.push_back({r[0].value_or(""), ToInt(r[1]), ToInt(r[2]), r[3].value_or(""), ToInt(r[4])});
  }
  return out;
}

// The game's name is kept with the session, hence the join; the amounts are the player's own row.
std::vector<GameHistoryRow> WalletStore::Games(int64_t player_id, int limit) {
  auto db = store_.Pool().Acquire();
  std::vector<GameHistoryRow> out;
  for (const DbRow& r :
       db->Query("SELECT s.game, h.status, h.bid_amount, h.win_amount, h.loss_amount, h.seat_limit,"
                 " h.created_at FROM game_history h JOIN game_sessions s ON s.id = h.session_id"
                 " WHERE h.player_id = CAST($1 AS BIGINT)"
                 " ORDER BY h.created_at DESC, h.session_id DESC LIMIT " +
                     Str(limit),
                 {Str(player_id)})) {
    out.push_back({r[0].value_or(""), r[1].value_or(""), ToInt(r[2]), ToInt(r[3]), ToInt(r[4]),
                   ToInt(r[5]), ToInt(r[6])});
  }
  return out;
}

}  // namespace api
