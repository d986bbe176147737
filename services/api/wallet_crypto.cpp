/*
 * Builds and checks HMAC-SHA256 signatures in hex, seals text with libsodium's secretbox, and
 * masks account details for display. Signing and checking share one MAC routine, and sealed values
 * travel as hex too. Input that fails to decode or authenticate comes back as false or an empty
 * optional, not as an exception.
 */
#include "api/wallet_crypto.h"

#include <sodium.h>

namespace api {

// Joins the five values by newlines in this fixed order. A change of order or separator changes
// the text, and so any MAC taken over it.
std::string NoticeText(std::string_view order_id, std::string_view payment_id,
                       std::string_view amount, std::string_view status, std::string_view time) {
  std::string text;
  for (std::string_view part : {order_id, payment_id, amount, status, time}) {
    if (!text.empty()) text += '\n';
    text += part;
  }
  return text;
}

namespace {

// Uses the init/update/final form because it takes a key of any length; the one-call form expects
// exactly 32 bytes.
void Mac(std::string_view secret, std::string_view message,
         unsigned char out[crypto_auth_hmacsha256_BYTES]) {
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(secret.data()),
                              secret.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()),
                                message.size());
  crypto_auth_hmacsha256_final(&state, out);
}

std::string Hex(const unsigned char* bytes, size_t size) {
  // sodium_bin2hex also writes a closing NUL, hence the extra byte that is dropped afterwards.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, size);
  out.pop_back();
  return out;
}

// Accepts both letter cases and gives nullopt for an odd length or any other character.
std::optional<std::string> Unhex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  for (char c : hex) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return std::nullopt;
  }
  std::string out(hex.size() / 2, '\0');
  size_t got = 0;
  if (sodium_hex2bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), hex.data(),
                     hex.size(), nullptr, &got, nullptr) != 0 ||
      got != out.size()) {
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::string SignHex(std::string_view secret, std::string_view message) {
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  Mac(secret, message, mac);
  return Hex(mac, sizeof mac);
}

bool SignatureMatches(std::string_view secret, std::string_view message,
                      std::string_view signature) {
  // The length has to be settled first: 64 hex characters decode to the 32 bytes that
  // sodium_memcmp reads below.
  if (signature.size() != crypto_auth_hmacsha256_BYTES * 2) return false;
  auto given = Unhex(signature);
  if (!given) return false;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  Mac(secret, message, mac);
  // Compares in constant time, so the timing does not show how many leading bytes matched.
  return sodium_memcmp(mac, given->data(), sizeof mac) == 0;
}

std::optional<Sealer> Sealer::FromHex(std::string_view hex_key) {
  if (hex_key.size() != crypto_secretbox_KEYBYTES * 2) return std::nullopt;
  auto key = Unhex(hex_key);
  if (!key) return std::nullopt;
  Sealer sealer;
  sealer.key_ = std::move(*key);
  return sealer;
}

// The result is hex of nonce (24 bytes), MAC (16), then ciphertext: "hi" gives 42 bytes, 84
// characters. The fresh random nonce makes two seals of the same text differ, so sealed values
// cannot be compared for equality.
std::string Sealer::Seal(std::string_view plain) const {
  std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(box.data());
  randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), bytes,
                        reinterpret_cast<const unsigned char*>(key_.data()));
  return Hex(bytes, box.size());
}

std::optional<std::string> Sealer::Open(std::string_view sealed) const {
  auto box = Unhex(sealed);
  // Without this the subtraction below would wrap around. Exactly 40 bytes is valid and opens to
  // an empty string.
  if (!box || box->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::nullopt;
  const auto* bytes = reinterpret_cast<const unsigned char*>(box->data());
  std::string plain(box->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  // Fails when the key is not the sealing one or a byte was altered.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                 bytes + crypto_secretbox_NONCEBYTES,
                                 box->size() - crypto_secretbox_NONCEBYTES, bytes,
                                 reinterpret_cast<const unsigned char*>(key_.data())) != 0) {
    return std::nullopt;
  }
  return plain;
}

std::string MaskAccountNumber(std::string_view number) {
  if (number.size() < 8) return std::string(number);
  // Keeps the length: "123456789012" becomes "123XXXXX9012".
  return std::string(number.substr(0, 3)) + std::string(number.size() - 7, 'X') +
         std::string(number.substr(number.size() - 4));
}

std::string MaskUpiId(std::string_view upi) {
  const size_t at = upi.find('@');
  if (at == std::string_view::npos) return MaskAccountNumber(upi);
  // Four stars whatever the length, so they do not reveal it: "shop12@bank" becomes "sh****@bank",
  // and "a@bank" becomes "a****@bank".
  return std::string(upi.substr(0, std::min<size_t>(2, at))) + "****" + std::string(upi.substr(at));
}

}  // namespace api
