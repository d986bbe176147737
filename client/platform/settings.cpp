/*
 * Builds one settings object in layers: built-in defaults, then an optional JSON file, then
 * environment variables, then addresses and a store path derived from what is still empty. A
 * constant table ties each setting's name to its member and its kind, and the file reader, the
 * environment pass and the printed listing all work from it. File and environment values go
 * through the same check, which logs a refused value and leaves the earlier layer's value
 * standing. Derivation has to come last, because it reads the final base address.
 */
#include "platform/settings.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/json_reader.h"
#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The kind picks the checks in Apply and the masking in Describe. kText and kSecret get no format
// check; kSecret differs only in how it is printed.
enum class Kind {
  kText,
  kAddress,     // absolute http(s)/ws(s) address
  kFolderAddr,  // absolute address that must end in "/"
  kSecret,
  kSeconds,  // a positive decimal number of seconds
};

// `name` serves three times: as the JSON key, as the stem of the environment variable and as the
// label in Describe.
struct Field {
  std::string_view name;
  std::string Settings::*member;
  Kind kind;
};

// A member without a row here cannot be set from the file or the environment and does not show in
// Describe. Row order is the order in which Describe prints.
constexpr std::array kFields = {
    Field{"base_url", &Settings::base_url, Kind::kFolderAddr},
    Field{"rooms_url", &Settings::rooms_url, Kind::kAddress},
    Field{"payment_url", &Settings::payment_url, Kind::kFolderAddr},
    Field{"success_url", &Settings::success_url, Kind::kAddress},
    Field{"share_apk_link", &Settings::share_apk_link, Kind::kAddress},
    Field{"app_web_url", &Settings::app_web_url, Kind::kFolderAddr},
    Field{"picture_storage_url", &Settings::picture_storage_url, Kind::kFolderAddr},
    Field{"sms_a_url", &Settings::sms_a_url, Kind::kAddress},
    Field{"sms_a_key", &Settings::sms_a_key, Kind::kSecret},
    Field{"sms_a_device", &Settings::sms_a_device, Kind::kText},
    Field{"sms_b_url", &Settings::sms_b_url, Kind::kAddress},
    Field{"sms_b_key", &Settings::sms_b_key, Kind::kSecret},
    Field{"support_chat_url", &Settings::support_chat_url, Kind::kText},
    Field{"whatsapp_link", &Settings::whatsapp_link, Kind::kText},
    Field{"facebook_link", &Settings::facebook_link, Kind::kText},
    Field{"youtube_link", &Settings::youtube_link, Kind::kText},
    Field{"contact_email", &Settings::contact_email, Kind::kText},
    Field{"link_script_url", &Settings::link_script_url, Kind::kText},
    Field{"legal_player_id", &Settings::legal_player_id, Kind::kText},
    Field{"store_path", &Settings::store_path, Kind::kText},
    Field{"http_timeout", &Settings::http_timeout, Kind::kSeconds},
    Field{"max_deposit", &Settings::max_deposit, Kind::kText},
};

