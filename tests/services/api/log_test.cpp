/*
 * Shows that masking blanks a secret of 5 or 15 characters entirely, keeps the last four of a
 * 64-character one, and leaves an empty one empty.
 */
#include "common/log.h"

#include <gtest/gtest.h>

namespace {

TEST(LogTest, SecretsShowAtMostTheirLastFourCharacters) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"12345", "***"},
      {"0123456789abcde", "***"},
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", "***cdef"},
  };
  for (const auto& [secret, shown] : cases) EXPECT_EQ(svc::MaskSecret(secret), shown) << secret;
}

}  // namespace
