/*
 * Takes a deposit from a typed or tapped amount to the balance the backend reports. OnOpenWebView
 * checks the amount, CreateOrder gets an order id and opens the payment page through the opener,
 * and Poll asks for the order's status until it is paid, failed or out of beats. Check puts the
 * outcome in the popup, and for a paid order addA reads the status once more and stores the total.
 * The fields amt and orderId carry the current order between these steps, and separate task scopes
 * let the poll be cancelled alone.
 */
#include "wallet/web_view.h"

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/address_opener.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "wallet/wallet_checks.h"

namespace wallet {

namespace keys = core::pref_keys;
using platform::Log;

namespace {

// An order id the backend made: letters, digits, "-" and "_", at most 64.
bool IsOrderId(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

WebView::WebView(const WalletContext& ctx, ui::Node& panel)
    : PanelController(ctx, panel),
      orderTasks_(*ctx.loop),
      pollTasks_(*ctx.loop),
      readTasks_(*ctx.loop) {
  successURL = ctx.services.successUrl;
  // Left empty when no payment site is set, which switches off the failure branch in CheckStatus.
  // Paths are appended directly, so paymentUrl has to end with a slash.
  failURL = ctx.services.paymentUrl.empty() ? "" : ctx.services.paymentUrl + "payment/failed";
  Tap("PayButton", [this] { Paynow(); });
  Tap("TermsButton", [this] { OpenTerms(); });
  Tap("PrivacyButton", [this] { OpenPrivacy(); });
  Tap("AboutButton", [this] { OpenAbout(); });
  Tap("PaymentCloseButton", [this] { ClosePopup(); });
  if (ui::Node* amount = Find("Amount")) {
    amount->numeric = true;
    amount->max_length = 9;
  }
  int i = 0;
  for (core::Rupees a : kTileAmounts) {
    // The index moves on even when a tile is missing, so without "Tile1" the node "Tile2" still
    // gets the third amount.
    ui::Node* tile = Find("Tile" + std::to_string(i++));
    if (tile == nullptr) continue;
    auto control = std::make_unique<BuyItemControl>(
        *tile, [this](std::string amount) { OnOpenWebView(std::move(amount)); });
    control->SetBuyData(std::to_string(a));
    tiles_.push_back(std::move(control));
  }
  Show("Paymentpopup", false);
}

// Clears the texts only; a poll still running for an earlier order goes on.
void WebView::Opened() {
  SetText("Amount", "");
  SetText("StatusText", "");
}

// A typed amount enters where the tiles do, so both pass the same checks.
void WebView::Paynow() { OnOpenWebView(TextOf("Amount")); }

void WebView::OnOpenWebView(std::string amount) {
  if (creating_) return;  // one tap, one order
  if (std::optional<std::string> refusal = MoneyActionRefusal(Game())) {
    SetText("StatusText", *refusal);
    return;
  }
  const AmountCheck check = CheckDepositAmount(amount, Ctx().services.maxDeposit);
  if (check.error) {
    SetText("StatusText", *check.error);
    return;
  }
  if (Ctx().services.paymentUrl.empty()) {
    Log::Warning("WebView: no payment web site is set");
    SetText("StatusText", std::string(kPaymentNotStarted));
    return;
  }
  SetText("StatusText", "");
  // Set before the task starts and cleared when its answer is in; taps in between return at the
  // top.
  creating_ = true;
  orderTasks_.Start(CreateOrder(check.amount));
}

platform::Task WebView::CreateOrder(core::Rupees amount) {
  backend::BackendClient& b = *Ctx().services.backend;
  platform::FormFields form = b.PlayerForm();
  form.emplace_back("amount", std::to_string(amount));
  std::optional<backend::BackendAnswer> a =
      co_await b.Post("api/payment/create", form, orderTasks_.Ref());
  creating_ = false;
  // An answer, its ok flag, a JSON body and an order_id are all needed; without any one of them
  // this is nullopt and the refusal below is shown.
  const std::optional<std::string> id =
      a && a->ok && a->json ? platform::ReadText(*a->json, "order_id") : std::nullopt;
  if (!id || !IsOrderId(*id)) {
    const std::string notice =
        a && a->json ? platform::ReadTextOr(*a->json, "notice", "") : std::string();
    const std::string message =
        a && a->json ? platform::ReadTextOr(*a->json, "message", "") : std::string();
    // The notice goes before the message, and RefusalText lets only the refusals it knows through;
    // other backend text becomes kPaymentNotStarted.
    SetText("StatusText", RefusalText(notice.empty() ? message : notice, kPaymentNotStarted));
    co_return;
  }
  platform::PreferenceStore& prefs = *Ctx().services.prefs;
  // Written from the checked number instead of the typed text, so "0100" is carried on as "100".
  amt = std::to_string(amount);
  orderId = *id;
  pageToOpen = Ctx().services.paymentUrl + "payment/index.php" +
               PaymentPageQuery(prefs.GetString(keys::kPID), amt, prefs.GetString(keys::kGName),
                                prefs.GetString(keys::kGEmail), prefs.GetString(keys::kPhone));
  // The order id joins only the address that is opened; pageToOpen stays without it.
  const std::string page = pageToOpen + "&order_id=" + PercentEncode(orderId);
  // The query carries the player's contact data: only the page itself is logged.
  Log::Info("WebView: opening " + std::string(PageWithoutQuery(page)));
  if (!Ctx().services.opener->Open(page)) {
    SetText("StatusText", std::string(kPaymentNotStarted));
    co_return;
  }
  ShowPopup(std::string(kCompleteInBrowser));
  // Ends the poll of an earlier order, so that two polls do not write to the same popup.
  pollTasks_.CancelAll();
  polling_ = true;
  pollTasks_.Start(Poll(orderId));
}

platform::Task WebView::Poll(std::string order) {
  // Beats counted from the start, so a slow answer does not stretch the bound.
  const platform::TimePoint start = Loop().Now();
  backend::BackendClient& b = *Ctx().services.backend;
  for (std::int64_t beat = 1; beat <= kPollFor / kPollEvery; ++beat) {
    // Beat n is due at start plus n steps. With a step of 5 seconds, an answer to beat 1 that
    // comes at 12 seconds leaves beat 2, due at 10, to go out at once, and beat 3 waits until 15.
    const platform::Duration left = start + beat * kPollEvery - Loop().Now();
    if (left > platform::Duration(0)) co_await pollTasks_.Wait(left);
    platform::FormFields form = b.PlayerForm();
    form.emplace_back("order_id", order);
    std::optional<backend::BackendAnswer> a =
        co_await b.Post("api/payment/status", form, pollTasks_.Ref());
    if (!a || !a->ok || !a->json) continue;  // asked again at the next beat
    const std::string status = platform::ReadTextOr(*a->json, "status", "");
    if (status == "paid" || status == "failed") {
      polling_ = false;
      Check(status == "paid" ? "P" : "F");
      co_return;
    }
  }
  // Reached when the beats run out without a final status. The orderId is kept, so a later addA
  // can still ask about this order.
  polling_ = false;
  SetText("PYSF", std::string(kPaymentNotConfirmed));
  amt = "0";
}

void WebView::ShowPopup(const std::string& message) {
  SetText("PYSF", message);
  Show("Paymentpopup", true);
}

// Both steps are needed: a cancelled Poll does not get to its own reset of polling_.
void WebView::EndPoll() {
  pollTasks_.CancelAll();
  polling_ = false;
}

// Stops the poll but not a status read already started by addA, which runs in readTasks_.
void WebView::ClosePopup() {
  EndPoll();
  Show("Paymentpopup", false);
}

void WebView::OnPageFinished(std::string_view url, int statusCode) {
  Log::Info("WebView: page finished " + std::string(PageWithoutQuery(url)) + " (" +
            std::to_string(statusCode) + ")");
  // The page's own end: the result comes from the backend's status, as always.
  const std::string page(PageWithoutQuery(url));
  const std::string& site = Ctx().services.paymentUrl;
  if (!site.empty() && (page == site + "payment/success" || page == site + "payment/failed"))
    Log::Info("WebView: the payment page reached its end");
}

// Matching the success address changes the popup text only; the balance moves if addA then finds
// the order paid.
void WebView::CheckStatus(std::string_view url) {
  const std::string page(PageWithoutQuery(url));
  if (!successURL.empty() && page == PageWithoutQuery(successURL)) {
    ShowPopup("Payment Successful!");
    readTasks_.Start(addA(amt));
  } else if (!failURL.empty() && page == failURL) {
    ShowPopup("Payment Failed!");
  }
}

// "F" also ends the poll and "P" starts the status read. Any other type leaves the text alone, yet
// the popup is still shown and amt is reset.
void WebView::Check(std::string_view type) {
  if (type == "F") {
    SetText("PYSF", "Payment Failed!");
    EndPoll();
  } else if (type == "P") {
    SetText("PYSF", "Payment Success!");
    readTasks_.Start(addA(amt));
  }
  Show("Paymentpopup", true);
  // The task started above has its own copy of the amount, as addA takes it by value, so this
  // reset does not reach it.
  amt = "0";
}

// Reads the order's status: the balance follows the backend, never the amount here.
platform::Task WebView::addA(std::string win) {
  if (orderId.empty()) co_return;
  Log::Info("WebView: reading the status of a deposit of " + win);
  backend::BackendClient& b = *Ctx().services.backend;
  platform::FormFields form = b.PlayerForm();
  form.emplace_back("order_id", orderId);
  std::optional<backend::BackendAnswer> a =
      co_await b.Post("api/payment/status", form, readTasks_.Ref());
  // Without a usable answer the popup text and the balance stay as they were.
  if (!a || !a->ok || !a->json) co_return;
  const std::string status = platform::ReadTextOr(*a->json, "status", "");
  if (status == "failed") {
    SetText("PYSF", "Payment Failed!");
    EndPoll();
    co_return;
  }
  if (status != "paid") co_return;  // not confirmed yet: the poll goes on
  // A paid order needs no more polling, even when the answer lacks a total.
  EndPoll();
  const std::optional<std::int64_t> total = platform::ReadInt(*a->json, "totalcoin");
  if (!total) co_return;
  // The total in memory and the stored one are set together, so they agree even before the details
  // are loaded again.
  Game().TotalCoins = *total;
  Ctx().services.prefs->SetInt(keys::kCoins, *total);
  if (Ctx().reloadDetails) Ctx().reloadDetails();
}

void WebView::OpenTerms() { Ctx().services.opener->Open(Ctx().services.termsUrl); }

void WebView::OpenPrivacy() { Ctx().services.opener->Open(Ctx().services.privacyUrl); }

void WebView::OpenAbout() {
  if (Ctx().services.appWebUrl.empty()) return;
  Ctx().services.opener->Open(Ctx().services.appWebUrl + "about-us");
}

void WebView::OnClearCacheClicked() { Log::Info("WebView: the browser keeps no cache here"); }

}  // namespace wallet
