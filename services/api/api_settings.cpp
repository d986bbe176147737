#include "api/api_settings.h"

#include "api/game_sessions.h"
#include "common/forwarded.h"

namespace api {

ApiSettings ApiSettings::From(const svc::Settings& s) {
  ApiSettings a;
  a.signup_bonus = s.Integer("signup_bonus", a.signup_bonus);
  a.refer_bonus = s.Integer("refer_bonus", a.refer_bonus);
  a.session_days = s.Integer("session_days", a.session_days);
  a.registration_minutes = s.Integer("registration_minutes", a.registration_minutes);
  a.threads = s.Integer("threads", a.threads);
  a.sqlite_full_sync = s.Text("sqlite_sync", "full") != "normal";
  a.service_key = s.Text("service_key", "");
  const std::string commission = s.Text("commission_percent", "10");
  if (auto micro = ParseCommission(commission)) {
    a.commission_micro_percent = *micro;
  } else {
    // A wrong figure must neither pay out more than the pot nor start silently.
    a.error = "commission_percent \"" + commission + "\" is not a percent from 0 to 100";
  }
  a.session_void_seconds = s.Integer("session_void_seconds", a.session_void_seconds);
  a.max_credit = s.Integer("max_credit", a.max_credit);
  if (a.max_credit <= 0 || a.max_credit > kMaxMovement)
    a.error =
        "max_credit must be a whole number of rupees from 1 to " + std::to_string(kMaxMovement);
  a.otp.life_seconds = s.Integer("otp_life_seconds", a.otp.life_seconds);
  a.otp.max_wrong_tries = s.Integer("otp_max_wrong_tries", a.otp.max_wrong_tries);
  a.otp.resend_after_seconds = s.Integer("otp_resend_after_seconds", a.otp.resend_after_seconds);
  a.otp.per_number_per_hour = s.Integer("otp_per_number_per_hour", a.otp.per_number_per_hour);
  a.otp.per_client_per_hour = s.Integer("otp_per_client_per_hour", a.otp.per_client_per_hour);
  a.gateway.kind = s.Text("sms_gateway", a.gateway.kind);
  a.gateway.resend_kind = s.Text("sms_resend_gateway", a.gateway.resend_kind);
  a.gateway.a_url = s.Text("sms_a_url", "");
  a.gateway.a_key = s.Text("sms_a_key", "");
  a.gateway.a_device = s.Text("sms_a_device", "");
  a.gateway.b_url = s.Text("sms_b_url", "");
  a.gateway.b_key = s.Text("sms_b_key", "");
  a.gateway.timeout_seconds = s.Integer("sms_timeout_seconds", a.gateway.timeout_seconds);
  a.http.max_connections = static_cast<size_t>(
      s.Integer("max_connections", static_cast<int64_t>(a.http.max_connections)));
  a.http.per_address = static_cast<size_t>(
      s.Integer("connections_per_address", static_cast<int64_t>(a.http.per_address)));
  a.http.reserved_connections = static_cast<size_t>(
      s.Integer("service_connections", static_cast<int64_t>(a.http.reserved_connections)));
  a.http.header_timeout = std::chrono::milliseconds(
      s.Integer("header_timeout_ms", static_cast<int64_t>(a.http.header_timeout.count())));
  a.http.header_limit =
      static_cast<size_t>(s.Integer("header_limit", static_cast<int64_t>(a.http.header_limit)));
  a.http.body_limit =
      static_cast<size_t>(s.Integer("body_limit", static_cast<int64_t>(a.http.body_limit)));
  a.http.read_timeout = std::chrono::milliseconds(
      s.Integer("read_timeout_ms", static_cast<int64_t>(a.http.read_timeout.count())));
  std::string bad;
  if (!svc::ParseTrustedProxies(s.Text("trusted_proxies", ""), &a.http.trusted_proxies, &bad))
    a.error = "trusted_proxies: \"" + bad + "\" is not an IP address";
  return a;
}

}  // namespace api
