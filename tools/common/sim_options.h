// Reading the simulators' command-line values (ludo-sim, cricket-sim): whole numbers in a
// range and chances from 0 to 1, each refused whole when anything else is in it.
#pragma once

#include <cstdio>
#include <string>

namespace sim_options {

// A decimal integer from lo to hi: digits only (a "-" only where lo is negative).
inline bool ParseInt(const std::string& text, long long lo, long long hi, long long* out) {
  if (text.empty() || text.size() > 19) return false;
  std::size_t at = 0;
  const bool negative = text[0] == '-';
  if (negative) {
    if (lo >= 0 || text.size() == 1) return false;
    at = 1;
  }
  long long v = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A chance: a decimal number from 0 to 1 ("0", "1", "0.25", ".5").
inline bool ParseChance(const std::string& text, double* out) {
  if (text.empty() || text.size() > 32) return false;
  double v = 0, scale = 1;
  bool dot = false, digit = false;
  for (const char c : text) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      digit = true;
      if (dot) {
        scale /= 10;
        v += (c - '0') * scale;
      } else {
        v = v * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  if (!digit || v > 1) return false;
  *out = v;
  return true;
}

// The usage failure every simulator reports the same way; exit status 2.
inline int Fail(const char* program, const std::string& why) {
  std::fprintf(stderr, "%s: %s\n(%s --help lists the options)\n", program, why.c_str(), program);
  return 2;
}

}  // namespace sim_options
