// Deployment settings: local defaults, file and environment precedence, bad
// values skipped with a warning, secrets masked when described.
#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Stands in for the process environment, so results do not depend on the variables of the machine
// running the tests.
Settings::EnvLookup FakeEnv(std::map<std::string, std::string> vars) {
  // The map is moved into the lambda because the returned lookup outlives this function's
  // parameter.
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(std::string(name));
    // An unset variable gives nullopt while one set to "" gives an empty string.
    // EmptyValueKeepsTheDefault needs that difference, since only the second case warns.
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

// Gives each test a file path of its own process without creating the file; a test that needs one
// calls Write.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = (fs::temp_directory_path() / ("lb-settings-" + std::to_string(::getpid()) + ".json"))
                .string();
  }
  // Removing a file that was never written is not an error, so tests without a file need no
  // special case.
  void TearDown() override { fs::remove(file_); }
  // The temporary stream closes at the end of the statement, so the text is on disk before Load
  // reads it. Opening it also truncates, so a second Write replaces the first.
  void Write(const std::string& text) { std::ofstream(file_) << text; }
  std::string file_;
};

TEST_F(SettingsTest, DefaultsPointAtTheLocalServices) {
  // An empty path means no settings file. HOME is given because the default store path is built
  // under it.
  Settings s = Settings::Load({}, FakeEnv({{"HOME", "/home/p"}}));
  EXPECT_EQ(s.base_url, "http://127.0.0.1:8080/");
  EXPECT_EQ(s.rooms_url, "ws://127.0.0.1:8081/");
  EXPECT_EQ(s.payment_url, "http://127.0.0.1:8080/");
  EXPECT_EQ(s.success_url, "http://127.0.0.1:8080/payment/success");
  EXPECT_EQ(s.share_apk_link, "http://127.0.0.1:8080/download");
  EXPECT_EQ(s.sms_a_url, "http://127.0.0.1:8080/sandbox/sms/a");
  EXPECT_EQ(s.sms_a_key, "");  // no secret is built in
  EXPECT_EQ(s.sms_b_key, "");
  EXPECT_EQ(s.store_path, "/home/p/.local/share/ludobrisk/prefs.db");
  EXPECT_EQ(s.HttpTimeoutSeconds(), 20.0);
}

// sms_a_key is set in both places and the environment's value wins; rooms_url comes only from the
// file and store_path only from the environment, so each source is also seen to work alone.
TEST_F(SettingsTest, EnvironmentOverridesFileOverridesDefaults) {
  Write(R"({"base_url": "https://api.example.test", "sms_a_key": "filekey",
            "rooms_url": "wss://rooms.example.test/"})");
  Settings s = Settings::Load(
      file_, FakeEnv({{"LB_SMS_A_KEY", "envkey0123456789"}, {"LB_STORE_PATH", "/data/prefs.db"}}));
  EXPECT_EQ(s.base_url, "https://api.example.test/");     // the missing "/" is added
  EXPECT_EQ(s.payment_url, "https://api.example.test/");  // derived from the new base
  EXPECT_EQ(s.rooms_url, "wss://rooms.example.test/");
  EXPECT_EQ(s.sms_a_key, "envkey0123456789");
  EXPECT_EQ(s.store_path, "/data/prefs.db");
  // The time limit arrives as text and is read as a number, fractions included.
  EXPECT_EQ(Settings::Load({}, FakeEnv({{"LB_HTTP_TIMEOUT", "2.5"}})).HttpTimeoutSeconds(), 2.5);
}

