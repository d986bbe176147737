// Money: the text forms screens show and the commission cut toward zero.
#include "core/money.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace core {
namespace {

TEST(Money, TextForms) {
  struct Case {
    std::string got;
    std::string want;
  };
  const std::vector<Case> cases = {
      {FormatRupees(250), "\xE2\x82\xB9 250"},
      {FormatRupees(0), "\xE2\x82\xB9 0"},
      {FormatRupees(-15), "\xE2\x82\xB9 -15"},
      {FormatRupeesTight(25),
       "\xE2\x82\xB9"
       "25"},
      {FormatInr(36), "36 INR"},
      {FormatGain(40), "+ \xE2\x82\xB9 40"},
      {FormatLoss(10), "- \xE2\x82\xB9 10"},
      {FormatRupees(9000000000LL), "\xE2\x82\xB9 9000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Money, ChallengePrizeCutsCommissionTowardZero) {
  struct Case {
    Rupees fee;
    Rupees prize;
  };
  const std::vector<Case> cases = {
      {10, 16}, {13, 21}, {0, 0}, {1, 2}, {3, 5}, {7, 12}, {50, 80}, {-3, -5},
  };
  for (const Case& c : cases) EXPECT_EQ(ChallengeWinAmount(c.fee), c.prize) << c.fee;
}

// The integer cut equals the double-precision rule (pot × 0.2, truncated) for
// every fee a challenge can have.
TEST(Money, IntegerCutMatchesTheDoubleRule) {
  for (Rupees fee = -1000; fee <= 200000; ++fee) {
    const Rupees pot = 2 * fee;
    const auto commission = static_cast<Rupees>(std::trunc(static_cast<double>(pot) * 0.2));
    ASSERT_EQ(ChallengeWinAmount(fee), pot - commission) << fee;
  }
  EXPECT_EQ(PercentCut(-7, 20), -1);
  EXPECT_EQ(PercentCut(99, 10), 9);
}

}  // namespace
}  // namespace core
