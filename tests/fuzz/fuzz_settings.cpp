// The settings reader: any file and any environment give usable settings (the
// service addresses absolute, folders ending in "/") and a description that is
// one line per setting, secrets masked, with no control characters in it or in
// the log.
//
// Input: u16 length + that many bytes of settings file, then variables, each a
// name byte (below 0xf0: one of the known names, else a short raw name) and a
// short value.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "fuzz_input.h"
#include "platform/log.h"
#include "platform/settings.h"

namespace {

namespace fs = std::filesystem;

// One input supplies both sources of a settings load: a file and a map that answers the variable
// lookups. The file sits at a temporary path carrying the process id, so fuzzers running side by
// side do not overwrite each other's. The log sink, installed once, only raises a flag when a line
// holds a control character; the flag is cleared right before the load and checked right after it.
// The loaded values are checked next, and their printed description last.
const char* const kNames[] = {
    "LB_BASE_URL",
    "LB_ROOMS_URL",
    "LB_PAYMENT_URL",
    "LB_SUCCESS_URL",
    "LB_SHARE_APK_LINK",
    "LB_APP_WEB_URL",
    "LB_PICTURE_STORAGE_URL",
    "LB_SMS_A_URL",
    "LB_SMS_A_KEY",
    "LB_SMS_A_DEVICE",
    "LB_SMS_B_URL",
    "LB_SMS_B_KEY",
    "LB_SUPPORT_CHAT_URL",
    "LB_WHATSAPP_LINK",
    "LB_FACEBOOK_LINK",
    "LB_YOUTUBE_LINK",
    "LB_CONTACT_EMAIL",
    "LB_LINK_SCRIPT_URL",
    "LB_LEGAL_PLAYER_ID",
    "LB_STORE_PATH",
    "XDG_DATA_HOME",
    "HOME",
};

bool HasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass as below 0x20
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

bool IsAddress(const std::string& v) {
  for (std::string_view scheme : {"http://", "https://", "ws://", "wss://"}) {
    if (v.size() > scheme.size() && v.compare(0, scheme.size(), scheme) == 0) return true;
  }
  return false;
}

const std::string& File() {
  static const std::string path =
      (fs::temp_directory_path() / ("lb-fuzz-settings-" + std::to_string(::getpid()) + ".json"))
          .string();
  return path;
}

bool log_has_control = false;

void CheckDescription(const std::string& text) {
  // Default settings give the expected number of lines. A value "a\nb" printed raw would add one
  // newline and break the match.
  static const std::string plain = platform::Settings().Describe();
  fuzz::Check(
      std::count(text.begin(), text.end(), '\n') == std::count(plain.begin(), plain.end(), '\n'),
      "one description line per setting");
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    fuzz::Check(end != std::string::npos, "every description line ends");
    const std::string_view line(text.data() + start, end - start);
    fuzz::Check(!HasControl(line), "description lines hold no control characters");
    for (std::string_view secret : {"sms_a_key=", "sms_b_key="}) {
      // An unset secret may print as the bare "sms_a_key="; as soon as something follows, it must
      // start with four stars, so "sms_a_key=ab" fails.
      if (line.size() > secret.size() && line.substr(0, secret.size()) == secret) {
        fuzz::Check(line.substr(secret.size(), 4) == "****", "secrets are masked");
      }
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::Log::SetSink([](platform::LogLevel, std::string_view line) {
    if (HasControl(line)) log_has_control = true;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // load opens it. Truncating removes what the previous input left.
  std::ofstream(File(), std::ios::binary | std::ios::trunc) << in.Block();
  std::map<std::string, std::string> env;
  while (!in.Empty()) {
    const std::uint8_t b = in.Byte();
    // There are 22 names, so byte 23 wraps round to index 1, LB_ROOMS_URL. Byte 0xf3 takes the
    // next 3 raw bytes as the name, and 0xf0 gives an empty name.
    std::string name = b < 0xf0 ? kNames[b % std::size(kNames)] : in.Bytes(b & 15);
    // A name that comes twice keeps its last value.
    env[std::move(name)] = in.Short();
  }
  // An absent variable gives nullopt and one set to nothing gives an empty string, so the loader
  // meets both cases.
  const auto lookup = [&env](std::string_view name) -> std::optional<std::string> {
    auto it = env.find(std::string(name));
    if (it == env.end()) return std::nullopt;
    return it->second;
  };

  log_has_control = false;
  const platform::Settings s = platform::Settings::Load(File(), lookup);
  fuzz::Check(!log_has_control, "no log line holds a control character");
  for (const std::string* v :
       {&s.base_url, &s.rooms_url, &s.payment_url, &s.success_url, &s.share_apk_link,
        &s.app_web_url, &s.picture_storage_url, &s.sms_a_url, &s.sms_b_url}) {
    fuzz::Check(IsAddress(*v), "service addresses are absolute");
  }
  for (const std::string* v :
       {&s.base_url, &s.payment_url, &s.app_web_url, &s.picture_storage_url}) {
    // back() needs a string that is not empty; the address check above has already ensured that
    // for these four.
    fuzz::Check(v->back() == '/', "folder addresses end in /");
  }
  fuzz::Check(!s.store_path.empty(), "the store has a path");
  fuzz::Check(!s.legal_player_id.empty(), "the legal pages get an id");
  CheckDescription(s.Describe());
  return 0;
}
