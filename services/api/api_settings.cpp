/*
 * Turns loaded configuration into one ApiSettings value for the rest of the service. Keys are read
 * in a fixed order and some are checked as they arrive. A failed check only writes a message to
 * error and reading goes on, so when several values are bad the message left is that of the last
 * failed check. There is no early return for a bad value, so the caller has to look at error
 * before using anything else in the result.
 */
#include "api/api_settings.h"

#include <algorithm>

#include "api/game_sessions.h"
#include "api/picture_check.h"
#include "api/wallet_crypto.h"
#include "common/forwarded.h"

namespace api {

ApiSettings ApiSettings::From(const svc::Settings& s) {
  ApiSettings a;
  // Each number is read with the member's current value as its fallback, so these defaults live
  // only in the header's initialisers.
  a.signup_bonus = s.Integer("signup_bonus", a.signup_bonus);
  a.refer_bonus = s.Integer("refer_bonus", a.refer_bonus);
  a.session_days = s.Integer("session_days", a.session_days);
  a.registration_minutes = s.Integer("registration_minutes", a.registration_minutes);
  a.threads = s.Integer("threads", a.threads);
  // Only the exact text "normal" relaxes the sync; a misspelt value keeps full sync.
  a.sqlite_full_sync = s.Text("sqlite_sync", "full") != "normal";
  a.service_key = s.Text("service_key", "");
  a.picture_url = s.Text("picture_url", "");
  // An empty address is a valid choice and skips the check. The closing slash is required so that
  // a picture's name can be appended directly.
  if (!a.picture_url.empty() &&
      ((!a.picture_url.starts_with("http://") && !a.picture_url.starts_with("https://")) ||
       !a.picture_url.ends_with("/"))) {
    a.error = "picture_url must be an http(s) address ending in /";
  }
  // Read as text rather than through Integer, so that a fractional percent survives. The default
  // "10" becomes 10'000'000 millionths of a percent.
  const std::string commission = s.Text("commission_percent", "10");
  if (auto micro = ParseCommission(commission)) {
    a.commission_micro_percent = *micro;
  } else {
    // A wrong figure must neither pay out more than the pot nor start silently.
    a.error = "commission_percent \"" + commission + "\" is not a percent from 0 to 100";
  }
  a.session_void_seconds = s.Integer("session_void_seconds", a.session_void_seconds);
  a.max_credit = s.Integer("max_credit", a.max_credit);
  // Zero is refused here, while practice_daily_grant and min_withdraw below accept it;
  // kMaxMovement is the upper bound for all four amounts.
  if (a.max_credit <= 0 || a.max_credit > kMaxMovement)
    a.error =
        "max_credit must be a whole number of rupees from 1 to " + std::to_string(kMaxMovement);
  a.mode = s.Text("mode", a.mode);
  if (a.mode != "real" && a.mode != "practice") a.error = "mode must be real or practice";
  a.practice_daily_grant = s.Integer("practice_daily_grant", a.practice_daily_grant);
  if (a.practice_daily_grant < 0 || a.practice_daily_grant > kMaxMovement)
    a.error = "practice_daily_grant must be a whole number of rupees from 0";
  a.max_deposit = s.Integer("max_deposit", a.max_deposit);
  if (a.max_deposit <= 0 || a.max_deposit > kMaxMovement)
    a.error =
        "max_deposit must be a whole number of rupees from 1 to " + std::to_string(kMaxMovement);
  a.min_withdraw = s.Integer("min_withdraw", a.min_withdraw);
  if (a.min_withdraw < 0 || a.min_withdraw > kMaxMovement)
    a.error = "min_withdraw must be a whole number of rupees from 0";
  a.payment_secret = s.Text("payment_secret", "");
  // Empty passes, since it means payments are off; a secret that is set must have at least 32
  // characters.
  if (!a.payment_secret.empty() && a.payment_secret.size() < 32)
    a.error = "payment_secret must be 32 characters or more";
  a.wallet_key = s.Text("wallet_key", "");
  // The Sealer built here only proves that the text parses and is then dropped; the settings keep
  // the hex text itself.
  if (!a.wallet_key.empty() && !Sealer::FromHex(a.wallet_key))
    a.error = "wallet_key must be 64 hex characters";
  a.payment_notify_url = s.Text("payment_notify_url", "");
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
  // Integer works in int64_t, so the size and duration limits are converted on the way in and back
  // again.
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
  // Must be read before the picture path's limit below, which is the larger of this value and
  // kMaxPictureBytes plus 16384 bytes for the rest of the form. Raising body_limit past that sum
  // therefore raises the picture path too.
  a.http.body_limit =
      static_cast<size_t>(s.Integer("body_limit", static_cast<int64_t>(a.http.body_limit)));
  // A picture upload may be larger than any other form; only its path is allowed more.
  a.http.path_body_limits.emplace_back("/api/player/profile/image/update",
                                       std::max(a.http.body_limit, kMaxPictureBytes + (16u << 10)));
  a.http.read_timeout = std::chrono::milliseconds(
      s.Integer("read_timeout_ms", static_cast<int64_t>(a.http.read_timeout.count())));
  std::string bad;
  // On failure the parser leaves the offending entry in bad, which is quoted in the message.
  if (!svc::ParseTrustedProxies(s.Text("trusted_proxies", ""), &a.http.trusted_proxies, &bad))
    a.error = "trusted_proxies: \"" + bad + "\" is not an IP address";
  return a;
}

}  // namespace api
