// The service's own settings (file and LUDOBRISK_* environment), read once at start;
// settings.example.json lists every key with its default. Gateway keys (sms_a_key,
// sms_b_key) belong in the environment (LUDOBRISK_SMS_A_KEY, LUDOBRISK_SMS_B_KEY), never in
// code or logs.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "api/store.h"
#include "common/http_server.h"
#include "common/settings.h"

namespace api {

struct GatewaySettings {
  std::string kind = "sandbox";  // "sandbox", "a" (form post) or "b" (GET with query)
  std::string a_url;
  std::string a_key;     // header "apikey"
  std::string a_device;  // form field "device"
  std::string b_url;
  std::string b_key;  // query "authorization"
  std::string resend_kind = "sandbox";
  int64_t timeout_seconds = 10;
};

struct ApiSettings {
  int64_t signup_bonus = 100;
  int64_t refer_bonus = 0;
  int64_t session_days = 30;
  int64_t registration_minutes = 15;
  int64_t threads = 2;
  bool sqlite_full_sync = true;  // "sqlite_sync": "full" (default) or "normal"
  OtpLimits otp;
  GatewaySettings gateway;
  svc::HttpLimits http;

  static ApiSettings From(const svc::Settings& settings);
};

}  // namespace api
