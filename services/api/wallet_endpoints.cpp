// Deposits: the order the app makes before the payment page opens, its status, and the
// provider's signed notice, the only thing that credits a deposit. Also the gates of the
// deployment mode and of the wallet's secrets.
#include <spdlog/spdlog.h>

#include <ctime>
#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"
#include "api/wallet_checks.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

// Seconds a notice's time may differ from this server's clock, in either direction.
constexpr int64_t kNoticeWindowSeconds = 300;
constexpr const char* kPracticeText = "Not available in practice mode";

svc::HttpResponse Status(const char* status, int code) {
  return Answer(json{{"status", status}}, code);
}

}  // namespace

// A configured payment_notify_url wins. Otherwise the notice goes to this process over loopback,
// so the port must be known before notify_url_ can be built.
void ApiService::SetOwnPort(unsigned short port) {
  notify_url_ = settings_.payment_notify_url.empty()
                    ? "http://127.0.0.1:" + std::to_string(port) + "/api/payment/notify"
                    : settings_.payment_notify_url;
}

// False means the reply has been sent, so the caller must return without answering again. Practice
// mode is tested first and answers 403 even when a payment secret is set.
bool ApiService::PaymentsOpen(svc::HttpReply& reply) {
  if (settings_.mode == "practice") {
    reply(Answer(
        json{{"message", kPracticeText}, {"notice", kPracticeText}, {"status", "practice"}}, 403));
    return false;
  }
  // Without a secret no notice could be checked, so new orders are refused as well as notices.
  if (settings_.payment_secret.empty()) {
    reply(Answer(json{{"message", "Payments Not Configured"}, {"status", "unavailable"}}, 503));
    return false;
  }
  return true;
}

// Gate of UpdateBank and Withdraw. Both dereference sealer_ with no test of their own, so they
// must pass here first.
bool ApiService::PayoutsOpen(svc::HttpReply& reply) {
  if (settings_.mode == "practice") {
    reply(Answer(
        json{{"message", kPracticeText}, {"notice", kPracticeText}, {"status", "practice"}}, 403));
    return false;
  }
  if (!sealer_) {
    reply(Answer(json{{"message", "Wallet Not Configured"}, {"notice", "Wallet Not Configured"}},
                 503));
    return false;
  }
  return true;
}

// Pays the player the practice grant at most once per UTC day. The set in memory only spares the
// store repeated calls; the movement's key is what prevents a second payment.
void ApiService::GrantPracticeDay(int64_t player_id) {
  if (settings_.practice_daily_grant == 0) return;
  const int64_t now = clock_();
  // Whole days since the epoch, in UTC: 172799 / 86400 is day 1 and 172800 / 86400 is day 2. The
  // first call of a new day empties the set.
  const int64_t day = now / 86400;
  {
    std::lock_guard<std::mutex> lock(grants_mutex_);
    if (day != grants_day_) {
      grants_day_ = day;
      granted_today_.clear();
    }
    // The lock is released before the store is called. Two calls for one player may therefore both
    // get past this test, and the shared key lets one of them apply.
    if (granted_today_.count(player_id) != 0) return;
  }
  std::time_t t = static_cast<std::time_t>(now);
  std::tm tm{};
  // UTC again, so the date in the key changes at the same second as `day`.
  gmtime_r(&t, &tm);
  char date[16];
  std::strftime(date, sizeof date, "%Y%m%d", &tm);
  // Keyed by player and day: another node, or this one restarted, grants nothing more.
  MoveStatus status =
      store_.PayPlayer("practice:" + std::to_string(player_id) + ":" + date, kHouseGrant, player_id,
                       settings_.practice_daily_grant, "practice_grant", now);
  // kAlreadyApplied counts as granted too, so after a restart the set fills again without new
  // payments. With other results the player stays out of the set and the next call tries again.
  if (status == MoveStatus::kApplied || status == MoveStatus::kAlreadyApplied) {
    std::lock_guard<std::mutex> lock(grants_mutex_);
    // Another call may have moved grants_day_ on while this movement was made. Adding the player
    // then would deny them the new day's grant.
    if (grants_day_ == day) granted_today_.insert(player_id);
  } else {
    spdlog::warn("practice grant for player {} not made ({})", player_id, static_cast<int>(status));
  }
}

