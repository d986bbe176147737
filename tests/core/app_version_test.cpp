/*
 * Feeds CompareVersions pairs of version texts and checks for 1, 0 or -1, or an empty optional
 * when either text is malformed.
 */
#include "core/app_version.h"

#include <gtest/gtest.h>

#include <vector>

namespace core {
namespace {

TEST(AppVersion, ComparesPartByPartAsWholeNumbers) {
  struct Case {
    const char* a;
    const char* b;
    // Missing trailing parts count as zero, so "1.2" equals "1.2.0", and leading zeros don't
    // matter. The thirty-digit row exceeds 64 bits, so parts can't be compared through a built-in
    // integer.
    std::optional<int> want;
  };
  const std::vector<Case> cases = {
      {"1.2", "1.1", 1},
      {"1.10", "1.9", 1},  // not the decimal 1.1
      {"1.9", "1.10", -1},
      {"1.2", "1.2", 0},
      {"1.2.3", "1.2", 1},
      {"1.2", "1.2.0", 0},
      {"1", "1.0.0", 0},
      {"01.02", "1.2", 0},
      {"2", "1.99.99", 1},
      {"123456789012345678901234567890.1", "123456789012345678901234567890", 1},
      {"", "1.0", std::nullopt},
      {"1..2", "1.0", std::nullopt},
      {"1.", "1.0", std::nullopt},
      {".1", "1.0", std::nullopt},
      {"1.a", "1.0", std::nullopt},
      {"v1.2", "1.0", std::nullopt},
      {"-1", "1.0", std::nullopt},
      {"1.2 beta", "1.0", std::nullopt},
      {"1.0", "null", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace core