const Field* FindField(std::string_view name) {
  for (const Field& f : kFields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// "base_url" becomes "LB_BASE_URL". The cast to unsigned char is needed because toupper is
// undefined for negative char values.
std::string EnvName(std::string_view name) {
  std::string env = "LB_";
  for (char c : name) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return env;
}

bool IsAbsoluteAddress(std::string_view v) {
  for (std::string_view scheme : {"http://", "https://", "ws://", "wss://"}) {
    if (v.size() > scheme.size() && v.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

// Control characters as escapes, so that a value can never start a new line
// of a log; backslashes are doubled to keep the escapes unambiguous.
std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      // Two hex digits, high half first: byte 0x1b gives 1 and b, so "\x1b". Indexing uses the
      // unsigned copy; bytes from 0x80 up never get here and pass through unchanged, which keeps
      // UTF-8 text readable.
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

// Applies one value; `from` names its source for the log.
void Apply(Settings& s, const Field& f, std::string value, std::string_view from) {
  // Empty is refused only where the built-in default holds something. Where the default is empty,
  // an empty value is a real choice: an empty variable can clear what the file set, and
  // FillDerived then fills the gap if the setting has a derived value.
  if (value.empty() && !(Settings().*(f.member)).empty()) {
    Log::Warning("settings: " + std::string(f.name) + " from " + Escaped(from) +
                 " is empty; keeping the default");
    return;
  }
  if ((f.kind == Kind::kAddress || f.kind == Kind::kFolderAddr) && !value.empty() &&
      !IsAbsoluteAddress(value)) {
    Log::Warning("settings: " + std::string(f.name) + " from " + std::string(from) +
                 " is not an absolute address; ignored");
    return;
  }
  // Only checks the number; the text itself is stored, and HttpTimeoutSeconds parses it again.
  if (f.kind == Kind::kSeconds) {
    const std::optional<double> secs = ParseDecimal(value);
    if (!secs || *secs <= 0) {
      Log::Warning("settings: " + std::string(f.name) + " from " + std::string(from) +
                   " is not a positive number of seconds; ignored");
      return;
    }
  }
  if (f.kind == Kind::kFolderAddr && !value.empty() && value.back() != '/') value += '/';
  s.*(f.member) = std::move(value);
}

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// The file's bytes, or nullopt (warning logged) when it is not a regular file
// of at most kMaxFileBytes: a device or a fifo is never read.
std::optional<std::string> ReadSettingsFile(const std::string& file) {
  std::error_code ec;
  const fs::file_status st = fs::status(file, ec);
  if (ec || !fs::exists(st)) {
    Log::Warning("settings: cannot read " + Escaped(file) + "; using defaults");
    return std::nullopt;
  }
  // Checked before the open, since opening a fifo for reading can block until a writer appears.
  if (!fs::is_regular_file(st)) {
    Log::Warning("settings: " + Escaped(file) + " is not a regular file; using defaults");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Log::Warning("settings: cannot read " + Escaped(file) + "; using defaults");
    return std::nullopt;
  }
  // Read one byte past the limit rather than trusting the size seen above.
  std::string text(kMaxFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read is the normal case: a 300-byte file fills 300 of the 65537 bytes asked for, and
  // gcount trims the rest. Only an oversized file fills the whole buffer.
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxFileBytes) {
    Log::Warning("settings: " + Escaped(file) + " is larger than " + std::to_string(kMaxFileBytes) +
                 " bytes; using defaults");
    return std::nullopt;
  }
  return text;
}

void ApplyFile(Settings& s, const std::string& file) {
  std::optional<std::string> text = ReadSettingsFile(file);
  if (!text) return;
  const std::string label = Escaped(file);
  std::optional<Json> doc = ParseJsonBody(*text, "settings file " + label);
  if (!doc) return;
  if (!doc->is_object()) {
    Log::Warning("settings: " + label + " is not a JSON object; ignored");
    return;
  }
  for (const auto& [name, value] : doc->items()) {
    const Field* f = FindField(name);
    if (f == nullptr) {
      Log::Warning("settings: unknown name \"" + Escaped(name) + "\" in " + label);
      continue;
    }
    // Numbers must be quoted too: "http_timeout": "20" is taken, a bare 20 is skipped. One bad
    // entry does not stop the others.
    if (!value.is_string()) {
      Log::Warning("settings: " + name + " in " + label + " is not text; ignored");
      continue;
    }
    Apply(s, *f, value.get<std::string>(), file);
  }
}

// A variable set to empty counts as unset. With neither variable the path is relative, so it
// depends on the working directory.
std::string DefaultStorePath(const Settings::EnvLookup& env) {
  if (std::optional<std::string> data = env("XDG_DATA_HOME"); data && !data->empty())
    return *data + "/ludobrisk/prefs.db";
  if (std::optional<std::string> home = env("HOME"); home && !home->empty())
    return *home + "/.local/share/ludobrisk/prefs.db";
  return "ludobrisk-prefs.db";
}

void FillDerived(Settings& s, const Settings::EnvLookup& env) {
  if (s.payment_url.empty()) s.payment_url = s.base_url;
  if (s.success_url.empty()) s.success_url = s.payment_url + "payment/success";
  if (s.share_apk_link.empty()) s.share_apk_link = s.base_url + "download";
  if (s.app_web_url.empty()) s.app_web_url = s.base_url;
  if (s.picture_storage_url.empty()) s.picture_storage_url = s.base_url + "uploads/";
  if (s.sms_a_url.empty()) s.sms_a_url = s.base_url + "sandbox/sms/a";
  if (s.sms_b_url.empty()) s.sms_b_url = s.base_url + "sandbox/sms/b";
  if (s.store_path.empty()) s.store_path = DefaultStorePath(env);
}

}  // namespace

std::optional<std::string> Settings::SystemEnv(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise, hence the copy.
  const char* v = std::getenv(std::string(name).c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

Settings Settings::Load(std::string_view file, const EnvLookup& env) {
  Settings s;
  if (!file.empty()) ApplyFile(s, std::string(file));
  for (const Field& f : kFields) {
    const std::string name = EnvName(f.name);
    // Runs after the file so that the environment wins; an unset variable leaves the file's value
    // alone.
    if (std::optional<std::string> v = env(name)) Apply(s, f, *v, name);
  }
  FillDerived(s, env);
  return s;
}

Settings Settings::FromEnvironment() {
  std::optional<std::string> file = SystemEnv("LB_SETTINGS");
  return Load(file ? *file : std::string(), SystemEnv);
}

double Settings::HttpTimeoutSeconds() const {
  const std::optional<double> secs = ParseDecimal(http_timeout);
  return secs && *secs > 0 ? *secs : 20.0;
}

// Apply does not check this setting as a number, so the check is here: text that does not parse, 0
// or -5 all yield 100000.
long long Settings::MaxDeposit() const {
  const std::optional<std::int64_t> v = ParseInt(max_deposit);
  return v && *v > 0 ? *v : 100000;
}

std::string Settings::Describe() const {
  std::string out;
  for (const Field& f : kFields) {
    const std::string& v = this->*(f.member);
    // An empty secret is printed as empty rather than masked, so a key that was never set can be
    // told apart.
    out += std::string(f.name) + "=" +
           Escaped(f.kind == Kind::kSecret && !v.empty() ? MaskSecret(v) : v);
    out += '\n';
  }
  return out;
}

}  // namespace platform
