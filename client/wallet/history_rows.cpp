/*
 * Turns JSON entries from the backend into display text and colours, without touching the screen
 * or keeping state. Fields are read leniently: Text gives an empty string for a missing one, so a
 * row is still made; the exception is the status in MakeWithdrawalRow, which must be an integer.
 * The row makers return separate cells, while WalletHistoryText joins two lists into a single
 * block.
 */
#include "wallet/history_rows.h"

#include "core/money.h"
#include "wallet/wallet_checks.h"

namespace wallet {

using platform::Json;

namespace {

std::string Text(const Json& e, const char* name) { return platform::ReadTextOr(e, name, ""); }

// A std::string, because "- " + kRupee needs one operand of that type.
const std::string kRupee(core::kRupeeSign);

}  // namespace

GameRow MakeGameRow(const Json& e) {
  GameRow r;
  r.title.text = Text(e, "game_name");
  r.type.text = "Type : " + Text(e, "seat_limit") + " Players";
  r.entry.text = "Entry : " + Text(e, "bid_amount") + " INR";
  const std::string status = Text(e, "status");
  if (status == "win") {
    r.status = {"Status : Win", kWinGreen};
  } else if (status == "loss") {
    r.status = {"Status : Loss", kLossRed};
  } else {
    r.status = {"Status : Joined", kPlainBlack};
  }
  // The amount follows "Win_amount" and not the status: null or missing gives "NA", the text "0"
  // shows the loss amount in red, and "50" gives "+ ₹ 50" in green.
  const Json* win = platform::FindMember(e, "Win_amount");
  if (win == nullptr || win->is_null()) {
    r.amount = {"NA", kPlainBlack};
  } else if (win->is_string() && win->get<std::string>() == "0") {
    r.amount = {"- " + kRupee + " " + Text(e, "loss_amount"), kLossRed};
  } else {
    r.amount = {"+ " + kRupee + " " + platform::TextOf(*win), kWinGreen};
  }
  r.time.text = Text(e, "playtime");
  return r;
}

DepositRow MakeDepositRow(const Json& e) {
  DepositRow r;
  r.order.text = "Order ID:" + Text(e, "order_id");
  const std::string status = Text(e, "status");
  r.status.text = status;
  // The match is exact, so an unknown status is shown as it came, in the cell's default black.
  if (status == "Success") r.status.color = kWinGreen;
  if (status == "Failed") r.status.color = kLossRed;
  if (status == "Pending") r.status.color = kPendingYellow;
  r.amount.text = kRupee + Text(e, "amount");
  return r;
}

std::optional<WithdrawalRow> MakeWithdrawalRow(const Json& e) {
  const std::optional<std::int64_t> status = platform::ReadInt(e, "status");
  if (!status) return std::nullopt;
  WithdrawalRow r;
  r.details.text = "Date: " + Text(e, "created_at") + "\nBank Name: " + Text(e, "bank_name") +
                   "\n Ac: " + MaskAccountNumber(Text(e, "account_number")) +
                   "\n IFSC: " + Text(e, "ifsc_code");
  r.amount.text = kRupee + Text(e, "amount");
  // Any integer other than 0 and 1 counts as rejected here, whereas WithdrawalStatusLabel gives
  // empty text for a code it does not know.
  if (*status == 0) {
    r.status = {"Processing", kPendingYellow};
  } else if (*status == 1) {
    r.status = {"Success", kWinGreen};
  } else {
    r.status = {"Rejected", kLossRed};
  }
  return r;
}

std::string WithdrawalStatusLabel(std::string_view code) {
  if (code == "0") return " Pending ! ";
  if (code == "1") return " Successfull ! ";
  if (code == "2") return " Rejected ! ";
  return "";
}

std::optional<std::string> WalletHistoryText(const Json& answer) {
  const std::string notice = Text(answer, "notice");
  if (notice == "No Any History Found") return std::string("No Transactions Yet !");
  if (notice != "Player Withdraw & Transaction History") return std::nullopt;
  std::string out;
  const Json* withdrawals = platform::FindArray(answer, "withdrawhistory");
  const Json* transactions = platform::FindArray(answer, "transactionhistory");
  std::size_t shown = 0;
  if (withdrawals != nullptr) {
    for (const Json& w : *withdrawals) {
      if (shown == kMaxHistoryRows) break;
      // shown++ yields the old value, so the heading precedes the first entry only and later ones
      // get a line break; an empty list prints no heading.
      out += shown++ == 0 ? "Withdrawal History \n\n" : "\n";
      out += "Amount : " + Text(w, "amount") + "\nPayment Method : " + Text(w, "payment_method") +
             "\nPayment ID : " + MaskAccountNumber(Text(w, "account_number")) +
             "\nStatus : " + WithdrawalStatusLabel(Text(w, "status"));
    }
  }
  // Counted apart from the withdrawals, so each list has its own limit and the text can hold up to
  // 200 entries.
  std::size_t listed = 0;
  if (transactions != nullptr) {
    for (const Json& t : *transactions) {
      if (listed == kMaxHistoryRows) break;
      out += listed++ == 0 ? "\n\nTransaction History \n\n" : "\n";
      out += "Amount : " + Text(t, "amount") + "\nTransaction ID : " + Text(t, "txn_id") +
             "\nStatus : " + Text(t, "status") + "\nTransaction Date : " + Text(t, "created_at");
    }
  }
  // Reached when the notice announces a history but both lists are empty or absent.
  if (shown == 0 && listed == 0) return std::string(" No Transaction Yet !");
  return out;
}

}  // namespace wallet
