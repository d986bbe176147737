/*
 * Joins code generation and hashing to the store, which decides each issue and check from the time
 * and limits passed to it.
 */
#include "api/otp_service.h"

#include <chrono>

#include "api/token.h"

namespace api {

Clock SystemClock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

// Issue and Verify must hash the same text, or no code would match; the mobile in it ties a code
// to its number.
std::string OtpService::CodeHash(const std::string& mobile, const std::string& code) {
  return HashSecret(mobile + ":" + code);
}

OtpService::Issued OtpService::Issue(const std::string& mobile, const std::string& client) {
  std::string code = RandomDigits(5);
  OtpIssue outcome = store_.IssueOtp(mobile, client, CodeHash(mobile, code), clock_(), limits_);
  if (outcome != OtpIssue::kIssued) code.clear();
  return {outcome, code};
}

OtpCheck OtpService::Verify(const std::string& mobile, const std::string& code,
                            int64_t* tries_left) {
  return store_.CheckOtp(mobile, CodeHash(mobile, code), clock_(), limits_, tries_left);
}

}  // namespace api
