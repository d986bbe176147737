/*
 * Sends bank withdrawal requests and shows the bank and the winnings kept in the shared
 * GameManager. A tap reaches WithdrawNow, which checks locally and starts SendWithdrawdata; that
 * task posts the form, writes the balances from the answer back to GameManager and calls Refresh
 * to redraw them. sending_ links the two: WithdrawNow sets it and the task clears it once the wait
 * is over.
 */
#include "wallet/bankwithdraw.h"

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "wallet/wallet_checks.h"

namespace wallet {

namespace keys = core::pref_keys;

Bankwithdraw::Bankwithdraw(const WalletContext& ctx, ui::Node& panel)
    : PanelController(ctx, panel), tasks_(*ctx.loop) {
  Tap("WithdrawNowButton", [this] { WithdrawNow(); });
  Tap("AlertOk", [this] { Show("AlertWindow", false); });
  if (ui::Node* amount = Find("amount")) {
    amount->numeric = true;
    // Nine digits keep the typed amount at 999999999 or less, which fits a 32-bit integer.
    amount->max_length = 9;
  }
  Show("AlertWindow", false);
}

std::string Bankwithdraw::MaskAccountNumber(std::string_view accountNumber) {
  // The wallet:: prefix is needed: without it the name finds this member and the call recurses
  // without end.
  return wallet::MaskAccountNumber(accountNumber);
}

void Bankwithdraw::Refresh() {
  const core::GameManager& gm = Game();
  const bool bank = HasBank(gm);
  Show("BankVerifyBtn", !bank);
  Show("VerifiedWindow", bank);
  SetText("bankname", bank ? gm.bankname : "");
  SetText("ac_no", bank ? MaskAccountNumber(gm.ac_no) : "");
  SetText("winbalance", core::FormatRupees(gm.winCoins));
  SetText("MinimumText", std::string(kMinimumWithdraw) +
                             std::to_string(Ctx().services.prefs->GetInt(keys::kMW, 0)));
}

void Bankwithdraw::Initialize() {
  SetText("alerttext", std::string(kMinimumWithdraw) +
                           std::to_string(Ctx().services.prefs->GetInt(keys::kMW, 0)));
  SetText("amount", "");
  Refresh();
}

void Bankwithdraw::Alert(std::string_view text) {
  SetText("alerttext", std::string(text));
  Show("AlertWindow", true);
}

void Bankwithdraw::WithdrawNow() {
  if (sending_) return;
  if (std::optional<std::string> refusal = MoneyActionRefusal(Game())) {
    Alert(*refusal);
    return;
  }
  if (!HasBank(Game())) return;  // the bank entry is what shows then
  const AmountCheck check = CheckBankWithdraw(TextOf("amount"), Game().winCoins,
                                              Ctx().services.prefs->GetInt(keys::kMW, 50));
  if (check.error) {
    Alert(*check.error);
    return;
  }
  // Set before the task starts, so the task's own reset cannot come first and leave the flag stuck
  // at true.
  sending_ = true;
  tasks_.Start(SendWithdrawdata(check.amount));
}

platform::Task Bankwithdraw::SendWithdrawdata(core::Rupees amount) {
  const core::GameManager& gm = Game();
  backend::BackendClient& b = *Ctx().services.backend;
  platform::FormFields form = b.PlayerForm();
  form.emplace_back("withdrawmethod", "bank");
  form.emplace_back("requestAmount", std::to_string(amount));
  form.emplace_back("ifsc", gm.ifsc);
  form.emplace_back("wallet_number", gm.holdername);
  // The backend names the stored account by the masked number it gave.
  form.emplace_back("account_number", gm.ac_no);
  form.emplace_back("bank_name", gm.bankname);
  std::optional<backend::BackendAnswer> a =
      co_await b.Post("api/amount/withdraw", form, tasks_.Ref());
  // Cleared before the answer is looked at, so the early exit below also leaves the button usable.
  sending_ = false;
  // A refusal may come with an error status and still say why.
  if (!a || !a->json) {
    platform::Log::Warning("Bankwithdraw: the withdrawal got no answer");
    // The request may have arrived even though no usable answer came back, so the text asks for a
    // check before a retry.
    Alert(kNoAnswer);
    co_return;
  }
  const std::string notice = platform::ReadTextOr(*a->json, "notice", "");
  if (notice == "Final Amount Update" && a->ok) {
    // The two balances are read separately, and one that is missing keeps its old value. With
    // winCoins at 500 and a "wincoin" of 300 in the answer, Refresh shows 300; nothing is
    // subtracted here.
    if (std::optional<std::int64_t> win = platform::ReadInt(*a->json, "wincoin"))
      Game().winCoins = *win;
    if (std::optional<std::int64_t> total = platform::ReadInt(*a->json, "totalcoin")) {
      Game().TotalCoins = *total;
      Ctx().services.prefs->SetInt(keys::kCoins, *total);
    }
    SetText("amount", "");
    Refresh();
    Alert(kRequestSent);
    if (Ctx().reloadDetails) Ctx().reloadDetails();
  } else if (notice == "Already Requested") {
    Alert(kRequestPending);
  } else {
    Alert(RefusalText(notice, kRequestRefused));
  }
}

}  // namespace wallet
