// The bank withdrawal screen: the bank on file (account number masked), the
// withdrawable winnings ("wincoin" of the details), an amount, and the request.
//
// The screen checks what it can (digits only, within the winnings, at least the
// minimum) and the backend decides: the winnings shown after a request are the ones
// its answer gives. One request at a time: a second tap while one is out does nothing.
#pragma once

#include <string>
#include <string_view>

#include "core/money.h"
#include "platform/task.h"
#include "wallet/panel_controller.h"

namespace wallet {

inline constexpr std::string_view kRequestSent = "Payment Request Successfull";
inline constexpr std::string_view kRequestPending =
    "Previous Request Pending , Please try after some time.";
inline constexpr std::string_view kRequestRefused =
    "Payment Request Unsuccessfull, Please try again.";
inline constexpr std::string_view kNoAnswer =
    "The server did not answer. Check your withdrawals before trying again.";

class Bankwithdraw : public PanelController {
 public:
  Bankwithdraw(const WalletContext& ctx, ui::Node& panel);

  // Shown or the details changed: the bank panel, the winnings.
  void Refresh();
  void Initialize();
  void WithdrawNow();
  bool Sending() const { return sending_; }

  // The masked form the screen shows (see wallet_checks.h).
  static std::string MaskAccountNumber(std::string_view accountNumber);

 private:
  platform::Task SendWithdrawdata(core::Rupees amount);
  void Alert(std::string_view text);

  bool sending_ = false;
  platform::TaskScope tasks_;
};

}  // namespace wallet
