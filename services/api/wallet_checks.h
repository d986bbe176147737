// The checks of the wallet's form values: strict amounts, ids, bank and payout details. Each
// takes the field as the form gave it (nullptr when absent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace api::wallet {

// Digits only, no sign, blank or leading zero, at most 12 digits; 0 is not an amount.
std::optional<int64_t> StrictAmount(const std::string* text);
bool IsOrderId(const std::string* s);    // 32 lowercase hex characters
bool IsPaymentId(const std::string* s);  // 1 to 64 of A-Z a-z 0-9 _ -
bool IsDigits(const std::string* s, size_t min, size_t max);
bool IsIfsc(const std::string* s);  // 4 capital letters, "0", 6 capital letters or digits
bool IsUpiId(const std::string* s);
// A name (bank, holder): 1 to 100 bytes, no control characters, not blank only.
bool IsName(const std::string* s);
bool Blank(const std::string* s);  // absent, empty, or blanks only

}  // namespace api::wallet
