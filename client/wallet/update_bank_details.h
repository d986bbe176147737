// The bank-details screen: bank name, account number twice, IFSC code and holder,
// checked here and sent to the backend.
//
// Only the answer "Bank Details Updated" saves: the entry window closes and the
// details are loaded again, so the bank on file shows as the backend stored it (its
// account number masked). Any other answer is shown and the entry stays open.
// Account numbers never reach the log.
#pragma once

#include <string_view>

#include "platform/task.h"
#include "wallet/panel_controller.h"

namespace wallet {

inline constexpr std::string_view kBankSaved = "Bank Details Updated";
inline constexpr std::string_view kBankNotSaved =
    "The bank details could not be saved, please try again.";

class UpdateBankDetails : public PanelController {
 public:
  UpdateBankDetails(const WalletContext& ctx, ui::Node& panel);

  // Shown: the entry is open unless a bank is on file (then its summary shows).
  void Opened();
  void UpdateBank();
  bool Sending() const { return sending_; }

 private:
  platform::Task SendBankdata();
  void Alert(const std::string& text);

  bool sending_ = false;
  platform::TaskScope tasks_;
};

}  // namespace wallet
