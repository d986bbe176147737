// The address opener: what it refuses, and that the log never carries an address's
// query (a payment page's carries the player's contact data).
#include "platform/address_opener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/log.h"

namespace platform {
namespace {

TEST(AddressOpener, RefusesWhatIsNoWebOrMailAddress) {
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "intent://x", "https://",
                          "https:///path", "https://a b.test/", "word"})
    EXPECT_FALSE(IsOpenableAddress(bad)) << bad;
  for (const char* good : {"https://pay.example.test/payment/index.php?a=1", "mailto:help@x.test"})
    EXPECT_TRUE(IsOpenableAddress(good)) << good;
}

TEST(AddressOpener, LogsAnAddressWithoutItsQuery) {
  const char* path = std::getenv("PATH");
  const std::string saved = path != nullptr ? path : "";
  setenv("PATH", "/nonexistent", 1);  // no xdg-open: the address is only logged
  ScopedLogCapture log;
  SystemAddressOpener opener;
  EXPECT_FALSE(opener.Open("https://pay.example.test/payment/index.php?phone=9876543210#x"));
  setenv("PATH", saved.c_str(), 1);
  EXPECT_TRUE(log.Contains("https://pay.example.test/payment/index.php"));
  EXPECT_FALSE(log.Contains("9876543210"));
}

}  // namespace
}  // namespace platform
