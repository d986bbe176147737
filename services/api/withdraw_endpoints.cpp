// The bank on file and withdrawal requests. Account numbers and UPI ids are sealed before
// they are stored, answered masked, and never written to a log.
#include <nlohmann/json.hpp>

#include "api/api_service.h"
#include "api/endpoint_answers.h"
#include "api/wallet_checks.h"

namespace api {

using nlohmann::json;
using namespace endpoint;

namespace {

// Puts the same text under both keys, unlike Message in the bank replies.
svc::HttpResponse Notice(const std::string& text) {
  return Answer(json{{"notice", text}, {"message", text}});
}

}  // namespace

// Checks the form from blank fields to formats, and the first failure decides the message. Nothing
// is stored unless all four fields pass.
void ApiService::UpdateBank(const Call& call, svc::HttpReply& reply) {
  if (!PayoutsOpen(reply)) return;
  auto player = Authorize(call, reply);
  if (!player) return;
  const svc::Form& f = call.form;
  const std::string* bank = f.Find("bankname");
  const std::string* number = f.Find("ac_no");
  const std::string* ifsc = f.Find("ifsc");
  const std::string* holder = f.Find("holder");
  if (wallet::Blank(bank) || wallet::Blank(number) || wallet::Blank(ifsc) ||
      wallet::Blank(holder)) {
    reply(Message("Please fill all Details..!"));
    return;
  }
  if (!wallet::IsDigits(number, 10, 18)) {
    reply(Message("Please enter valid Account Number..!"));
    return;
  }
  if (!wallet::IsIfsc(ifsc)) {
    reply(Message("Please enter valid IFSC Code..!"));
    return;
  }
  if (!wallet::IsName(bank) || !wallet::IsName(holder)) {
    reply(Message("Please enter valid Details..!"));
    return;
  }
  // The full number goes no further than this call: the store gets its sealed form and a mask,
  // such as 123XXX7890 for 1234567890.
  wallet_.SaveBank(*player,
                   {*bank, sealer_->Seal(*number), MaskAccountNumber(*number), *ifsc, *holder},
                   clock_());
  reply(Message("Bank Details Updated"));
}

// Settles the amount first, then the destination, and only then asks the store to move money.
// Every refusal before that leaves the balance as it was.
void ApiService::Withdraw(const Call& call, svc::HttpReply& reply) {
  if (!PayoutsOpen(reply)) return;
  auto player = Authorize(call, reply);
  if (!player) return;
  const svc::Form& f = call.form;
  const std::string* method = f.Find("withdrawmethod");
  auto amount = wallet::StrictAmount(f.Find("requestAmount"));
  if (!amount) {
    reply(Notice("Invalid Amount"));
    return;
  }
  // At least 1 whatever the setting: min_withdraw of 0 gives 1, and 100 stays 100.
  const int64_t minimum = std::max<int64_t>(1, settings_.min_withdraw);
  if (*amount < minimum) {
    reply(Notice("Minimum Withdraw Amount is " + std::to_string(minimum)));
    return;
  }
  WithdrawalTarget target;
  if (method != nullptr && *method == "bank") {
    const std::string* number = f.Find("account_number");
    auto stored = wallet_.FindBank(*player);
    std::optional<std::string> stored_number;
    // Stays empty when there is no bank on file or the stored text doesn't open with the current
    // key. The stored account can't be used then, even if the number field is blank.
    if (stored) stored_number = sealer_->Open(stored->account_sealed);
    // The masked number the details gave names the stored account, as does the stored
    // number itself; another full number comes with its own IFSC and bank.
    const bool names_stored =
        stored && stored_number &&
        (wallet::Blank(number) || *number == stored->account_masked || *number == *stored_number);
    // With 1234567890 on file, a blank field, 123XXX7890 and 1234567890 all choose it. The bank
    // name and IFSC then come from the store, and those in the form are ignored.
    if (names_stored) {
      target = {"bank", stored->bank_name, stored->ifsc, stored->account_sealed,
                stored->account_masked};
    } else if (wallet::IsDigits(number, 10, 18) && wallet::IsIfsc(f.Find("ifsc")) &&
               wallet::IsName(f.Find("bank_name"))) {
      // Another account is used for this request only; the bank on file stays unchanged.
      target = {"bank", *f.Find("bank_name"), *f.Find("ifsc"), sealer_->Seal(*number),
                MaskAccountNumber(*number)};
    } else {
      reply(Notice(wallet::Blank(number) ? "Please Add Bank Details"
                                         : "Please fill all the details."));
      return;
    }
  } else if (method != nullptr && *method == "upi" && wallet::IsUpiId(f.Find("upi_id"))) {
    const std::string& upi = *f.Find("upi_id");
    // UPI and Paytm have no bank or IFSC, so those two fields stay empty.
    target = {"upi", "", "", sealer_->Seal(upi), MaskUpiId(upi)};
  } else if (method != nullptr && *method == "paytm" &&
             wallet::IsDigits(f.Find("Paytm_ID"), 10, 10)) {
    const std::string& phone = *f.Find("Paytm_ID");
    target = {"paytm", "", "", sealer_->Seal(phone), MaskAccountNumber(phone)};
  } else {
    reply(Notice("Please fill all the details."));
    return;
  }
  // The store checks the winnings under its locks, so no balance is tested beforehand, where it
  // could change before the move.
  switch (wallet_.RequestWithdrawal(*player, target, *amount, clock_())) {
    case WithdrawResult::kAlreadyRequested:
      reply(Notice("Already Requested"));
      return;
    case WithdrawResult::kShort:
      reply(Notice("You don't have enough win balance.!"));
      return;
    case WithdrawResult::kRequested:
      break;
  }
  // Read after the request is committed, so the winnings shown no longer include the held amount.
  // A player without details is shown zeros.
  auto details = store_.Details(*player);
  reply(Answer(json{{"notice", "Final Amount Update"},
                    {"message", "Final Amount Update"},
                    {"wincoin", std::to_string(details ? details->winnings : 0)},
                    {"totalcoin", std::to_string(details ? details->balance : 0)}}));
}

}  // namespace api