TEST_F(SettingsTest, BadValuesAreSkippedWithAWarning) {
  struct Case {
    const char* what;
    const char* file_text;  // nullptr: no file at all
    std::map<std::string, std::string> env;
    const char* warning;
  };
  const std::vector<Case> cases = {
      {"missing file", nullptr, {}, "cannot read"},
      {"bad json", "{\"base_url\": ", {}, "not valid JSON"},
      {"not an object", "[1, 2]", {}, "not a JSON object"},
      {"unknown name", R"({"base_uri": "http://x/"})", {}, "unknown name \"base_uri\""},
      {"not text", R"({"base_url": 5})", {}, "base_url"},
      {"relative address", R"({"base_url": "api.example.test/"})", {}, "not an absolute address"},
      {"relative env address", "{}", {{"LB_BASE_URL", "ftp://x/"}}, "not an absolute address"},
      {"time limit not positive", "{}", {{"LB_HTTP_TIMEOUT", "-1"}}, "positive number of seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the file of the previous case would still be there, and the "missing file" case
    // would depend on its place in the list.
    fs::remove(file_);
    if (c.file_text != nullptr) Write(c.file_text);
    // The capture has to exist before Load runs, because the warnings are logged during loading.
    ScopedLogCapture log;
    Settings s = Settings::Load(file_, FakeEnv(c.env));
    // Load never fails as a whole: whatever the fault, it returns usable settings with the default
    // base address.
    EXPECT_EQ(s.base_url, "http://127.0.0.1:8080/");
    EXPECT_TRUE(log.Contains("warning: settings") || log.Contains("warning: settings file"))
        << log.Text();
    EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
  }
}

// An empty value for a setting with a built-in default keeps the default:
// an empty service address would leave the app with nowhere to connect.
TEST_F(SettingsTest, EmptyValueKeepsTheDefault) {
  struct Case {
    const char* file_text;
    std::map<std::string, std::string> env;
    // A pointer to member lets one loop check different settings: s.*c.member reads the loaded
    // value and Settings().*c.member the built-in one.
    std::string Settings::*member;
    const char* name;
  };
  const std::vector<Case> cases = {
      {R"({"rooms_url": ""})", {}, &Settings::rooms_url, "rooms_url"},
      {"{}", {{"LB_ROOMS_URL", ""}}, &Settings::rooms_url, "rooms_url"},
      {R"({"base_url": ""})", {}, &Settings::base_url, "base_url"},
      {"{}", {{"LB_LEGAL_PLAYER_ID", ""}}, &Settings::legal_player_id, "legal_player_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file_text);
    ScopedLogCapture log;
    Settings s = Settings::Load(file_, FakeEnv(c.env));
    EXPECT_EQ(s.*c.member, Settings().*c.member);
    EXPECT_TRUE(log.Contains(std::string("warning: settings: ") + c.name)) << log.Text();
  }
}

// The description is one line per setting whatever the values hold.
TEST_F(SettingsTest, DescribeEscapesControlCharacters) {
  struct Case {
    const char* value;
    const char* shown;
  };
  // The first value would, if printed raw, add a line that looks like a second base_url setting.
  // The backslash is doubled so that a typed "\n" can be told from an escaped line break.
  const std::vector<Case> cases = {
      {"a\nbase_url=http://evil.test/", "a\\nbase_url=http://evil.test/"},
      {"a\r\tb", "a\\r\\tb"},
      {"\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"\xE2\x82\xB9 250", "\xE2\x82\xB9 250"},  // text beyond ASCII stays as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Settings s = Settings::Load({}, FakeEnv({{"LB_CONTACT_EMAIL", c.value}}));
    const std::string text = s.Describe();
    // The newlines on both sides make this match the complete line, so nothing may follow the
    // escaped value.
    EXPECT_NE(text.find(std::string("\ncontact_email=") + c.shown + "\n"), std::string::npos)
        << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\x1b'), std::string::npos);
    const std::string plain = Settings().Describe();
    // The number of lines must equal that of untouched settings, which catches a break let through
    // anywhere in the text.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(plain.begin(), plain.end(), '\n'));
  }
}

// Only a regular file of sensible size is read: a device or a huge file is
// refused at once instead of being read into memory.
TEST_F(SettingsTest, SettingsFileMustBeASmallRegularFile) {
  // Spaces after the object are valid JSON, so the 102400 bytes of padding leave size as the only
  // ground for refusal. The base_url inside differs from the default, which would show if the file
  // were used after all.
  Write(R"({"base_url": "http://api.example.test/"})" + std::string(100 * 1024, ' '));
  const fs::path folder = fs::temp_directory_path();
  struct Case {
    std::string path;
    const char* warning;
  };
  // /dev/zero never reaches an end, so a loader that read first and checked later would not
  // return.
  const std::vector<Case> cases = {
      {"/dev/zero", "not a regular file"},
      {folder.string(), "not a regular file"},
      {file_, "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScopedLogCapture log;
    Settings s = Settings::Load(c.path, FakeEnv({}));
    EXPECT_EQ(s.base_url, "http://127.0.0.1:8080/");
    EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
  }
}

TEST_F(SettingsTest, DescribeMasksSecrets) {
  Settings s =
      Settings::Load({}, FakeEnv({{"LB_SMS_A_KEY", "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0U"},
                                  {"LB_SMS_B_KEY", "secretkeyB99"}}));
  const std::string text = s.Describe();
  // Searching for the start of each key shows that it is hidden; the last two characters may stay
  // visible, as in ****0U, so that keys can be told apart.
  EXPECT_EQ(text.find("A1b2C3d4"), std::string::npos);
  EXPECT_EQ(text.find("secretkeyB"), std::string::npos);
  EXPECT_NE(text.find("sms_a_key=****0U"), std::string::npos);
  EXPECT_NE(text.find("base_url=http://127.0.0.1:8080/"), std::string::npos);
}

}  // namespace
}  // namespace platform
