// Deployment settings: service addresses, gateway keys, the store's file.
//
// Nothing secret is built into the code. Values come, in rising precedence,
// from the defaults below, a settings file (a JSON object of name -> text,
// named by the environment variable LB_SETTINGS or passed in) and environment
// variables LB_<NAME> (upper case, e.g. LB_BASE_URL). The defaults point at the
// local services on 127.0.0.1, so a fresh checkout runs against them:
//
//   base_url             http://127.0.0.1:8080/       backend API (ends in "/")
//   rooms_url            ws://127.0.0.1:8081/         multiplayer service
//   payment_url          = base_url                   payment web site (ends in "/")
//   success_url          = payment_url + "payment/success"
//   share_apk_link       = base_url + "download"      app download page
//   app_web_url          = base_url                   site named in share texts, contact page
//   picture_storage_url  = base_url + "uploads/"      profile pictures (ends in "/")
//   sms_a_url            = base_url + "sandbox/sms/a" SMS gateway A (form post)
//   sms_b_url            = base_url + "sandbox/sms/b" SMS gateway B
//   sms_a_key, sms_a_device, sms_b_key                empty: the sandbox needs none
//   support_chat_url, whatsapp_link, facebook_link, youtube_link, contact_email,
//   link_script_url                                   empty: the links stay hidden/inert
//   legal_player_id      0000000000000000             id sent to the legal pages
//   http_timeout         20                           seconds a backend request may take
//   max_deposit          100000                       largest deposit the app starts (rupees)
//   store_path           $XDG_DATA_HOME or ~/.local/share, + "/ludobrisk/prefs.db"
//
// Secret values (gateway keys) are masked by Describe().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct Settings {
  std::string base_url = "http://127.0.0.1:8080/";
  std::string rooms_url = "ws://127.0.0.1:8081/";
  std::string payment_url;  // empty: derived as documented above
  std::string success_url;
  std::string share_apk_link;
  std::string app_web_url;
  std::string picture_storage_url;
  std::string sms_a_url;
  std::string sms_a_key;  // secret
  std::string sms_a_device;
  std::string sms_b_url;
  std::string sms_b_key;  // secret
  std::string support_chat_url;
  std::string whatsapp_link;
  std::string facebook_link;
  std::string youtube_link;
  std::string contact_email;
  std::string link_script_url;
  std::string legal_player_id = "0000000000000000";
  std::string store_path;
  std::string http_timeout = "20";     // seconds, a positive number
  std::string max_deposit = "100000";  // whole rupees, a positive integer

  // http_timeout as seconds (the default when it is not a positive number).
  double HttpTimeoutSeconds() const;
  // max_deposit as rupees (the default when it is not a positive whole number).
  long long MaxDeposit() const;

  // Returns the variable's value, or nullopt when it is not set.
  using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;
  static std::optional<std::string> SystemEnv(std::string_view name);

  // Defaults, then `file` (when not empty), then the environment. A missing or
  // unreadable file, one that is not a regular file or is over 64 KiB, bad
  // JSON, an unknown name or a value that is not text is logged as a warning and
  // skipped; an address that is not absolute, and an empty value for a setting
  // with a built-in default, keep the default. Derived values are filled last.
  static Settings Load(std::string_view file, const EnvLookup& env = SystemEnv);
  // Load with the file named by LB_SETTINGS (if any) and the process environment.
  static Settings FromEnvironment();

  // Every setting as "name=value" lines, secrets masked and control characters
  // escaped (\n, \x1b, ...): safe to log.
  std::string Describe() const;
};

}  // namespace platform