// Records a pending order and moves no money; the deposit is credited later, by PaymentNotify.
void ApiService::PaymentCreate(const Call& call, svc::HttpReply& reply) {
  if (!PaymentsOpen(reply)) return;
  auto player = Authorize(call, reply);
  if (!player) return;
  auto amount = wallet::StrictAmount(call.form.Find("amount"));
  if (!amount || *amount > settings_.max_deposit) {
    reply(Message("Invalid Amount"));
    return;
  }
  PaymentOrder order = wallet_.CreateOrder(*player, *amount, clock_());
  reply(Answer(json{{"message", "Order Created"},
                    {"order_id", order.order_id},
                    {"amount", std::to_string(order.amount)}}));
}

void ApiService::PaymentStatus(const Call& call, svc::HttpReply& reply) {
  if (!PaymentsOpen(reply)) return;
  auto player = Authorize(call, reply);
  if (!player) return;
  const std::string* id = call.form.Find("order_id");
  std::optional<PaymentOrder> order;
  // IsOrderId is asked before `id` is dereferenced; a missing or malformed id leaves `order` empty
  // and never reaches the database.
  if (wallet::IsOrderId(id)) order = wallet_.FindOrder(*id);
  // Another player's order is answered as no order at all.
  if (!order || order->player_id != *player) {
    reply(Answer(json{{"message", "Order Not Found"}, {"status", "unknown"}}));
    return;
  }
  reply(Answer(json{{"message", "Order Status"},
                    {"order_id", order->order_id},
                    {"status", order->status},
                    {"amount", std::to_string(order->amount)},
                    {"totalcoin", std::to_string(store_.PlayerBalance(*player))}}));
}

// The checks run from form to signature to time, and the order is touched only after all three. No
// player is authorized here: the signature stands in for a session.
void ApiService::PaymentNotify(const Call& call, svc::HttpReply& reply) {
  if (!PaymentsOpen(reply)) return;
  const svc::Form& f = call.form;
  const std::string* order_id = f.Find("order_id");
  const std::string* payment_id = f.Find("payment_id");
  const std::string* status = f.Find("status");
  const std::string* time = f.Find("time");
  const std::string* signature = f.Find("signature");
  auto amount = wallet::StrictAmount(f.Find("amount"));
  if (!wallet::IsOrderId(order_id) || !wallet::IsPaymentId(payment_id) || !amount ||
      status == nullptr || (*status != "paid" && *status != "failed") ||
      !wallet::IsDigits(time, 1, 12) || signature == nullptr) {
    reply(Status("malformed", 400));
    return;
  }
  // The signature covers the amount as it was sent, so the raw field goes into the text, not the
  // parsed number.
  const std::string text = NoticeText(*order_id, *payment_id, *f.Find("amount"), *status, *time);
  if (!SignatureMatches(settings_.payment_secret, text, *signature)) {
    spdlog::warn("payment notice from {} with a wrong signature", call.request.client_address);
    reply(Status("bad_signature", 401));
    return;
  }
  const int64_t now = clock_();
  // The digit check above allows at most 12 digits, which fit in 64 bits, so stoll can't throw
  // here.
  const int64_t sent = std::stoll(*time);
  // With now = 1000, times from 700 to 1300 pass, while 699 and 1301 are stale.
  if (sent < now - kNoticeWindowSeconds || sent > now + kNoticeWindowSeconds) {
    reply(Status("stale", 401));
    return;
  }
  // A notice that settles the order, or finds it settled, gets 200, so a repeat is no error. The
  // refusals get 404 or 409.
  switch (wallet_.ApplyNotice(*order_id, *payment_id, *amount, *status == "paid", now)) {
    case NoticeResult::kCredited:
      reply(Status("credited", 200));
      return;
    case NoticeResult::kFailed:
      reply(Status("failed", 200));
      return;
    case NoticeResult::kAlready:
      reply(Status("already", 200));
      return;
    case NoticeResult::kUnknownOrder:
      reply(Status("unknown_order", 404));
      return;
    case NoticeResult::kWrongAmount:
      spdlog::warn("payment notice for order {} with another amount", *order_id);
      reply(Status("wrong_amount", 409));
      return;
    case NoticeResult::kPaymentReused:
      spdlog::warn("payment notice for order {} reuses a payment id", *order_id);
      reply(Status("payment_reused", 409));
      return;
  }
}

}  // namespace api
