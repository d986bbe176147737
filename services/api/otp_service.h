// The server's side of sign-in: it makes the five-digit codes, hands them to a gateway and
// checks them, on an injected clock so its rules (life, tries, resend wait, hourly limits)
// can be tested without waiting. Codes are stored only as hashes and never logged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "api/store.h"

namespace api {

// Seconds since the epoch.
using Clock = std::function<int64_t()>;
Clock SystemClock();

class OtpService {
 public:
  OtpService(Store& store, Clock clock, OtpLimits limits)
      : store_(store), clock_(std::move(clock)), limits_(limits) {}

  struct Issued {
    OtpIssue outcome;
    std::string code;  // five digits when outcome is kIssued
  };
  Issued Issue(const std::string& mobile, const std::string& client);
  // After kWrong, `tries_left` (when given) says how many tries the code still allows.
  OtpCheck Verify(const std::string& mobile, const std::string& code,
                  int64_t* tries_left = nullptr);

  int64_t Now() const { return clock_(); }

 private:
  static std::string CodeHash(const std::string& mobile, const std::string& code);

  Store& store_;
  Clock clock_;
  OtpLimits limits_;
};

}  // namespace api
