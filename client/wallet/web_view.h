// The deposit screen: an amount typed or picked from a tile, an order made by the
// backend, the payment page opened in the browser, and the payment's status polled
// until the backend says it is paid or failed.
//
// Only the backend's word credits: the page, a success address or Check("P") never
// post an amount for the player; each of them only has the order's status read
// again ("api/payment/status"), and the balance shown is the "totalcoin" that answer
// gives. A tap while an order is being made does nothing, so one tap makes one order.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "platform/main_loop.h"
#include "platform/task.h"
#include "wallet/buy_item_control.h"
#include "wallet/panel_controller.h"

namespace wallet {

inline constexpr std::string_view kCompleteInBrowser = "Complete the payment in your browser";
inline constexpr std::string_view kPaymentNotStarted =
    "The payment could not be started, please try again.";
inline constexpr std::string_view kPaymentNotConfirmed =
    "The payment was not confirmed in time. If you paid, your balance shows it once the bank "
    "confirms.";

class WebView : public PanelController {
 public:
  // Status polls: every 3 seconds of loop time, for 15 minutes at most.
  static constexpr platform::Duration kPollEvery = platform::Seconds(3);
  static constexpr platform::Duration kPollFor = platform::Seconds(15 * 60);
  // The tiles' amounts.
  static constexpr core::Rupees kTileAmounts[] = {100, 200, 500, 1000};

  WebView(const WalletContext& ctx, ui::Node& panel);

  // The screen is shown: the amount is emptied, the message cleared.
  void Opened();
  void Paynow();
  // Checks `amount` as the pay button does, then has the backend make the order.
  void OnOpenWebView(std::string amount);
  // A hosting web view finished loading `url`: logged without its query.
  void OnPageFinished(std::string_view url, int statusCode);
  bool OnShouldClose() { return true; }
  void CheckStatus(std::string_view url);
  void Check(std::string_view type);
  void OpenTerms();
  void OpenPrivacy();
  void OpenAbout();
  void OnClearCacheClicked();
  // Closes the result window (the poll ends with it).
  void ClosePopup();

  std::string pageToOpen;  // the payment page last opened, without its order
  std::string amt = "0";   // the amount of the deposit under way
  std::string orderId;     // the order of the deposit under way
  std::string successURL;
  std::string failURL;
  bool Polling() const { return polling_; }

 private:
  platform::Task CreateOrder(core::Rupees amount);
  platform::Task Poll(std::string order);
  platform::Task addA(std::string win);
  void ShowPopup(const std::string& message);
  void EndPoll();

  std::vector<std::unique_ptr<BuyItemControl>> tiles_;
  bool creating_ = false;
  bool polling_ = false;
  platform::TaskScope orderTasks_;
  platform::TaskScope pollTasks_;  // the poll: ends with the result window
  platform::TaskScope readTasks_;  // status reads of addA
};

}  // namespace wallet
