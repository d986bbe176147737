// Signing up and in against the service on a loopback port: the codes, the registration's
// checks, the token check and the token's end, and the SMS gateway's failures and limits.
#include <gtest/gtest.h>

#include "api/token.h"
#include "test_support.h"

namespace {

using apitest::Fields;
using apitest::InProcessServer;
using apitest::PostForm;

// Two players are registered so that each token can be tried against the other's id. The test
// signs Alice in with a fresh code, uses her token, tries the mismatched pairs, and at the end
// ages the token past its life.
TEST(ApiEndpointsTest, LoginGivesATokenGoodOnlyForItsOwnPlayer) {
  InProcessServer server;
  auto [alice, alice_token] = server.Register("9000000001", "Alice");
  auto [bob, bob_token] = server.Register("9000000002", "Bob");
  // Registering has already sent a code to each number, and another is refused with "Please Wait"
  // if asked for too soon. Moving the server's clock on lets checkuser send one.
  server.Advance(120);

  // Whether the number is known, and nothing of whose it is: the name comes with the code.
  auto check = PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", "9000000001"}});
  EXPECT_EQ(check.json.value("message", ""), "User Already Exist !");
  // A missing name and id matter here because this request carries no token: anyone may ask about
  // a number.
  EXPECT_FALSE(check.json.contains("playername")) << check.body;
  EXPECT_FALSE(check.json.contains("playerid"));
  EXPECT_EQ(check.json.value("otp_sent", ""), "1");

  std::string code = server.sms().Last("9000000001");
  // The code is drawn by the server, so a fixed wrong guess could happen to match it. If the code
  // is 00000 the test sends 00001, otherwise 00000.
  std::string wrong = code == "00000" ? "00001" : "00000";
  auto bad = PostForm(server.port(), "api/mobile/verifyotp",
                      {{"mobilenumber", "9000000001"}, {"otp", wrong}, {"device_token", "d"}});
  EXPECT_EQ(bad.json.value("message", ""), "OTP Verification Failed!");
  // The right code still works after one wrong try.
  auto good = PostForm(server.port(), "api/mobile/verifyotp",
                       {{"mobilenumber", "9000000001"}, {"otp", code}, {"device_token", "d"}});
  EXPECT_EQ(good.json.value("message", ""), "OTP Verified");
  EXPECT_EQ(good.json.value("playerid", ""), alice);
  EXPECT_EQ(good.json.value("playername", ""), "Alice");
  std::string token = good.json.value("token", "");
  EXPECT_EQ(token.size(), 64u);
  // A code is good once.
  auto again = PostForm(server.port(), "api/mobile/verifyotp",
                        {{"mobilenumber", "9000000001"}, {"otp", code}, {"device_token", "d"}});
  // A used code gets the same answer as one that has run out.
  EXPECT_EQ(again.json.value("message", ""), "OTP Expired");

  auto details = PostForm(server.port(), "api/player/details", {{"playerid", alice}}, token);
  ASSERT_EQ(details.status, 200);
  EXPECT_EQ(details.json.value("message", ""), "All Details Fetched Successfully");
  const auto& data = details.json["playerdata"];
  EXPECT_EQ(data.value("username", ""), "Alice");
  EXPECT_EQ(data.value("userphone", ""), "9000000001");
  // Amounts in the player's data are text, while signup_bonus in the game's settings is a number,
  // hence the different defaults passed to value().
  EXPECT_EQ(data.value("playcoin", ""), "100");
  EXPECT_EQ(data.value("totalcoin", ""), "100");
  EXPECT_EQ(details.json["gameconfig"].value("signup_bonus", 0), 100);
  EXPECT_EQ(details.json["bidvalues"][1].value("entry_fee", ""), "50");

  // Each pair of id and token below must fail in the same way, so the answer does not tell an
  // unknown id from somebody else's.
  const std::pair<std::string, std::string> refused[] = {
      {bob, token},        // another player's id
      {alice, bob_token},  // another player's token
      {"424242", token},   // nobody's id
      {alice, std::string(64, 'a')},
      {alice, ""},
  };
  for (const auto& [id, t] : refused) {
    auto r = PostForm(server.port(), "api/player/details", {{"playerid", id}}, t);
    EXPECT_EQ(r.status, 401) << id;
    EXPECT_EQ(r.json.value("message", ""), "Unauthorized");
  }

  auto banners = PostForm(server.port(), "api/player/banners", {{"playerid", bob}}, bob_token);
  ASSERT_EQ(banners.json["banners"].size(), 2u);
  EXPECT_EQ(banners.json["banners"][1].value("target_url", ""), "https://example.test/x");
  auto refers = PostForm(server.port(), "api/player/referhistory", {{"playerid", bob}}, bob_token);
  // Bob has referred nobody, and the field must still be an array.
  EXPECT_TRUE(refers.json["referraldata"].is_array());

  // Sessions end: after their life the same token is refused.
  server.Advance(30 * 24 * 3600);
  // The clock has not been advanced since the sign-in until now, so a token 30 days old is already
  // refused.
  EXPECT_EQ(PostForm(server.port(), "api/player/details", {{"playerid", alice}}, token).status,
            401);
}

// Follows one new number from its code through a registration token to an account, with a referral
// from an existing player. The refused attempts come before the one that succeeds, and they all
// use the same registration token, so the test also shows that a refusal does not use it up.
TEST(ApiEndpointsTest, RegistrationNeedsTheVerifiedNumberAndPaysTheGrantOnce) {
  api::ApiSettings settings;
  // Differs from the sign-up grant of 100, so the two can be told apart in the balances below.
  settings.refer_bonus = 10;
  InProcessServer server(settings);
  auto [host, host_token] = server.Register("9000000001", "Host");
  // The host's own refer code is read from the player details; the new player sends it later.
  std::string host_code =
      PostForm(server.port(), "api/player/details", {{"playerid", host}}, host_token)
          .json["playerdata"]
          .value("refer_code", "");

  // A known number asking to register gets the message and no code.
  auto known = PostForm(server.port(), "api/mobile/checkuser",
                        {{"mobilenumber", "9000000001"}, {"mode", "2"}});
  EXPECT_EQ(known.json.value("message", ""), "User Already Exist !");
  EXPECT_EQ(known.json.value("otp_sent", ""), "0");
  // The one message counted is the code from the host's own registration.
  EXPECT_EQ(server.sms().Count("9000000001"), 1);

  PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", "9000000003"}, {"mode", "2"}});
  auto verified = PostForm(server.port(), "api/mobile/verifyotp",
                           {{"mobilenumber", "9000000003"},
                            {"otp", server.sms().Last("9000000003")},
                            {"device_token", "d"}});
  // The default is "x" because an empty id is the expected answer: a missing field would otherwise
  // pass as one. The number is verified but has no player yet.
  EXPECT_EQ(verified.json.value("playerid", "x"), "");
  std::string reg = verified.json.value("token", "");
  // Builds a complete registration form, so each attempt below differs from a valid one just in
  // the number, the name or the refer code.
  auto form = [](const char* mobile, const char* name, const std::string& refer) {
    return Fields{{"device_token", "d"}, {"email", "c@example.test"}, {"mobilenumber", mobile},
                  {"playername", name},  {"refer_code", refer},       {"adult", "1"}};
  };
  const char* path = "api/mobile/registration";
  // The token belongs to the number that was verified, 9000000003, and does not register another.
  EXPECT_EQ(PostForm(server.port(), path, form("9000000004", "C", ""), reg).status, 401);
  // A signed-in player's token is no registration token, even though it is valid elsewhere.
  EXPECT_EQ(PostForm(server.port(), path, form("9000000003", "C", ""), host_token).status, 401);
  // A registration token opens no player path.
  EXPECT_EQ(PostForm(server.port(), "api/player/details", {{"playerid", "0"}}, reg).status, 401);
  EXPECT_EQ(
      PostForm(server.port(), path, form("9000000003", "", ""), reg).json.value("message", ""),
      "Something is wrong");
  // An unknown refer code stops the registration; it is not dropped to create the account without
  // a referral.
  EXPECT_EQ(PostForm(server.port(), path, form("9000000003", "C", "99999999x"), reg)
                .json.value("message", ""),
            "Invalid Refer Code");
  auto created = PostForm(server.port(), path, form("9000000003", "Cara", host_code), reg);
  ASSERT_EQ(created.json.value("message", ""), "User Created Successfully !") << created.body;
  // The registration token is used up with the account.
  EXPECT_EQ(PostForm(server.port(), path, form("9000000003", "Cara", ""), reg).status, 401);

  std::string cara = created.json.value("playerid", "");
  auto details = PostForm(server.port(), "api/player/details", {{"playerid", cara}},
                          created.json.value("token", ""));
  // The new player gets the grant of 100 and nothing for the referral, which is paid to the host
  // alone: 100 + 10 = 110.
  EXPECT_EQ(details.json["playerdata"].value("totalcoin", ""), "100");
  auto host_details =
      PostForm(server.port(), "api/player/details", {{"playerid", host}}, host_token);
  EXPECT_EQ(host_details.json["playerdata"].value("totalcoin", ""), "110");
  // The bonus account: the sign-up grant and the referral's.
  EXPECT_EQ(host_details.json["playerdata"].value("refrelCoin", ""), "110");
  auto refers =
      PostForm(server.port(), "api/player/referhistory", {{"playerid", host}}, host_token);
  ASSERT_EQ(refers.json["referraldata"].size(), 1u);
  EXPECT_EQ(refers.json["referraldata"][0].value("username", ""), "Cara");
  EXPECT_EQ(refers.json["referraldata"][0].value("amount", ""), "10");

  auto audit = server.store().Audit();
  EXPECT_EQ(audit.movements, 3);  // two grants, one referral bonus
  // The two players hold 100 + 110 = 210 between them, so a sum of zero means the same 210 is
  // booked against other accounts.
  EXPECT_EQ(audit.sum_of_balances, 0);
}

// A name is trimmed and must be 1 to 20 characters of text on one line; a refusal says why
// beside the text the app shows, and creates nobody.
TEST(ApiEndpointsTest, RegistrationNamesAreShortCleanText) {
  InProcessServer server;
  struct Case {
    // A std::string and not a char pointer, since one of the names has a zero byte inside it.
    std::string name;
    const char* stored;  // nullptr: refused
    const char* error;
  };
  const std::string rupee = "\xE2\x82\xB9";
  // Names of 20 and 21 characters stand on either side of the limit. The name with a zero byte is
  // built with its length, as a plain literal would end at that byte. When adding a case, do not
  // put a hex digit right after a \x escape: the escape would take it in.
  const Case cases[] = {
      {"  Meera K  ", "Meera K", ""},
      {std::string(20, 'x'), "xxxxxxxxxxxxxxxxxxxx", ""},
      {"\xE0\xA4\xAE\xE0\xA5\x80\xE0\xA4\xB0\xE0\xA4\xBE " + rupee,
       "\xE0\xA4\xAE\xE0\xA5\x80\xE0\xA4\xB0\xE0\xA4\xBE \xE2\x82\xB9", ""},
      {std::string(21, 'x'), nullptr, "Name is longer than 20 characters"},
      {std::string(20000, 'x'), nullptr, "Name is longer than 20 characters"},
      {"   ", nullptr, "Name is empty"},
      {"", nullptr, "Name is empty"},
      {"Q\nR", nullptr, "Name has a control character"},
      {std::string("Q\0R", 3), nullptr, "Name has a control character"},
      {"Q\x7fR", nullptr, "Name has a control character"},
      {"Q\xC2\x85R", nullptr, "Name has a control character"},
      {"Q\xE2\x80\xA8R", nullptr, "Name has a control character"},
      {"Q\xff\xfeR", nullptr, "Name is not valid text"},
      {"Q\xC0\xAFR", nullptr, "Name is not valid text"},
      {"Q\xED\xA0\x80R", nullptr, "Name is not valid text"},
      {"Q\xE2\x82", nullptr, "Name is not valid text"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Each case has a number of its own, so a player created by one cannot affect the next. The 16
    // cases use the endings 10 to 25; the numbers stay ten digits long up to 90 cases.
    const std::string mobile = "90000001" + std::to_string(10 + n++);
    server.Advance(60);
    PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
    auto verified = PostForm(
        server.port(), "api/mobile/verifyotp",
        {{"mobilenumber", mobile}, {"otp", server.sms().Last(mobile)}, {"device_token", "d"}});
    auto r = PostForm(server.port(), "api/mobile/registration",
                      {{"device_token", "d"},
                       {"email", "e@example.test"},
                       {"mobilenumber", mobile},
                       {"playername", c.name},
                       {"refer_code", ""},
                       {"adult", "1"}},
                      verified.json.value("token", ""));
    // The value() calls below need an object, so any other answer stops the test here and shows
    // its body.
    ASSERT_TRUE(r.json.is_object()) << r.body;
    // The store is asked directly, so a refusal that still created a player would be noticed.
    auto player = server.store().FindPlayerByMobile(mobile);
    if (c.stored == nullptr) {
      EXPECT_EQ(r.json.value("message", ""), "Something is wrong");
      EXPECT_EQ(r.json.value("error", ""), c.error);
      EXPECT_FALSE(player);
      continue;
    }
    EXPECT_EQ(r.json.value("message", ""), "User Created Successfully !");
    // A fatal check, because the next line reads through the pointer.
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, c.stored);
    // Reads the name back through the API as well, to show that it survives the way out as it was
    // stored.
    auto details =
        PostForm(server.port(), "api/player/details", {{"playerid", r.json.value("playerid", "")}},
                 r.json.value("token", ""));
    EXPECT_EQ(details.json["playerdata"].value("username", ""), c.stored);
  }
}

// Only a player who confirmed being 18 or older is created, and the account keeps when.
TEST(ApiEndpointsTest, RegistrationNeedsTheAdultConfirmationAndKeepsIt) {
  InProcessServer server;
  struct AdultCase {
    const char* adult;  // nullptr: no such field
    bool created;
  };
  // Just "1" counts as a confirmation. A missing field and an empty one are separate cases, and
  // both are refused.
  const AdultCase cases[] = {
      {nullptr, false}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
  int n = 0;
  for (const AdultCase& c : cases) {
    // A null pointer cannot be shown as text, so the case without the field gets a label.
    SCOPED_TRACE(c.adult ? c.adult : "(none)");
    const std::string mobile = "90000002" + std::to_string(10 + n++);
    server.Advance(60);
    PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
    auto verified = PostForm(
        server.port(), "api/mobile/verifyotp",
        {{"mobilenumber", mobile}, {"otp", server.sms().Last(mobile)}, {"device_token", "d"}});
    Fields form = {{"device_token", "d"},
                   {"email", "e@example.test"},
                   {"mobilenumber", mobile},
                   {"playername", "Asha"},
                   {"refer_code", ""}};
    // The field is added only when the case has a value, which keeps nullptr distinct from an
    // empty string.
    if (c.adult != nullptr) form.emplace_back("adult", c.adult);
    auto r =
        PostForm(server.port(), "api/mobile/registration", form, verified.json.value("token", ""));
    auto player = server.store().FindPlayerByMobile(mobile);
    if (!c.created) {
      EXPECT_EQ(r.json.value("message", ""), "Something is wrong") << r.body;
      EXPECT_EQ(r.json.value("error", ""), "Confirm you are 18 or older");
      EXPECT_FALSE(player);
      continue;
    }
    EXPECT_EQ(r.json.value("message", ""), "User Created Successfully !") << r.body;
    ASSERT_TRUE(player);
    // Checks that a time was recorded, not which one.
    EXPECT_GT(player->adult_confirmed_at, 0);
  }
}

// A wrong code says how many tries it still takes; after the last one even the right code is
// refused until a new one is sent, which takes all its tries again.
TEST(ApiEndpointsTest, AWrongCodeSaysHowManyTriesAreLeft) {
  InProcessServer server;
  server.Register("9000000001", "Asha");
  // Moves past the wait that began with the registration's code, so that checkuser sends a new
  // one.
  server.Advance(120);
  PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", "9000000001"}});
  auto verify = [&](const std::string& code) {
    return PostForm(server.port(), "api/mobile/verifyotp",
                    {{"mobilenumber", "9000000001"}, {"otp", code}, {"device_token", "d"}});
  };
  std::string code = server.sms().Last("9000000001");
  const std::string wrong = code == "00000" ? "00001" : "00000";
  // Five wrong tries count down from 4 to 0. The counts are text in the answer.
  for (const char* left : {"4", "3", "2", "1", "0"}) {
    auto r = verify(wrong);
    EXPECT_EQ(r.json.value("message", ""), "OTP Verification Failed!");
    EXPECT_EQ(r.json.value("tries_left", ""), left) << r.body;
  }
  // With no tries left the right code is answered as expired, not as wrong.
  EXPECT_EQ(verify(code).json.value("message", ""), "OTP Expired");

  server.Advance(60);
  auto resent = PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", "9000000001"}});
  ASSERT_EQ(resent.json.value("message", ""), "OTP Sent") << resent.body;
  // Resent codes go out through a gateway of their own. The ordinary one would still give the old
  // code here.
  code = server.resend_sms().Last("9000000001");
  // The wrong code is worked out again from the new one, since the earlier choice could now be
  // right. The count starts again at five, so one miss leaves 4.
  EXPECT_EQ(verify(code == "00000" ? "00001" : "00000").json.value("tries_left", ""), "4");
  EXPECT_EQ(verify(code).json.value("message", ""), "OTP Verified");
}

// A token ends with its logout, with a sign-in of its player elsewhere, or at its expiry; the
// old device is told which, and what has expired is swept from the store.
TEST(ApiEndpointsTest, TokensEndWithLogoutASignInElsewhereOrTheirExpiry) {
  InProcessServer server;
  auto [alice, first] = server.Register("9000000001", "Alice");
  auto [bob, bob_token] = server.Register("9000000002", "Bob");
  auto details = [&](const std::string& id, const std::string& token) {
    return PostForm(server.port(), "api/player/details", {{"playerid", id}}, token);
  };
  // Shows that the first token works before the second sign-in, so its later refusal is due to
  // that sign-in.
  ASSERT_EQ(details(alice, first).status, 200);
  // Signing in again gives the same player a second token and ends the first.
  auto [same, second] = server.SignIn("9000000001");
  ASSERT_EQ(same, alice);
  struct Case {
    const char* what;
    std::string path;
    std::string id;
    std::string token;
    int status;
    // The expected text, or nullptr where the answer's message is not checked.
    const char* message;
  };
  // The rows run in order against one server, and the order matters: the successful logout ends
  // the second token for the rows after it. The replaced token gets its special message only with
  // its own player's id; with Bob's id it is plainly unauthorized. The last row shows that trying
  // to log Alice out with Bob's token did not end Bob's session.
  const std::vector<Case> before_logout = {
      {"the new sign-in", "api/player/details", alice, second, 200,
       "All Details Fetched Successfully"},
      {"the device signed in before", "api/player/details", alice, first, 401,
       "User Used Diffrent Device"},
      {"that token for another id", "api/player/details", bob, first, 401, "Unauthorized"},
      {"its logout too", "api/player/logout", alice, first, 401, "User Used Diffrent Device"},
      {"another player's logout", "api/player/logout", alice, bob_token, 401, "Unauthorized"},
      {"a logout", "api/player/logout", alice, second, 200, "Logged Out"},
      {"after the logout", "api/player/details", alice, second, 401, "Unauthorized"},
      {"a second logout", "api/player/logout", alice, second, 401, "Unauthorized"},
      {"another player's session", "api/player/banners", bob, bob_token, 200, nullptr},
  };
  for (const Case& c : before_logout) {
    SCOPED_TRACE(c.what);
    auto r = PostForm(server.port(), c.path, {{"playerid", c.id}}, c.token);
    EXPECT_EQ(r.status, c.status) << r.body;
    if (c.message != nullptr) EXPECT_EQ(r.json.value("message", ""), c.message);
  }
  // Past their life: refused, then swept (and a replaced token with them).
  server.Advance(30 * 24 * 3600);
  EXPECT_EQ(details(bob, bob_token).json.value("message", ""), "Unauthorized");
  // An expired session is refused at once but stays in the store until a sweep. Sessions are
  // looked up by the token's hash, so the test hashes the token too.
  EXPECT_TRUE(server.store().FindSession(api::HashSecret(bob_token)));
  server.Sweep();
  EXPECT_FALSE(server.store().FindSession(api::HashSecret(bob_token)));
  // The replaced session had been kept until now, which is how the old device could be told why it
  // was refused.
  EXPECT_FALSE(server.store().FindSession(api::HashSecret(first)));
}

// Takes one unregistered number through a failed send, the wait between codes, the cap on how many
// are sent and a failure of the resend gateway. The steps share the number and the clock, so each
// depends on the time advanced before it.
TEST(ApiEndpointsTest, SmsFailuresAndLimitsAreReported) {
  InProcessServer server;
  const char* number = "9000000007";
  server.sms().fail = true;
  auto failed =
      PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", number}, {"mode", "2"}});
  EXPECT_EQ(failed.json.value("otp_sent", ""), "0");
  EXPECT_EQ(failed.json.value("otp_error", ""), "SMS Failed");
  server.sms().fail = false;
  // The failed send still started the wait, so asking again at once is refused though the gateway
  // works again.
  auto early =
      PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", number}, {"mode", "2"}});
  EXPECT_EQ(early.json.value("otp_error", ""), "Please Wait");
  // A resend is held by the same wait as checkuser; changing the endpoint does not get round it.
  EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                .json.value("message", ""),
            "Please Wait");
  // Each step of 60 seconds is enough to end the wait, so four resends go out, at 60, 120, 180 and
  // 240 seconds.
  for (int i = 0; i < 4; ++i) {
    server.Advance(60);
    EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                  .json.value("message", ""),
              "OTP Sent");
  }
  EXPECT_EQ(server.resend_sms().Count(number), 4);
  server.Advance(60);
  // At 300 seconds the wait is over again, so this refusal comes from the cap on the number of
  // codes.
  EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                .json.value("message", ""),
            "Too Many Requests");
  server.resend_sms().fail = true;
  // This brings the clock to 3900 seconds, 3660 after the last resend. The cap no longer holds,
  // and the request gets as far as the gateway, whose failure is then reported.
  server.Advance(3600);
  EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                .json.value("message", ""),
            "SMS Failed");
}

}  // namespace
