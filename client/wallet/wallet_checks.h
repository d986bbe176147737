// The wallet's rules that need no screen: the checks of every money form, the
// masking of account numbers and the payment page's address.
//
// Every check returns the message the player sees, or nullopt when the input
// passes; amounts are whole rupees written in ASCII digits only ("+5", " 5",
// "5.0" and "٥" are refused), so what is sent is exactly what was checked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/money.h"

namespace core {
class GameManager;
}

namespace wallet {

// "Please fill amount" and the rest: the texts the player reads.
inline constexpr std::string_view kFillAmount = "Please fill amount";
inline constexpr std::string_view kMinimumDeposit = "Minimum Deposit Balance is 1";
inline constexpr std::string_view kWholeAmount = "Enter the amount in whole rupees";
inline constexpr std::string_view kMaximumDeposit = "Maximum Deposit Balance is ";
inline constexpr std::string_view kNotEnoughWin = "You don't have enough win balance.!";
inline constexpr std::string_view kMinimumWithdraw = "Minimum Withdrw Balance is :";
inline constexpr std::string_view kFillAllBank = "Please fill all Details..!";
inline constexpr std::string_view kAccountsDiffer = "Account numbers not matched..!";
inline constexpr std::string_view kBadAccount = "Please enter valid Account Number..!";
inline constexpr std::string_view kBadIfsc = "Please enter valid IFSC Code..!";
inline constexpr std::string_view kNotInPractice = "Not available in practice mode";
inline constexpr std::string_view kModeNotKnown = "Your wallet is still loading, try again";

// The amount when `text` is 1 to 18 ASCII digits, else nullopt.
std::optional<core::Rupees> ParseAmount(std::string_view text);

// 12345678 -> "123X5678": the first 3 and the last 4 characters kept, an X for each
// one between; fewer than 8 characters come back unchanged. Counted in bytes, so a
// number already masked by the backend masks to itself.
std::string MaskAccountNumber(std::string_view number);

// A bank is on file when its name and its account number are both given (not empty,
// not "null").
bool HasBank(const core::GameManager& gm);

// A deposit of `text` rupees, up to `max`: nullopt and the amount, or the message.
struct AmountCheck {
  std::optional<std::string> error;
  core::Rupees amount = 0;
};
AmountCheck CheckDepositAmount(std::string_view text, core::Rupees max);

// The bank withdrawal screen's checks, in their order.
AmountCheck CheckBankWithdraw(std::string_view text, core::Rupees winBalance, core::Rupees minimum);

// The bank-details form's checks, in their order: all five filled, the two account
// numbers alike, 10 to 18 digits, an IFSC code of four letters, a zero and six letters
// or digits (upper case: the caller upper-cases what was typed).
std::optional<std::string> CheckBankDetails(std::string_view bankName, std::string_view account,
                                            std::string_view repeat, std::string_view ifsc,
                                            std::string_view holder);

// Whether the money screens may act: this run's details said "real"; else the message.
std::optional<std::string> MoneyActionRefusal(const core::GameManager& gm);

// The text to show for a refusal the backend answered: its own notice when it is one
// of the refusals it names to the player (practice mode, amount, minimum, winnings,
// bank missing, bad details, wallet or payments not set up), else `fallback`.
std::string RefusalText(std::string_view notice, std::string_view fallback);

// Percent-encoding of a query value: everything but A-Z a-z 0-9 - . _ ~ as %XX.
std::string PercentEncode(std::string_view value);
// The payment page's query ("?Player_ID=...&amount=...&name=...&email=...&phone=...").
std::string PaymentPageQuery(std::string_view playerId, std::string_view amount,
                             std::string_view name, std::string_view email, std::string_view phone);
// `url` without its query and fragment: what may be logged of a page.
std::string_view PageWithoutQuery(std::string_view url);
// The query of `url` as decoded pairs, in order ("+" is a blank, a bad escape kept as is).
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view url);

}  // namespace wallet
