/*
 * Orders dotted version strings without converting their parts to integers. Split validates a
 * string and cuts it into digit runs, then CompareVersions walks both lists from the left until
 * ComparePart finds a difference. The parts are views into the caller's strings and are used only
 * during the call.
 */
#include "core/app_version.h"

#include <algorithm>
#include <string>
#include <vector>

namespace core {
namespace {

constexpr std::size_t kMaxParts = 16;

// The parts without leading zeros ("007" -> "7", "0" -> ""), or nullopt.
std::optional<std::vector<std::string_view>> Split(std::string_view v) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = v.find('.', start);
    std::string_view part = v.substr(start, dot == std::string_view::npos ? v.npos : dot - start);
    // Catches "", "1..2" and "1.", and also a seventeenth part. It runs before zeros are stripped,
    // because "0" legitimately becomes empty.
    if (part.empty() || parts.size() == kMaxParts) return std::nullopt;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
    }
    while (!part.empty() && part.front() == '0') part.remove_prefix(1);
    parts.push_back(part);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// Compares two digit strings without leading zeros as numbers.
int ComparePart(std::string_view a, std::string_view b) {
  // The longer digit string is the larger number: "10" beats "9", which text order would reverse.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::optional<int> CompareVersions(std::string_view a, std::string_view b) {
  const auto pa = Split(a);
  const auto pb = Split(b);
  if (!pa || !pb) return std::nullopt;
  const std::size_t n = std::max(pa->size(), pb->size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string_view x = i < pa->size() ? (*pa)[i] : std::string_view();
    const std::string_view y = i < pb->size() ? (*pb)[i] : std::string_view();
    if (const int c = ComparePart(x, y); c != 0) return c;
  }
  return 0;
}

}  // namespace core
