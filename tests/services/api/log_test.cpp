/*
 * Runs two text filters of the log over tables of input and expected output: one hides a secret
 * except for a short tail, the other turns outside text into a single printable line of limited
 * length.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(LogTest, OutsideTextCannotForgeOrFloodALine) {
  using namespace std::string_literals;
  // The inputs are std::string, not const char*, so the case with a NUL keeps the bytes after it.
  const std::pair<std::string, std::string> cases[] = {
      {"/api/player/details", "/api/player/details"},
      {"/x\r\n[error] forged", "/x\\x0d\\x0a[error] forged"},
      {"a\0b\x7f\xe2\x82\xb9"s, "a\\x00b\\x7f\\xe2\\x82\\xb9"},
      {"back\\x0a", "back\\x5cx0a"},  // a backslash is escaped too: no escape can be faked
      {std::string(100, 'a'), std::string(64, 'a') + "..."},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(svc::Printable(text), shown) << text;
}

}  // namespace
