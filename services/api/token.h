// Secrets the service makes: session tokens (32 random bytes as lowercase hex, kept on the
// server only as a hash) and OTP codes, all from libsodium's random source.
#pragma once

#include <string>
#include <string_view>

namespace api {

// Initialises libsodium once; false when it cannot (the service must not start then).
bool InitCrypto();

std::string NewToken();                      // 64 lowercase hex characters
std::string HashSecret(std::string_view s);  // crypto_generichash, 64 lowercase hex characters
std::string RandomDigits(int count);         // each digit uniform 0..9, leading zeros kept
// Equal texts, compared in time independent of where they differ.
bool SameSecret(std::string_view a, std::string_view b);
bool IsToken(std::string_view s);  // 64 lowercase hex characters

}  // namespace api
