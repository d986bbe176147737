/*
 * Takes a player's bank details from the entry window, checks them and posts them to the backend.
 * Opened picks between the entry window and the summary of the bank on file; a tap on the save
 * button runs UpdateBank, which refuses at once or starts SendBankdata as a task. The flag
 * sending_ spans that request, so one save is out at a time, and refusals and answers alike reach
 * the player through Alert.
 */
#include "wallet/update_bank_details.h"

#include <cctype>

#include "backend/backend_client.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"
#include "wallet/wallet_checks.h"

namespace wallet {

namespace keys = core::pref_keys;

namespace {

std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 can have, hence the
  // cast first.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

UpdateBankDetails::UpdateBankDetails(const WalletContext& ctx, ui::Node& panel)
    : PanelController(ctx, panel), tasks_(*ctx.loop) {
  Tap("SaveBankButton", [this] { UpdateBank(); });
  Tap("ChangeBankButton", [this] {
    Show("BankDetailsWIndow", true);
    Show("BankOnFile", false);
  });
  Tap("AlertwindowOk", [this] { Show("Alertwindow", false); });
  for (const char* name : {"accountnumber", "reaccountnumber"}) {
    if (ui::Node* n = Find(name)) {
      n->numeric = true;
      // Equal to the longest account number CheckBankDetails accepts, as the 11 below equals its
      // IFSC length; change them together.
      n->max_length = 18;
    }
  }
  if (ui::Node* n = Find("ifsc")) n->max_length = 11;
  Show("Alertwindow", false);
}

void UpdateBankDetails::Opened() {
  const core::GameManager& gm = Game();
  const bool bank = HasBank(gm);
  Show("BankDetailsWIndow", !bank);
  Show("BankOnFile", bank);
  if (bank) SetText("BankOnFileText", gm.bankname + "\n" + MaskAccountNumber(gm.ac_no));
  for (const char* name : {"bankname", "accountnumber", "reaccountnumber", "ifsc", "holdername"})
    SetText(name, "");
}

void UpdateBankDetails::Alert(const std::string& text) {
  SetText("AlertText", text);
  Show("Alertwindow", true);
}

void UpdateBankDetails::UpdateBank() {
  if (sending_) return;
  if (std::optional<std::string> refusal = MoneyActionRefusal(Game())) {
    Alert(*refusal);
    return;
  }
  // The IFSC code is upper-cased for the check and again when it is sent: "abcd0123456" passes and
  // goes out as "ABCD0123456".
  const std::optional<std::string> error =
      CheckBankDetails(TextOf("bankname"), TextOf("accountnumber"), TextOf("reaccountnumber"),
                       Upper(TextOf("ifsc")), TextOf("holdername"));
  if (error) {
    Alert(*error);
    return;
  }
  sending_ = true;
  tasks_.Start(SendBankdata());
}

platform::Task UpdateBankDetails::SendBankdata() {
  backend::BackendClient& b = *Ctx().services.backend;
  platform::FormFields form = b.PlayerForm();
  form.emplace_back("bankname", TextOf("bankname"));
  form.emplace_back("ac_no", TextOf("accountnumber"));
  form.emplace_back("ifsc", Upper(TextOf("ifsc")));
  form.emplace_back("holder", TextOf("holdername"));
  std::optional<backend::BackendAnswer> a =
      co_await b.Post("api/player/updatebank", form, tasks_.Ref());
  // Cleared ahead of the early returns, so a save that failed can be tried again.
  sending_ = false;
  if (!a || !a->json) {
    platform::Log::Warning("UpdateBankDetails: the bank details got no answer");
    Alert(std::string(kBankNotSaved));
    co_return;
  }
  const std::string message = platform::ReadTextOr(*a->json, "message", "");
  // Saving needs both the exact text and the ok flag. Otherwise the backend's message is shown,
  // unless it is empty or longer than 200 bytes.
  if (message != kBankSaved || !a->ok) {
    Alert(message.empty() || message.size() > 200 ? std::string(kBankNotSaved) : message);
    co_return;
  }
  Alert(message);
  Show("BankDetailsWIndow", false);
  // What was saved, until the details bring the bank as the backend keeps it.
  SetText("BankOnFileText", TextOf("bankname") + "\n" + MaskAccountNumber(TextOf("accountnumber")));
  Show("BankOnFile", true);
  Ctx().services.prefs->SetString(keys::kBank2, "1");
  // Emptied only now, because the summary above reads the account number from its field.
  for (const char* name : {"accountnumber", "reaccountnumber"}) SetText(name, "");
  if (Ctx().reloadDetails) Ctx().reloadDetails();
}

}  // namespace wallet
