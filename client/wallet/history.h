// The wallet history panel: one text block with the withdrawal requests and the
// payment transactions ("api/payment/history"). A load started while another is out
// cancels it.
#pragma once

#include "platform/task.h"
#include "wallet/panel_controller.h"

namespace wallet {

class History : public PanelController {
 public:
  History(const WalletContext& ctx, ui::Node& panel);

  // Shown: the text is emptied and loaded.
  void Opened();
  // Loads again without emptying first.
  void ShowHistory();
  static std::string Status(std::string_view r);

 private:
  platform::Task Hist();
  platform::TaskScope loads_;
};

}  // namespace wallet
