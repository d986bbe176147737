// The wallet's secrets: the payment provider's notice signature (HMAC-SHA-256 with a shared
// secret), the sealing of account numbers and UPI ids at rest (a key kept outside the
// database), and how such numbers are shown.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace api {

// The notice's signed text: its fields in a fixed order, one per line.
std::string NoticeText(std::string_view order_id, std::string_view payment_id,
                       std::string_view amount, std::string_view status, std::string_view time);
// Lowercase hex of HMAC-SHA-256(secret, message).
std::string SignHex(std::string_view secret, std::string_view message);
// True when `signature` is the 64 hex characters of that HMAC; compared in constant time.
bool SignatureMatches(std::string_view secret, std::string_view message,
                      std::string_view signature);

// Seals and opens short texts with a 32-byte key given as 64 hex characters.
class Sealer {
 public:
  // Nullopt unless `hex_key` is 64 hex characters.
  static std::optional<Sealer> FromHex(std::string_view hex_key);
  // Hex of a fresh nonce and the sealed text.
  std::string Seal(std::string_view plain) const;
  // Nullopt for a text not sealed with this key.
  std::optional<std::string> Open(std::string_view sealed) const;

 private:
  std::string key_;
};

// A number of 8 characters or more keeps its first 3 and last 4, the rest X; shorter ones
// are shown as they are.
std::string MaskAccountNumber(std::string_view number);
// A UPI id keeps the first 2 characters of its name and its handle: "ab****@bank".
std::string MaskUpiId(std::string_view upi);

}  // namespace api
