// The sign-in code's rules on a clock the test moves: life, tries, the wait before a new
// code, and the hourly limits per number and per client address.
#include <gtest/gtest.h>

#include "api/otp_service.h"
#include "api/token.h"
#include "test_support.h"

namespace {

using api::OtpCheck;
using api::OtpIssue;

// The service reads its time from now_ through a callback, so a test passes minutes or hours by
// adding seconds to it. The member order matters: the store opens its file inside dir_, and the
// service works on the store, so each must be built before what uses it.
class OtpRulesTest : public ::testing::Test {
 protected:
  OtpRulesTest()
      : store_([path = dir_.path() + "/otp.sqlite3"] { return api::OpenSqlite(path); }),
        otp_(
            store_, [this] { return now_; }, Limits()) {
    api::InitCrypto();
  }
  static api::OtpLimits Limits() {
    // Only the client limit is set here; the other rules tested below are the defaults of
    // OtpLimits.
    api::OtpLimits limits;
    limits.per_client_per_hour = 8;
    return limits;
  }
  std::string Issue(const std::string& mobile, const std::string& client = "10.0.0.1") {
    auto issued = otp_.Issue(mobile, client);
    EXPECT_EQ(issued.outcome, OtpIssue::kIssued);
    return issued.code;
  }
  // Gives a five-digit code sure to differ from the real one, even when that happens to be 11111.
  static std::string Wrong(const std::string& code) { return code == "11111" ? "22222" : "11111"; }

  apitest::TempDir dir_;
  int64_t now_ = 1'800'000'000;
  api::Store store_;
  api::OtpService otp_;
};

TEST_F(OtpRulesTest, CodeIsFiveDigitsAndGoodOnce) {
  std::string code = Issue("9000000001");
  ASSERT_EQ(code.size(), 5u);
  EXPECT_TRUE(std::all_of(code.begin(), code.end(), ::isdigit));
  // A try under another number finds no code there, and it leaves the first number's code usable.
  EXPECT_EQ(otp_.Verify("9000000002", code), OtpCheck::kExpired);  // another number
  EXPECT_EQ(otp_.Verify("9000000001", code), OtpCheck::kVerified);
  EXPECT_EQ(otp_.Verify("9000000001", code), OtpCheck::kExpired);
}

TEST_F(OtpRulesTest, CodeLivesFiveMinutes) {
  std::string code = Issue("9000000001");
  // The life excludes its end: a code is good at 299 seconds and gone at 300.
  now_ += 299;
  EXPECT_EQ(otp_.Verify("9000000001", code), OtpCheck::kVerified);
  code = Issue("9000000001");
  now_ += 300;
  EXPECT_EQ(otp_.Verify("9000000001", code), OtpCheck::kExpired);
}

TEST_F(OtpRulesTest, FifthWrongTryKillsTheCode) {
  std::string code = Issue("9000000001");
  // Four misses leave the code alive. In the second round the fifth miss is itself still answered
  // kWrong, and only after it does the right code count as expired.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(otp_.Verify("9000000001", Wrong(code)), OtpCheck::kWrong);
  EXPECT_EQ(otp_.Verify("9000000001", code), OtpCheck::kVerified);

  now_ += 60;
  code = Issue("9000000001");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(otp_.Verify("9000000001", Wrong(code)), OtpCheck::kWrong);
  EXPECT_EQ(otp_.Verify("9000000001", code), OtpCheck::kExpired);
  // Dropping a leading zero is a wrong code, not a near miss.
  now_ += 60;
  code = Issue("9000000001");
  // Going through an integer turns 01234 into 1234, which must fail, while 12345 comes back
  // unchanged and passes.
  EXPECT_EQ(otp_.Verify("9000000001", std::to_string(std::stoi(code))),
            code[0] == '0' ? OtpCheck::kWrong : OtpCheck::kVerified);
}

TEST_F(OtpRulesTest, NewCodeOnlyAfterSixtySecondsAndItReplacesTheOld) {
  std::string first = Issue("9000000001");
  now_ += 59;
  EXPECT_EQ(otp_.Issue("9000000001", "10.0.0.1").outcome, OtpIssue::kPleaseWait);
  // The refusal at 59 seconds must not restart the wait, or this second would not be enough.
  now_ += 1;
  std::string second = Issue("9000000001");
  // Two codes drawn separately can be equal, and then the old one would rightly verify.
  if (second != first) {
    EXPECT_EQ(otp_.Verify("9000000001", first), OtpCheck::kWrong);
  }
  EXPECT_EQ(otp_.Verify("9000000001", second), OtpCheck::kVerified);
}

TEST_F(OtpRulesTest, FiveCodesPerNumberPerHour) {
  for (int i = 0; i < 5; ++i) {
    Issue("9000000001");
    now_ += 60;
  }
  // Sends went out at 0, 60, 120, 180 and 240 seconds and the clock stands at 300, so the
  // sixty-second wait is over and only the hourly limit can refuse.
  EXPECT_EQ(otp_.Issue("9000000001", "10.0.0.1").outcome, OtpIssue::kTooMany);
  EXPECT_EQ(otp_.Issue("9000000002", "10.0.0.1").outcome, OtpIssue::kIssued);
  now_ += 3600 - 5 * 60 + 1;  // the first send leaves the hour
  EXPECT_EQ(otp_.Issue("9000000001", "10.0.0.1").outcome, OtpIssue::kIssued);
}

TEST_F(OtpRulesTest, OneClientAddressHasItsOwnLimit) {
  // Eight different numbers keep the per-number rules out of play, so the ninth send meets only
  // the client limit set in Limits().
  for (int i = 0; i < 8; ++i) Issue("90000001" + std::to_string(10 + i), "10.0.0.9");
  EXPECT_EQ(otp_.Issue("9000000199", "10.0.0.9").outcome, OtpIssue::kTooMany);
  EXPECT_EQ(otp_.Issue("9000000199", "10.0.0.8").outcome, OtpIssue::kIssued);
}

}  // namespace
