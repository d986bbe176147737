// The player's histories: games, deposits, withdrawals and the wallet panel's list; newest
// first, at most 100 rows, account numbers masked.
#include <ctime>
#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

// Applies to each query: PaymentHistory makes two, so its answer can hold up to 200 entries.
constexpr int kRows = 100;

// Gives UTC, so 0 becomes "1970-01-01 00:00:00". gmtime_r fills the local struct instead of a
// buffer shared between the request threads.
std::string When(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// Any status other than "paid" and "failed" shows as pending, so a newly added final status would
// need its own line here.
const char* OrderLabel(const std::string& status) {
  if (status == "paid") return "Success";
  if (status == "failed") return "Failed";
  return "Pending";
}

// An empty or unknown game also reads as "Ludo".
const char* GameName(const std::string& game) {
  return game == "cricket" ? "Hand Cricket" : "Ludo";
}

}  // namespace

// Authorize is given the reply as well; without a player the handler just returns and must not
// answer itself. Amounts and the seat limit go out as strings, so a client that expects text would
// break if they became numbers.
void ApiService::GameHistory(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  // Made an array explicitly: with no games the client gets [] where a default json value would be
  // null.
  json rows = json::array();
  for (const GameHistoryRow& g : wallet_.Games(*player, kRows)) {
    rows.push_back({{"game_name", GameName(g.game)},
                    {"seat_limit", std::to_string(g.seat_limit)},
                    {"bid_amount", std::to_string(g.bid_amount)},
                    {"status", g.status},
                    {"Win_amount", std::to_string(g.win_amount)},
                    {"loss_amount", std::to_string(g.loss_amount)},
                    {"playtime", When(g.created_at)}});
  }
  reply(Answer(json{{"message", "Game History"}, {"gamedata", rows}}));
}

// Lists the deposit orders, with their stored status turned into a label by OrderLabel.
void ApiService::TrxHistory(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  json rows = json::array();
  for (const PaymentOrder& o : wallet_.Orders(*player, kRows)) {
    rows.push_back({{"order_id", o.order_id},
                    {"status", OrderLabel(o.status)},
                    {"amount", std::to_string(o.amount)},
                    {"created_at", When(o.created_at)}});
  }
  reply(Answer(json{{"message", "Transaction History"}, {"gamedata", rows}}));
}

// The status goes out here as the stored number, while PaymentHistory sends the same field as a
// string; the two answers have to be kept apart when either changes.
void ApiService::WthHistory(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  json rows = json::array();
  for (const Withdrawal& w : wallet_.Withdrawals(*player, kRows)) {
    rows.push_back({{"created_at", When(w.created_at)},
                    {"bank_name", w.target.bank_name},
                    {"account_number", w.target.masked},
                    {"ifsc_code", w.target.ifsc},
                    {"amount", std::to_string(w.amount)},
                    {"status", w.status},
                    {"payment_method", w.target.method}});
  }
  reply(Answer(json{{"message", "Withdraw History"}, {"gamedata", rows}}));
}

// Reads withdrawals and orders separately and sends them as two lists, not merged by time.
void ApiService::PaymentHistory(const Call& call, svc::HttpReply& reply) {
  auto player = Authorize(call, reply);
  if (!player) return;
  json withdrawals = json::array();
  for (const Withdrawal& w : wallet_.Withdrawals(*player, kRows)) {
    withdrawals.push_back({{"amount", std::to_string(w.amount)},
                           {"payment_method", w.target.method},
                           {"account_number", w.target.masked},
                           {"status", std::to_string(w.status)}});
  }
  json orders = json::array();
  for (const PaymentOrder& o : wallet_.Orders(*player, kRows)) {
    orders.push_back({{"amount", std::to_string(o.amount)},
                      {"txn_id", o.order_id},
                      {"status", OrderLabel(o.status)},
                      {"created_at", When(o.created_at)}});
  }
  // Both must be empty for this short answer, which carries no lists. If just one is empty, the
  // full answer follows with [] in its place.
  if (withdrawals.empty() && orders.empty()) {
    reply(Answer(json{{"notice", "No Any History Found"}}));
    return;
  }
  reply(Answer(json{{"notice", "Player Withdraw & Transaction History"},
                    {"withdrawhistory", withdrawals},
                    {"transactionhistory", orders}}));
}

}  // namespace api
