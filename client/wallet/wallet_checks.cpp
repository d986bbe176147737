/*
 * Checks what the player typed into the money forms, masks account numbers, and builds and takes
 * apart page addresses. The functions keep no state between calls. A form check stops at its first
 * failure, so the order of its tests decides which message the player reads. Amounts are converted
 * by ParseAmount alone, whose length limit keeps the arithmetic in range.
 */
#include "wallet/wallet_checks.h"

#include <cctype>

#include "core/game_manager.h"

namespace wallet {

namespace {

// The word "null" counts as blank too, so a bank field holding it is not taken for a bank on file.
bool Blank(std::string_view t) { return t.empty() || t == "null"; }

bool AllDigits(std::string_view t) {
  if (t.empty()) return false;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Turns "+" into a blank and "%41" into "A". An escape needs two hex digits after the sign: with
// "%4" or "%zz" the percent sign is kept and reading goes on at the next character.
std::string Decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

std::optional<core::Rupees> ParseAmount(std::string_view text) {
  // Eighteen nines stay below the signed 64-bit limit of 9223372036854775807, while 19 digits
  // could pass it. Leading zeros count towards the 18.
  if (!AllDigits(text) || text.size() > 18) return std::nullopt;
  core::Rupees v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

std::string MaskAccountNumber(std::string_view number) {
  // Seven characters are kept, so from 8 on at least one is hidden: "1234567890" becomes
  // "123XXX7890".
  if (number.size() < 8) return std::string(number);
  return std::string(number.substr(0, 3)) + std::string(number.size() - 7, 'X') +
         std::string(number.substr(number.size() - 4));
}

bool HasBank(const core::GameManager& gm) { return !Blank(gm.bankname) && !Blank(gm.ac_no); }

AmountCheck CheckDepositAmount(std::string_view text, core::Rupees max) {
  AmountCheck c;
  if (text.empty()) {
    c.error = std::string(kFillAmount);
    return c;
  }
  if (!AllDigits(text)) {
    c.error = std::string(kWholeAmount);
    return c;
  }
  // The text is all digits by now, so nullopt can only mean more than 18 of them and gets the
  // maximum message. With a max of 5000, "0" fails the minimum, "5001" the maximum, and "5000"
  // passes.
  const std::optional<core::Rupees> v = ParseAmount(text);
  if (v && *v == 0) {
    c.error = std::string(kMinimumDeposit);
  } else if (!v || *v > max) {
    c.error = std::string(kMaximumDeposit) + std::to_string(max);
  } else {
    c.amount = *v;
  }
  return c;
}

AmountCheck CheckBankWithdraw(std::string_view text, core::Rupees winBalance,
                              core::Rupees minimum) {
  AmountCheck c;
  if (!AllDigits(text)) {
    c.error = std::string(text.empty() ? kFillAmount : kWholeAmount);
    return c;
  }
  const std::optional<core::Rupees> v = ParseAmount(text);
  // The balance is tested ahead of the minimum: with 50 won and a minimum of 100, "70" is answered
  // with the missing balance. The test against 1 refuses zero even when the minimum is 0.
  if (!v || *v > winBalance) {
    c.error = std::string(kNotEnoughWin);
  } else if (*v < minimum || *v < 1) {
    c.error = std::string(kMinimumWithdraw) + std::to_string(minimum);
  } else {
    c.amount = *v;
  }
  return c;
}

std::optional<std::string> CheckBankDetails(std::string_view bankName, std::string_view account,
                                            std::string_view repeat, std::string_view ifsc,
                                            std::string_view holder) {
  if (bankName.empty() || account.empty() || repeat.empty() || ifsc.empty() || holder.empty())
    return std::string(kFillAllBank);
  // Compared before the format, so two different entries are reported as different even when both
  // are malformed.
  if (account != repeat) return std::string(kAccountsDiffer);
  if (account.size() < 10 || account.size() > 18 || !AllDigits(account))
    return std::string(kBadAccount);
  // The length is tested first, so index 4 exists when it is read. "ABCD0123456" passes: letters
  // at 0 to 3, the zero at 4, letters or digits at 5 to 10. The loop ends at the first character
  // that fails.
  bool ifscOk = ifsc.size() == 11 && ifsc[4] == '0';
  for (std::size_t i = 0; ifscOk && i < ifsc.size(); ++i) {
    const char c = ifsc[i];
    if (i < 4) ifscOk = IsUpperLetter(c);
    if (i > 4) ifscOk = IsUpperLetter(c) || (c >= '0' && c <= '9');
  }
  if (!ifscOk) return std::string(kBadIfsc);
  return std::nullopt;
}

// An unknown mode is refused like practice, with a text of its own, so money actions stay closed
// until the mode is known to be real.
std::optional<std::string> MoneyActionRefusal(const core::GameManager& gm) {
  switch (gm.appMode) {
    case core::AppMode::kReal:
      return std::nullopt;
    case core::AppMode::kPractice:
      return std::string(kNotInPractice);
    case core::AppMode::kUnknown:
      break;
  }
  return std::string(kModeNotKnown);
}

std::string RefusalText(std::string_view notice, std::string_view fallback) {
  static constexpr std::string_view kKnown[] = {kNotInPractice,
                                                "Invalid Amount",
                                                kNotEnoughWin,
                                                "Please Add Bank Details",
                                                "Please fill all the details.",
                                                "Wallet Not Configured",
                                                "Payments Not Configured"};
  for (std::string_view k : kKnown) {
    if (notice == k) return std::string(notice);
  }
  constexpr std::string_view kMinimum = "Minimum Withdraw Amount is ";
  // The amount in this refusal varies, so the prefix is matched and the remainder must parse as an
  // amount: "Minimum Withdraw Amount is 100" is shown, the same text with " only" after it gives
  // the fallback.
  if (notice.size() > kMinimum.size() && notice.size() < kMinimum.size() + 19 &&
      notice.substr(0, kMinimum.size()) == kMinimum && ParseAmount(notice.substr(kMinimum.size())))
    return std::string(notice);
  return std::string(fallback);
}

std::string PercentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : value) {
    // Unsigned, so that the shift and the mask below both give 0 to 15: byte 0xE2 becomes "%E2".
    // The test against 0x80 escapes bytes that a locale might count as letters.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) != 0 && c < 0x80) {
      out += ch;
    } else if (ch == '-' || ch == '.' || ch == '_' || ch == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Each value is encoded on its own, so a "&" inside a name goes out as "%26" and cannot begin
// another parameter.
std::string PaymentPageQuery(std::string_view playerId, std::string_view amount,
                             std::string_view name, std::string_view email,
                             std::string_view phone) {
  return "?Player_ID=" + PercentEncode(playerId) + "&amount=" + PercentEncode(amount) +
         "&name=" + PercentEncode(name) + "&email=" + PercentEncode(email) +
         "&phone=" + PercentEncode(phone);
}

std::string_view PageWithoutQuery(std::string_view url) {
  const std::size_t cut = url.find_first_of("?#");
  return cut == std::string_view::npos ? url : url.substr(0, cut);
}

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view url) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::size_t q = url.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view rest = url.substr(q + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    // Split before decoding, so an escaped "&" or "=" stays part of its value. "?a=1&b&&c=x=y"
    // gives (a, 1), (b, empty), (empty, empty) and (c, x=y).
    const std::string_view pair = rest.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) {
      out.emplace_back(Decode(pair), "");
    } else {
      out.emplace_back(Decode(pair.substr(0, eq)), Decode(pair.substr(eq + 1)));
    }
    if (amp == std::string_view::npos) break;
    rest = rest.substr(amp + 1);
  }
  return out;
}

}  // namespace wallet
