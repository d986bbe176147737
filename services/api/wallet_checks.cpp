/*
 * Tests form values by shape alone, without touching the store or changing the text. Each check
 * takes a pointer that may be null, and an absent field fails the format checks instead of needing
 * a test by the caller. Length is tested before the characters, so long input is refused without a
 * scan.
 */
#include "api/wallet_checks.h"

namespace api::wallet {

std::optional<int64_t> StrictAmount(const std::string* text) {
  // Refusing a first '0' rules out both "0" and "007". Twelve digits stay below 10^12, so the sum
  // below cannot overflow int64_t.
  if (text == nullptr || text->empty() || text->size() > 12 || (*text)[0] == '0')
    return std::nullopt;
  int64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

bool IsOrderId(const std::string* s) {
  if (s == nullptr || s->size() != 32) return false;
  for (char c : *s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsPaymentId(const std::string* s) {
  if (s == nullptr || s->empty() || s->size() > 64) return false;
  for (char c : *s) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsDigits(const std::string* s, size_t min, size_t max) {
  if (s == nullptr || s->size() < min || s->size() > max) return false;
  for (char c : *s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsIfsc(const std::string* s) {
  if (s == nullptr || s->size() != 11) return false;
  for (size_t i = 0; i < 11; ++i) {
    const char c = (*s)[i];
    const bool upper = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if (i < 4 && !upper) return false;
    if (i == 4 && c != '0') return false;
    if (i > 4 && !upper && !digit) return false;
  }
  return true;
}

bool IsUpiId(const std::string* s) {
  if (s == nullptr || s->size() < 3 || s->size() > 100) return false;
  const size_t at = s->find('@');
  // Needs text on both sides of the '@': "@bank" and "shop@" fail.
  if (at == 0 || at == std::string::npos || at + 1 == s->size()) return false;
  if (s->find('@', at + 1) != std::string::npos) return false;
  for (char c : *s) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    c == '.' || c == '_' || c == '-' || c == '@';
    if (!ok) return false;
  }
  return true;
}

bool IsName(const std::string* s) {
  if (Blank(s) || s->size() > 100) return false;
  // Unsigned, so bytes of 0x80 and above, as in UTF-8 names, are not taken for control characters.
  for (unsigned char c : *s) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool Blank(const std::string* s) {
  return s == nullptr || s->find_first_not_of(' ') == std::string::npos;
}

}  // namespace api::wallet
