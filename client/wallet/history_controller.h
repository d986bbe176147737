// The history screen: three tabs (games, deposits, withdrawals), each a list of rows
// from its endpoint, at most kMaxHistoryRows, in the backend's order (newest first).
//
// A load started while another is out cancels it: the lists are emptied and only
// the new answer's rows are added, and `NoDataFund` speaks for the new list alone.
#pragma once

#include <string_view>

#include "platform/json_reader.h"
#include "platform/task.h"
#include "wallet/panel_controller.h"

namespace wallet {

class HistoryController : public PanelController {
 public:
  enum class Tab { kGame, kDeposit, kWithdraw };

  HistoryController(const WalletContext& ctx, ui::Node& panel);

  // Shown: the games tab loads.
  void Opened();
  void CallGameHistory();
  void CallDepositHistory();
  void CallWithdrawHistorY();
  Tab Current() const { return tab_; }

 private:
  void Load(Tab tab);
  platform::Task GameHistoryList();
  platform::Task DepositHistoryList();
  platform::Task WithdrawHistoryList();
  // Posts `path`; the "gamedata" list of its answer, or nullptr (logged).
  platform::Task List(Tab tab, std::string_view path);
  void ClearLists();
  void Fill(Tab tab, const platform::Json& entries);

  Tab tab_ = Tab::kGame;
  std::optional<platform::Json> answer_;  // the answer whose rows are shown
  platform::TaskScope loads_;             // the one load out: a new one cancels it
};

}  // namespace wallet
