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

svc::HttpResponse Page(int status, const std::string& title, const std::string& body) {
  return {status,
          "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
              "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>",
          "text/html; charset=utf-8"};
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
  if (wallet::IsOrderId(id)) order = wallet_.FindOrder(*id);
  if (!order) {
    reply(Page(404, "Payment", "<p>No such order.</p>"));
    return;
  }
  std::string body = "<p>Order " + order->order_id + "</p><p>Amount &#8377; " +
                     std::to_string(order->amount) + "</p><p>Status " + order->status + "</p>";
  if (order->status == "pending") {
    for (const char* action : {"confirm", "fail"}) {
      body +=
          "<form method=\"post\" action=\"pay\"><input type=\"hidden\" name=\"order_id\" value=\"" +
          order->order_id + "\"><input type=\"hidden\" name=\"action\" value=\"" + action +
          "\"><button type=\"submit\">" +
          (std::string(action) == "confirm" ? "Confirm payment" : "Fail payment") +
          "</button></form>";
    }
  }
  reply(Page(200, "Payment", body));
}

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
  if (!order || action == nullptr || (*action != "confirm" && *action != "fail")) {
    reply(Page(400, "Payment", "<p>No such order.</p>"));
    return;
  }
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
  boost::asio::post(provider_pool_, [this, notice = std::move(notice), order_id = order->order_id,
                                     reply = reply] {
    svc::CallReply sent = svc::PostForm(notify_url_, notice, "", 4096, "payment notice");
    if (sent.status != 200) spdlog::warn("sandbox payment notice answered {}", sent.status);
    std::optional<PaymentOrder> now;
    try {
      now = wallet_.FindOrder(order_id);
    } catch (const std::exception& e) {
      spdlog::error("sandbox payment: {}", e.what());
    }
    const bool paid = now && now->status == "paid";
    const std::string next = (paid ? "success" : "failed") + std::string("?order_id=") + order_id;
    reply(Page(200, paid ? "Payment Successful" : "Payment Failed",
               "<meta http-equiv=\"refresh\" content=\"0;url=" + next + "\"><p><a href=\"" + next +
                   "\">Continue</a></p>"));
  });
}

void ApiService::PaymentSuccessPage(const Call&, svc::HttpReply& reply) {
  reply(Page(200, "Payment Successful", "<p>You can close this page and return to the app.</p>"));
}

void ApiService::PaymentFailedPage(const Call&, svc::HttpReply& reply) {
  reply(Page(200, "Payment Failed", "<p>You can close this page and return to the app.</p>"));
}

}  // namespace api
