// The service's own settings (file and LUDOBRISK_* environment), read once at start;
// settings.example.json lists every key with its default. Gateway keys (sms_a_key,
// sms_b_key) belong in the environment (LUDOBRISK_SMS_A_KEY, LUDOBRISK_SMS_B_KEY), never in
// code or logs; so does the room service's key (LUDOBRISK_SERVICE_KEY).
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
  // The room service's key for the server-to-server calls ("service_key", best given as
  // LUDOBRISK_SERVICE_KEY); empty turns those calls off (every one answers 401).
  std::string service_key;
  int64_t commission_micro_percent = 10'000'000;  // "commission_percent", exact decimal text
  int64_t session_void_seconds = 600;             // unrenewed and unrecorded this long: void
  int64_t max_credit = 100'000;                   // the most one operator credit may add
  // Where players' pictures are served from, ending in "/" ("picture_url"); empty: this
  // service itself, at the address the request came to, under "pics/".
  std::string picture_url;
  // The wallet. "real" (default) or "practice": practice coins, no money in or out, a daily
  // grant; a database keeps the mode it was first served in.
  std::string mode = "real";
  int64_t practice_daily_grant = 100;
  int64_t max_deposit = 100'000;
  int64_t min_withdraw = 50;
  // The payment provider's shared secret (LUDOBRISK_PAYMENT_SECRET, 32 characters or more)
  // and the key that seals account numbers (LUDOBRISK_WALLET_KEY, 64 hex characters): both
  // from the environment, never in code, the database or a log. Empty: payments, bank
  // details and withdrawals refuse.
  std::string payment_secret;
  std::string wallet_key;
  std::string payment_notify_url;  // empty: this service on loopback
  OtpLimits otp;
  GatewaySettings gateway;
  svc::HttpLimits http;
  std::string error;  // a setting the service cannot start with; empty when all are sound

  static ApiSettings From(const svc::Settings& settings);
};

}  // namespace api
