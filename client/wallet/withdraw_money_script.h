// The withdrawal form with three payout modes: a UPI id, a phone wallet (a 10-digit
// number) or a bank account typed in for this request.
//
// Field messages go to `ErrorText`; the outcome of a request to the form's dialog.
// The withdrawable amount is the details' "wincoin", then each accepted request's
// answer; the backend decides. One request at a time.
#pragma once

#include <string>
#include <string_view>

#include "core/money.h"
#include "platform/http_client.h"
#include "platform/task.h"
#include "wallet/panel_controller.h"

namespace wallet {

class WithdrawMoneyScript : public PanelController {
 public:
  enum class Mode { kNone = -1, kUpi = 0, kPaytm = 1, kBank = 2 };

  WithdrawMoneyScript(const WalletContext& ctx, ui::Node& panel);

  void Start();
  void HandleDropdownInputData(int val);
  void callAPI();
  bool Sending() const { return sending_; }

  core::Rupees NetAmount = 0;

 private:
  platform::Task WaitForRequest(platform::FormFields form);
  Mode Selected() const;
  bool Toggled(std::string_view name) const;
  void FieldError(std::string_view text);
  void Dialog(std::string_view text);
  void EmptyInputs();

  bool sending_ = false;
  platform::TaskScope tasks_;
};

}  // namespace wallet
