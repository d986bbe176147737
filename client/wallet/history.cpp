/*
 * Loads the wallet history into one text node; Opened blanks it first, while the refresh tap goes
 * straight to ShowHistory.
 */
#include "wallet/history.h"

#include "backend/backend_client.h"
#include "platform/log.h"
#include "platform/ui/node.h"
#include "wallet/history_rows.h"

namespace wallet {

History::History(const WalletContext& ctx, ui::Node& panel)
    : PanelController(ctx, panel), loads_(*ctx.loop) {
  Tap("HistoryRefresh", [this] { ShowHistory(); });
}

std::string History::Status(std::string_view r) { return WithdrawalStatusLabel(r); }

void History::Opened() {
  SetText("HistoryText", "");
  ShowHistory();
}

void History::ShowHistory() {
  // Cancelled first, so an older answer cannot arrive late and overwrite the newer text.
  loads_.CancelAll();
  loads_.Start(Hist());
}

platform::Task History::Hist() {
  backend::BackendClient& b = *Ctx().services.backend;
  std::optional<backend::BackendAnswer> a =
      co_await b.Post("api/payment/history", b.PlayerForm(), loads_.Ref());
  // On failure the text stays: blank after Opened, the previous history after a refresh.
  if (!a || !a->ok || !a->json) {
    platform::Log::Warning("History: the wallet history could not be loaded");
    co_return;
  }
  if (std::optional<std::string> text = WalletHistoryText(*a->json)) SetText("HistoryText", *text);
}

}  // namespace wallet
