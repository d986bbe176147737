/*
 * Makes random tokens and numeric codes with libsodium and turns secrets into hex hashes.
 * InitCrypto must succeed before the calls that use libsodium. Tokens and hashes share one shape,
 * 32 bytes written as 64 hex characters, and IsToken checks that shape alone, not whether a token
 * was ever issued.
 */
#include "api/token.h"

#include <sodium.h>

namespace api {

bool InitCrypto() { return sodium_init() >= 0; }

std::string NewToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char buffer[65];
  sodium_bin2hex(buffer, sizeof buffer, bytes, sizeof bytes);
  return std::string(buffer, 64);
}

std::string HashSecret(std::string_view s) {
  unsigned char hash[32];
  crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                     nullptr, 0);
  char buffer[65];
  sodium_bin2hex(buffer, sizeof buffer, hash, sizeof hash);
  return std::string(buffer, 64);
}

std::string RandomDigits(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + randombytes_uniform(10)));
  return out;
}

bool SameSecret(std::string_view a, std::string_view b) {
  // sodium_memcmp takes one length for both texts, so unequal lengths have to be refused first.
  if (a.size() != b.size()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool IsToken(std::string_view s) {
  if (s.size() != 64) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace api
