// The operator's commands run against the data folder of a running ludobrisk-api process:
// a credit is a strict whole number within its setting, and a block ends the player's
// tokens at once for the service, for the room service's token check and for paid tables.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

#include "rooms/token_checker.h"
#include "test_support.h"

namespace {

using apitest::PostForm;

// Gives each test its own data folder, settings file and server process. SignIn and Balance go
// through the server's HTTP endpoints, while Command works on the same folder and settings, so a
// test can see what a command changes under a running server.
class OperatorCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_ = dir_.path() + "/settings.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // server is started with its path.
    std::ofstream(settings_) << R"({"service_key": ")" << kServiceKey
                             << R"(", "otp_resend_after_seconds": 0})";
    server_ = std::make_unique<apitest::ServerProcess>(
        dir_.path(), std::vector<std::string>{"--settings", settings_});
  }

  // Registers `mobile` (or signs it in when known); (playerid, token), or the refusal's text.
  std::pair<std::string, std::string> SignIn(const std::string& mobile) {
    // Mode 2 is tried first; only a number that is already registered needs the second request,
    // with mode 1.
    auto check =
        PostForm(port(), "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
    const bool known = check.json.value("message", "") == "User Already Exist !";
    if (known) {
      check = PostForm(port(), "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "1"}});
    }
    // On refusal the id is empty and the message takes the token's place, which is how a test
    // reads "User Banned" from `second`.
    if (check.json.value("otp_sent", "") != "1") return {"", check.json.value("message", "")};
    auto verify = PostForm(port(), "api/mobile/verifyotp",
                           {{"mobilenumber", mobile},
                            {"otp", apitest::LastSandboxCode(dir_.path(), mobile)},
                            {"device_token", "d"}});
    // A known player gets its id and token from this answer. For a new number the token here only
    // carries the registration below, whose own answer holds the pair to use.
    if (known || verify.json.value("message", "") != "OTP Verified") {
      return {verify.json.value("playerid", ""), verify.json.value("token", "")};
    }
    auto reg = PostForm(port(), "api/mobile/registration",
                        {{"device_token", "d"},
                         {"email", "e@example.test"},
                         {"mobilenumber", mobile},
                         {"playername", "P" + mobile.substr(6)}},
                        verify.json.value("token", ""));
    return {reg.json.value("playerid", ""), reg.json.value("token", "")};
  }
  int Command(std::vector<std::string> args) {
    args.insert(args.end(), {"--data", dir_.path(), "--settings", settings_});
    return apitest::RunApiCommand(args);
  }
  // Needs a token that still works: value() throws on a null, which is what a reply without
  // playerdata would give.
  std::string Balance(const std::pair<std::string, std::string>& who) {
    return PostForm(port(), "api/player/details", {{"playerid", who.first}}, who.second)
        .json["playerdata"]
        .value("playcoin", "");
  }
  unsigned short port() const { return server_->port(); }

  static constexpr const char* kServiceKey = "operator-test-service-key";
  apitest::TempDir dir_;
  std::string settings_;
  // Declared after dir_, so it is destroyed first and the server is gone before its folder.
  std::unique_ptr<apitest::ServerProcess> server_;
};

TEST_F(OperatorCommandsTest, ACreditIsAWholeNumberWithinItsSettingAndTheAuditStaysSound) {
  auto asha = SignIn("9000000001");
  ASSERT_EQ(Balance(asha), "100");
  struct Case {
    std::string amount;
    bool credited;  // else refused with a non-zero exit
  };
  // Besides the bound, the rows cover a number too long for 64 bits, the largest signed 64-bit
  // value, and signs, spaces, leading zeros and other notations.
  const Case cases[] = {
      {"100", true},
      {"100000", true},  // the default bound, one lakh
      {"100001", false},
      {"99999999999999999999", false},
      {"9223372036854775807", false},
      {"0", false},
      {"05", false},
      {"-5", false},
      {"+5", false},
      {" 5", false},
      {"5 ", false},
      {"5.0", false},
      {"1e3", false},
      {"0x10", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("amount '" + c.amount + "'");
    EXPECT_EQ(Command({"credit", "9000000001", c.amount}) == 0, c.credited);
  }
  // 100 at the start + 100 + 100000: the refused amounts added nothing.
  EXPECT_EQ(Balance(asha), "100200");
  // Many credits at the bound still add up, and the audit keeps working.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Command({"credit", "9000000001", "100000"}), 0);
  EXPECT_EQ(Balance(asha), "400200");
  EXPECT_EQ(Command({"audit"}), 0);

  // The bound is a setting.
  std::ofstream(settings_) << R"({"max_credit": 500})";
  // The server keeps running; the rewritten file counts from the next command, which is given its
  // path.
  EXPECT_EQ(Command({"credit", "9000000001", "501"}), 1);
  EXPECT_EQ(Command({"credit", "9000000001", "500"}), 0);
  std::ofstream(settings_) << R"({"max_credit": 0})";
  EXPECT_EQ(Command({"credit", "9000000001", "1"}), 1);
  // 400200 + 500; the refusals on either side of that credit left no trace.
  EXPECT_EQ(Balance(asha), "400700");
}

TEST_F(OperatorCommandsTest, ABlockEndsThePlayersTokensAtOnceAndAnUnblockLetsItSignInAgain) {
  auto asha = SignIn("9000000001");
  auto bilal = SignIn("9000000002");
  ASSERT_FALSE(asha.second.empty());
  ASSERT_FALSE(bilal.second.empty());
  auto tokens = rooms::MakeBackendTokenChecker("http://127.0.0.1:" + std::to_string(port()) + "/",
                                               kServiceKey);
  // The callback shares ownership of the promise, so it stays alive until the answer comes. A
  // token counts as valid only if the owner reported is the player asked about.
  auto room_check = [&](const std::pair<std::string, std::string>& who) {
    auto answer = std::make_shared<std::promise<bool>>();
    auto valid = answer->get_future();
    tokens->Check(who.first, who.second,
                  [answer, id = who.first](std::string owner) { answer->set_value(owner == id); });
    EXPECT_EQ(valid.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    return valid.get();
  };
  // Seat 0 is bilal and seat 1 is asha, so a refusal because of asha names seat "1".
  auto open_table = [&](const std::string& key) {
    return apitest::PostFormWith(port(), "svc/session/open",
                                 {{"room", "r1"},
                                  {"key", key},
                                  {"kind", "menu"},
                                  {"stake", "10"},
                                  {"seats", bilal.first + "," + asha.first}},
                                 {{"x-service-key", kServiceKey}});
  };
  EXPECT_TRUE(room_check(asha));

  ASSERT_EQ(Command({"block", "9000000001"}), 0);
  EXPECT_EQ(PostForm(port(), "api/player/details", {{"playerid", asha.first}}, asha.second).status,
            401);
  EXPECT_FALSE(room_check(asha));
  EXPECT_TRUE(room_check(bilal));
  auto refused = open_table("t1");
  EXPECT_EQ(refused.status, 402) << refused.body;
  EXPECT_EQ(refused.json.value("seat", ""), "1");
  // Bilal could pay and sits first, yet the refused table took no stake from him.
  EXPECT_EQ(Balance(bilal), "100");
  EXPECT_EQ(SignIn("9000000001").second, "User Banned");

  // By id as well; a player unknown either way is an error.
  ASSERT_EQ(Command({"block", bilal.first}), 0);
  EXPECT_FALSE(room_check(bilal));
  // A well-formed number nobody registered, then text that is neither number nor id, then an
  // unused id.
  EXPECT_EQ(Command({"block", "9000000009"}), 1);
  EXPECT_EQ(Command({"block", "12ab"}), 1);
  EXPECT_EQ(Command({"unblock", "424242"}), 1);

  // Unblocked: the old tokens stay ended; a new sign-in works and may sit at a table.
  ASSERT_EQ(Command({"unblock", "9000000001"}), 0);
  ASSERT_EQ(Command({"unblock", bilal.first}), 0);
  // Checked before the new sign-in, while asha still holds the token from before the block.
  EXPECT_FALSE(room_check(asha));
  asha = SignIn("9000000001");
  bilal = SignIn("9000000002");
  EXPECT_TRUE(room_check(asha));
  EXPECT_EQ(Balance(asha), "100");
  EXPECT_EQ(open_table("t2").status, 200);
  // 100 less the stake of 10, taken once for t2 and not for the refused t1.
  EXPECT_EQ(Balance(bilal), "90");
}

}  // namespace
