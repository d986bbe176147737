// What the wallet keeps beside the ledger: payment orders and the provider's notices on them,
// the bank on file, withdrawal requests and the operator's decisions, and the histories the
// app lists. Every change of money goes through the Store's player movements, in the same
// transaction as the row that explains it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/store.h"

namespace api {

struct PaymentOrder {
  std::string order_id;
  int64_t player_id = 0;
  int64_t amount = 0;
  std::string status;  // "pending", "paid", "failed"
  int64_t created_at = 0;
};

enum class NoticeResult {
  kCredited,
  kFailed,   // the order is failed now; nothing moved
  kAlready,  // the order was decided before: nothing changed
  kUnknownOrder,
  kWrongAmount,
  kPaymentReused,  // the payment id paid another order
};

struct StoredBank {
  std::string bank_name;
  std::string account_sealed;
  std::string account_masked;
  std::string ifsc;
  std::string holder;
};

// Where a withdrawal goes: the method, and its destination sealed and masked.
struct WithdrawalTarget {
  std::string method;  // "bank", "upi", "paytm"
  std::string bank_name;
  std::string ifsc;
  std::string sealed;
  std::string masked;
};

struct Withdrawal {
  int64_t id = 0;
  int64_t player_id = 0;
  std::string mobile;
  WithdrawalTarget target;
  int64_t amount = 0;
  int status = 0;  // 0 open, 1 paid out, 2 rejected
  int64_t created_at = 0;
};

enum class WithdrawResult { kRequested, kAlreadyRequested, kShort };
enum class Decision { kDone, kAlreadyDecided, kUnknown };

struct GameHistoryRow {
  std::string game;  // "ludo" or "cricket"
  std::string status;
  int64_t bid_amount = 0, win_amount = 0, loss_amount = 0, seat_limit = 0, created_at = 0;
};

class WalletStore {
 public:
  explicit WalletStore(Store& store) : store_(store) {}

  PaymentOrder CreateOrder(int64_t player_id, int64_t amount, int64_t now);
  std::optional<PaymentOrder> FindOrder(const std::string& order_id);
  // A verified notice of the provider. `paid`: the order, when pending and of this amount, is
  // paid and its amount moves to the player's deposit, keyed by the payment id, in one
  // transaction; otherwise the order fails.
  NoticeResult ApplyNotice(const std::string& order_id, const std::string& payment_id,
                           int64_t amount, bool paid, int64_t now);

  void SaveBank(int64_t player_id, const StoredBank& bank, int64_t now);
  std::optional<StoredBank> FindBank(int64_t player_id);

  // The request and its amount moved winnings → held, in one transaction.
  WithdrawResult RequestWithdrawal(int64_t player_id, const WithdrawalTarget& target,
                                   int64_t amount, int64_t now);
  std::vector<Withdrawal> OpenWithdrawals();
  // Approve: held → paid out (status 1). Reject: held → the player's winnings (status 2).
  Decision Decide(int64_t withdrawal_id, bool approve, int64_t now);

  // Newest first, at most `limit` rows.
  std::vector<Withdrawal> Withdrawals(int64_t player_id, int limit);
  std::vector<PaymentOrder> Orders(int64_t player_id, int limit);
  std::vector<GameHistoryRow> Games(int64_t player_id, int limit);

 private:
  Store& store_;
};

}  // namespace api
