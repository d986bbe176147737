/*
 * Trims the spaces at a name's ends, then decodes the rest as UTF-8 one code point at a time and
 * refuses at the first one that breaks a rule. The decoder moves the loop's own index, so a single
 * pass both validates the bytes and counts characters, not bytes.
 */
#include "names/player_name.h"

namespace names {

namespace {

// The code point of the UTF-8 sequence at `s[i]`, advancing `i`; nullopt for an invalid,
// overlong or surrogate sequence.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    // Continuation bytes cannot lead, and 0xC0 and 0xC1 could only begin overlong forms.
    return std::nullopt;
  }
  // The caller keeps i below s.size(), so this subtraction cannot wrap; it stops a cut-off
  // sequence from being read past the end.
  if (s.size() - i < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // E0 80 AF would decode to 0x2F, a one-byte character, so it is refused as below 0x800.
  const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
  if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += length;
  return cp;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

}  // namespace

std::optional<std::string> CleanPlayerName(std::string_view raw, std::string* why) {
  const auto refuse = [why](const char* text) -> std::optional<std::string> {
    if (why != nullptr) *why = text;
    return std::nullopt;
  };
  while (!raw.empty() && raw.front() == ' ') raw.remove_prefix(1);
  while (!raw.empty() && raw.back() == ' ') raw.remove_suffix(1);
  if (raw.empty()) return refuse("Name is empty");
  std::size_t characters = 0;
  for (std::size_t i = 0; i < raw.size();) {
    const std::optional<char32_t> cp = NextCodePoint(raw, i);
    if (!cp) return refuse("Name is not valid text");
    if (IsControl(*cp)) return refuse("Name has a control character");
    // "|" parts a name from the id in a room member's nickname.
    if (*cp == '|') return refuse("Name has a |");
    // The 20th character passes; the 21st is refused.
    if (++characters > kMaxNameCharacters) return refuse("Name is longer than 20 characters");
  }
  return std::string(raw);
}

}  // namespace names
