// The sandbox payment page: the order and two buttons, served to loopback browsers only. Its
// provider half signs a notice as a payment provider would and posts it to the notice
// endpoint from a worker of its own, then shows the success or failure page.
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"
#include "api/token.h"
#include "api/wallet_checks.h"
#include "common/http_call.h"

namespace api {

using nlohmann::json;

namespace {

bool FromLoopback(const svc::HttpRequest& request) {
  const std::string& a = request.client_address;
  return a == "127.0.0.1" || a == "::1" || a == "::ffff:127.0.0.1";
}

// Phone-sized: the app opens the page in the phone's browser. A banner says no money moves.
constexpr const char* kStyle =
    "body{margin:0;font-family:system-ui,sans-serif;background:#f2f4f7;color:#1d2430}"
    "main{max-width:28rem;margin:0 auto;padding:1.5rem 1rem}"
    ".sandbox{background:#fff4d6;color:#6b4e00;border-radius:.5rem;padding:.5rem .75rem;"
    "font-size:.9rem;margin:0}"
    "h1{font-size:1.6rem;margin:1.25rem 0 1rem}"
    "dl{background:#fff;border-radius:.75rem;padding:1rem;margin:0 0 1.5rem;display:grid;"
    "grid-template-columns:auto 1fr;align-items:baseline;gap:.75rem 1rem;box-shadow:0 1px 3px "
    "rgba(0,0,0,.15)}"
    "dt{color:#5b6472}dd{margin:0;font-weight:600;text-align:right;word-break:break-all}"
    "dd.amount{font-size:1.4rem}dd.id{font:600 .8rem monospace}"
    "form{margin:0 0 .75rem}"
    "button{width:100%;font-size:1.1rem;font-weight:600;padding:.9rem;border-radius:.6rem;"
    "border:2px solid #1a8f4c;background:#1a8f4c;color:#fff;cursor:pointer}"
    "button.fail{background:#fff;color:#b3261e;border-color:#b3261e}"
    "a{color:#1a5fb4}";

// Title, body and head go into the markup unescaped, so callers must pass fixed text or values
// already checked. The title is used twice, for the tab and the heading.
svc::HttpResponse Page(int status, const std::string& title, const std::string& body,
                       const std::string& head = "") {
  return {status,
          "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\"><meta "
          "name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
              title + "</title><style>" + kStyle + "</style>" + head +
              "</head><body><main><p class=\"sandbox\">Sandbox payment: no real money "
              "moves.</p><h1>" +
              title + "</h1>" + body + "</main></body></html>",
          "text/html; charset=utf-8"};
}

// The order's status as the page shows it (the stored one is lowercase).
std::string StatusShown(const std::string& status) {
  if (status == "pending") return "Pending";
  if (status == "paid") return "Paid";
  if (status == "failed") return "Failed";
  return "Unknown";
}

svc::HttpResponse NotHere() {
  return Page(403, "Not available", "<p>The sandbox payment page is served on loopback only.</p>");
}

}  // namespace

void ApiService::PaymentPage(const Call& call, svc::HttpReply& reply) {
  if (!FromLoopback(call.request)) {
    reply(NotHere());
    return;
  }
  if (!PaymentsOpen(reply)) return;
  // Only the order id is read: the amount shown and paid is the order's. The contact data in
  // the query is neither read nor logged.
  auto query = svc::ParseUrlEncoded(call.request.query);
  const std::string* id = query ? query->Find("order_id") : nullptr;
  std::optional<PaymentOrder> order;
  // A query that can't be parsed or lacks the id leaves a null pointer here, so IsOrderId must
  // refuse null before it is dereferenced. These cases end in the same 404 as an unknown order.
  if (wallet::IsOrderId(id)) order = wallet_.FindOrder(*id);
  if (!order) {
    reply(Page(404, "Payment", "<p>No such order.</p>"));
    return;
  }
  // The id is checked hex and the amount an integer: nothing here needs escaping.
  std::string body = "<dl><dt>Order</dt><dd class=\"id\">" + order->order_id +
                     "</dd><dt>Amount</dt><dd class=\"amount\">&#8377; " +
                     std::to_string(order->amount) + "</dd><dt>Status</dt><dd>" +
                     StatusShown(order->status) + "</dd></dl>";
  if (order->status == "pending") {
    // PaymentPay accepts exactly these two words, so change them in both places. The relative
    // action "pay" resolves beside this page's own path.
    for (const char* action : {"confirm", "fail"}) {
      const bool confirm = std::string(action) == "confirm";
      body +=
          "<form method=\"post\" action=\"pay\"><input type=\"hidden\" name=\"order_id\" value=\"" +
          order->order_id + "\"><input type=\"hidden\" name=\"action\" value=\"" + action +
          "\"><button type=\"submit\"" + (confirm ? "" : " class=\"fail\"") + ">" +
          (confirm ? "Confirm payment" : "Fail payment") + "</button></form>";
    }
  } else {
    body += "<p>This order is decided. You can close this page and return to the app.</p>";
  }
  reply(Page(200, "Payment", body));
}

// Plays the provider: builds a signed notice, posts it, and reports what the order became. It does
// not write the order's status itself; that is left to the notice's receiver.
void ApiService::PaymentPay(const Call& call, svc::HttpReply& reply) {
  if (!FromLoopback(call.request)) {
    reply(NotHere());
    return;
  }
  if (!PaymentsOpen(reply)) return;
  const std::string* id = call.form.Find("order_id");
  const std::string* action = call.form.Find("action");
  std::optional<PaymentOrder> order;
  if (wallet::IsOrderId(id)) order = wallet_.FindOrder(*id);
  // The null test has to come before the comparisons that read through the pointer. A bad order
  // and an unknown action get the same answer.
  if (!order || action == nullptr || (*action != "confirm" && *action != "fail")) {
    reply(Page(400, "Payment", "<p>No such order.</p>"));
    return;
  }
  // These strings are made once and used for both the fields and the signature, so the two can't
  // differ: an amount of 250 is sent and signed as "250".
  const std::string amount = std::to_string(order->amount);
  const std::string status = *action == "confirm" ? "paid" : "failed";
  const std::string time = std::to_string(clock_());
  const std::string payment_id = "sbx_" + NewToken().substr(0, 24);
  svc::FormFields notice = {
      {"order_id", order->order_id},
      {"payment_id", payment_id},
      {"amount", amount},
      {"status", status},
      {"time", time},
      {"signature", SignHex(settings_.payment_secret,
                            NoticeText(order->order_id, payment_id, amount, status, time))}};
  // The post waits for its answer, so it runs off the calling thread. The task holds its own
  // copies, as the order and call may be gone by then; `this` is a bare pointer, so the service
  // must outlive queued tasks.
  boost::asio::post(provider_pool_, [this, notice = std::move(notice), order_id = order->order_id,
                                     reply = reply] {
    svc::CallReply sent = svc::PostForm(notify_url_, notice, "", 4096, "payment notice");
    if (sent.status != 200) spdlog::warn("sandbox payment notice answered {}", sent.status);
    std::optional<PaymentOrder> now;
    // A failed lookup must still reach the reply below, or the browser would be left without an
    // answer; `now` stays empty and counts as not paid.
    try {
      now = wallet_.FindOrder(order_id);
    } catch (const std::exception& e) {
      spdlog::error("sandbox payment: {}", e.what());
    }
    // The stored order decides, not the button pressed or the notice's HTTP status: if a confirm's
    // notice was not applied, the order is still pending and the failure page is shown.
    const bool paid = now && now->status == "paid";
    const std::string next = (paid ? "success" : "failed") + std::string("?order_id=") + order_id;
    // The zero-second refresh moves on at once to the relative address, beside "pay"; the link
    // serves browsers that ignore it.
    reply(Page(200, paid ? "Payment Successful" : "Payment Failed",
               "<p><a href=\"" + next + "\">Continue</a></p>",
               "<meta http-equiv=\"refresh\" content=\"0;url=" + next + "\">"));
  });
}

// The order id in the address is not read, so the page proves nothing about an order.
void ApiService::PaymentSuccessPage(const Call&, svc::HttpReply& reply) {
  reply(Page(200, "Payment Successful", "<p>You can close this page and return to the app.</p>"));
}

void ApiService::PaymentFailedPage(const Call&, svc::HttpReply& reply) {
  reply(Page(200, "Payment Failed", "<p>You can close this page and return to the app.</p>"));
}

}  // namespace api
