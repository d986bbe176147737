#include "wallet/withdraw_money_script.h"

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "wallet/bankwithdraw.h"
#include "wallet/wallet_checks.h"

namespace wallet {

namespace keys = core::pref_keys;

namespace {

constexpr const char* kToggles[] = {"UPI", "Paytm", "Bank"};

std::string NetBalanceText(core::Rupees amount) {
  return "Net Balance  Rs." + std::to_string(amount);
}

}  // namespace

WithdrawMoneyScript::WithdrawMoneyScript(const WalletContext& ctx, ui::Node& panel)
    : PanelController(ctx, panel), tasks_(*ctx.loop) {
  for (int i = 0; i < 3; ++i) {
    if (ui::Node* t = Find(kToggles[i])) {
      t->on_change = [this, i](bool on) {
        if (on) HandleDropdownInputData(i);
      };
    }
  }
  Tap("saveBtn", [this] { callAPI(); });
  Tap("DialogOk", [this] { Show("WithdrawDialog", false); });
  if (ui::Node* n = Find("withdrawlAmount")) n->max_length = 9;
  if (ui::Node* n = Find("accountNumber")) n->max_length = 64;
  if (ui::Node* n = Find("ifscCode")) n->max_length = 11;
}

void WithdrawMoneyScript::Start() {
  EmptyInputs();
  SetText("MW", "Minimum withdrawal is Rs. " +
                    std::to_string(Ctx().services.prefs->GetInt(keys::kMW, 50)));
  Show("saveBtn", true);
  Show("WithdrawDialog", false);
  SetText("ErrorText", "");
  HandleDropdownInputData(0);
  NetAmount = Game().winCoins;
  SetText("NetAmountText", NetBalanceText(NetAmount));
}

void WithdrawMoneyScript::HandleDropdownInputData(int val) {
  if (val < 0 || val > 2) return;
  for (int i = 0; i < 3; ++i) {
    if (ui::Node* t = Find(kToggles[i])) t->on = i == val;
  }
  static constexpr const char* kHints[] = {"Enter UPI ID", "Enter Paytm number",
                                           "Enter account number"};
  if (ui::Node* n = Find("accountNumber")) n->placeholder = kHints[val];
  Show("bankName", val == 2);
  Show("ifscCode", val == 2);
  SetText("withdrawlAmount", "");
}

bool WithdrawMoneyScript::Toggled(std::string_view name) const {
  ui::Node* n = Find(name);
  return n != nullptr && n->on;
}

WithdrawMoneyScript::Mode WithdrawMoneyScript::Selected() const {
  if (Toggled("Bank")) return Mode::kBank;
  if (Toggled("Paytm")) return Mode::kPaytm;
  if (Toggled("UPI")) return Mode::kUpi;
  return Mode::kNone;
}

void WithdrawMoneyScript::FieldError(std::string_view text) {
  SetText("ErrorText", std::string(text));
}

void WithdrawMoneyScript::Dialog(std::string_view text) {
  SetText("dialogNew", std::string(text));
  Show("WithdrawDialog", true);
  Show("saveBtn", true);
}

void WithdrawMoneyScript::EmptyInputs() {
  for (const char* name : {"withdrawlAmount", "accountNumber", "bankName", "ifscCode"})
    SetText(name, "");
}

void WithdrawMoneyScript::callAPI() {
  if (sending_) return;
  SetText("ErrorText", "");
  if (std::optional<std::string> refusal = MoneyActionRefusal(Game())) {
    Dialog(*refusal);
    return;
  }
  const Mode mode = Selected();
  const std::string amount = TextOf("withdrawlAmount");
  const std::string account = TextOf("accountNumber");
  const std::string bankName = TextOf("bankName");
  const std::string ifsc = TextOf("ifscCode");
  if (amount.empty()) return FieldError("Please Enter Withdrawal Amount");
  if (mode == Mode::kBank && ifsc.empty()) return FieldError("Please Enter IFSC Code");
  if (!account.empty()) {
    if (mode == Mode::kBank && bankName.empty()) return FieldError("Please Enter Bank Name");
    if (mode == Mode::kNone) return FieldError("Please Select Mode Of Withdrawal");
  } else {
    switch (mode) {
      case Mode::kUpi:
        return FieldError("Please Enter UPI Id");
      case Mode::kPaytm:
        return FieldError("Please Enter Paytm Id");
      case Mode::kBank:
        return FieldError("Please Enter Bank Account");
      case Mode::kNone:
        return FieldError("Please Select Mode Of Withdrawal");
    }
  }
  const std::optional<core::Rupees> value = ParseAmount(amount);
  if (!value) return Dialog("Enter numeric amount ");
  const core::Rupees minimum = Ctx().services.prefs->GetInt(keys::kMW, 50);
  if (*value > NetAmount || *value < minimum || *value < 1)
    return Dialog("You don't have enough coins");
  const bool phoneWallet = mode == Mode::kPaytm;
  if ((phoneWallet && (account.size() != 10 || !ParseAmount(account))) ||
      (mode == Mode::kBank && (bankName.empty() || ifsc.empty())))
    return Dialog("Please fill all the details.");
  static constexpr const char* kMethods[] = {"upi", "paytm", "bank"};
  backend::BackendClient& b = *Ctx().services.backend;
  platform::FormFields form = b.PlayerForm();
  form.emplace_back("withdrawmethod", kMethods[static_cast<int>(mode)]);
  form.emplace_back("requestAmount", std::to_string(*value));
  form.emplace_back("ifsc", ifsc);
  form.emplace_back("upi_id", account);
  form.emplace_back("Paytm_ID", account);
  form.emplace_back("account_number", account);
  form.emplace_back("bank_name", bankName);
  sending_ = true;
  Show("saveBtn", false);
  tasks_.Start(WaitForRequest(std::move(form)));
}

platform::Task WithdrawMoneyScript::WaitForRequest(platform::FormFields form) {
  std::optional<backend::BackendAnswer> a =
      co_await Ctx().services.backend->Post("api/amount/withdraw", std::move(form), tasks_.Ref());
  sending_ = false;
  EmptyInputs();
  if (!a || !a->json) {
    platform::Log::Warning("WithdrawMoneyScript: the withdrawal got no answer");
    Dialog(kNoAnswer);
    co_return;
  }
  const std::string notice = platform::ReadTextOr(*a->json, "notice", "");
  if (notice == "Final Amount Update" && a->ok) {
    const std::optional<std::int64_t> win = platform::ReadInt(*a->json, "wincoin");
    if (win) {
      NetAmount = *win;
      Game().winCoins = *win;
    }
    SetText("NetAmountText", NetBalanceText(NetAmount));
    if (std::optional<std::int64_t> total = platform::ReadInt(*a->json, "totalcoin")) {
      Game().TotalCoins = *total;
      Ctx().services.prefs->SetInt(keys::kCoins, *total);
    }
    Dialog(kRequestSent);
    if (Ctx().reloadDetails) Ctx().reloadDetails();
  } else if (notice == "Already Requested") {
    Dialog(kRequestPending);
  } else {
    Dialog(RefusalText(notice, kRequestRefused));
  }
}

}  // namespace wallet
