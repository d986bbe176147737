// The endpoints against the service on a loopback port: their answers and failure texts,
// the token check, and bad input of every kind.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>

#include "api/token.h"
#include "test_support.h"

namespace {

using apitest::Fields;
using apitest::Get;
using apitest::InProcessServer;
using apitest::PostForm;

struct Case {
  const char* method;
  const char* path;
  Fields fields;
  int status;
  const char* member;  // a top-level member of the answer
  const char* value;
};

TEST(ApiEndpointsTest, AnswersWithoutSessionCarryTheirTexts) {
  InProcessServer server;
  const Case cases[] = {
      {"GET", "health", {}, 200, "status", "ok"},
      {"GET", "api/nowhere", {}, 404, "message", "Not Found"},
      {"GET", "api/player/getbots", {}, 405, "message", "Method Not Allowed"},
      {"POST", "api/check/app/version", {}, 405, "message", "Method Not Allowed"},
      {"POST", "api/mobile/checkuser", {}, 400, "message", "Invalid Mobile Number"},
      {"POST",
       "api/mobile/checkuser",
       {{"mobilenumber", ""}},
       400,
       "message",
       "Invalid Mobile Number"},
      {"POST",
       "api/mobile/checkuser",
       {{"mobilenumber", "98765abcde"}},
       400,
       "message",
       "Invalid Mobile Number"},
      {"POST",
       "api/mobile/checkuser",
       {{"mobilenumber", "987654321"}},
       400,
       "message",
       "Invalid Mobile Number"},
      {"POST",
       "api/mobile/checkuser",
       {{"mobilenumber", "9876543210"}, {"mode", "3"}},
       400,
       "message",
       "Bad Request"},
      {"POST",
       "api/mobile/checkuser",
       {{"mobilenumber", "9876543210"}},
       200,
       "message",
       "User Not Exist !"},
      {"POST",
       "api/mobile/resendotp",
       {{"mobilenumber", "12"}},
       400,
       "message",
       "Invalid Mobile Number"},
      {"POST",
       "api/mobile/verifyotp",
       {{"mobilenumber", "9876543210"}},
       400,
       "message",
       "Bad Request"},
      {"POST",
       "api/mobile/verifyotp",
       {{"mobilenumber", "9876543210"}, {"otp", "12345"}},
       200,
       "message",
       "OTP Expired"},
      {"POST",
       "api/mobile/registration",
       {{"mobilenumber", "9876543210"}, {"playername", "x"}},
       401,
       "message",
       "Unauthorized"},
      {"POST", "api/player/details", {}, 400, "message", "Bad Request"},
      {"POST", "api/player/details", {{"playerid", "12a"}}, 400, "message", "Bad Request"},
      {"POST", "api/player/details", {{"playerid", "1"}}, 401, "message", "Unauthorized"},
      {"POST", "api/player/referhistory", {{"playerid", "1"}}, 401, "message", "Unauthorized"},
      {"POST", "api/player/banners", {{"playerid", "1"}}, 401, "message", "Unauthorized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    auto r = std::string(c.method) == "GET" ? Get(server.port(), c.path)
                                            : PostForm(server.port(), c.path, c.fields);
    EXPECT_EQ(r.status, c.status);
    ASSERT_TRUE(r.json.is_object()) << r.body;
    EXPECT_EQ(r.json.value(c.member, ""), c.value) << r.body;
  }
  // A lookup that finds nobody sends nothing.
  EXPECT_EQ(server.sms().Count("9876543210"), 0);

  auto bots = PostForm(server.port(), "api/player/getbots", {});
  ASSERT_EQ(bots.json["bots"].size(), 2u);
  EXPECT_EQ(bots.json["bots"][1]["username"], "Bo");
  EXPECT_EQ(bots.json["bots"][1]["playerid"], "902");
  EXPECT_EQ(bots.json["bots"][1]["photo"], "https://example.test/b.png");
  auto version = Get(server.port(), "api/check/app/version");
  EXPECT_EQ(version.json["gameconfig"]["app_version"], "1.10");
  EXPECT_EQ(version.json["gameconfig"]["website_url"], "https://example.test/get");
}

TEST(ApiEndpointsTest, LoginGivesATokenGoodOnlyForItsOwnPlayer) {
  InProcessServer server;
  auto [alice, alice_token] = server.Register("9000000001", "Alice");
  auto [bob, bob_token] = server.Register("9000000002", "Bob");
  server.Advance(120);

  // Whether the number is known, and nothing of whose it is: the name comes with the code.
  auto check = PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", "9000000001"}});
  EXPECT_EQ(check.json.value("message", ""), "User Already Exist !");
  EXPECT_FALSE(check.json.contains("playername")) << check.body;
  EXPECT_FALSE(check.json.contains("playerid"));
  EXPECT_EQ(check.json.value("otp_sent", ""), "1");

  std::string code = server.sms().Last("9000000001");
  std::string wrong = code == "00000" ? "00001" : "00000";
  auto bad = PostForm(server.port(), "api/mobile/verifyotp",
                      {{"mobilenumber", "9000000001"}, {"otp", wrong}, {"device_token", "d"}});
  EXPECT_EQ(bad.json.value("message", ""), "OTP Verification Failed!");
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
  EXPECT_EQ(again.json.value("message", ""), "OTP Expired");

  auto details = PostForm(server.port(), "api/player/details", {{"playerid", alice}}, token);
  ASSERT_EQ(details.status, 200);
  EXPECT_EQ(details.json.value("message", ""), "All Details Fetched Successfully");
  const auto& data = details.json["playerdata"];
  EXPECT_EQ(data.value("username", ""), "Alice");
  EXPECT_EQ(data.value("userphone", ""), "9000000001");
  EXPECT_EQ(data.value("playcoin", ""), "100");
  EXPECT_EQ(data.value("totalcoin", ""), "100");
  EXPECT_EQ(details.json["gameconfig"].value("signup_bonus", 0), 100);
  EXPECT_EQ(details.json["bidvalues"][1].value("entry_fee", ""), "50");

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
  EXPECT_TRUE(refers.json["referraldata"].is_array());

  // Sessions end: after their life the same token is refused.
  server.Advance(30 * 24 * 3600);
  EXPECT_EQ(PostForm(server.port(), "api/player/details", {{"playerid", alice}}, token).status,
            401);
}

TEST(ApiEndpointsTest, RegistrationNeedsTheVerifiedNumberAndPaysTheGrantOnce) {
  api::ApiSettings settings;
  settings.refer_bonus = 10;
  InProcessServer server(settings);
  auto [host, host_token] = server.Register("9000000001", "Host");
  std::string host_code =
      PostForm(server.port(), "api/player/details", {{"playerid", host}}, host_token)
          .json["playerdata"]
          .value("refer_code", "");

  // A known number asking to register gets the message and no code.
  auto known = PostForm(server.port(), "api/mobile/checkuser",
                        {{"mobilenumber", "9000000001"}, {"mode", "2"}});
  EXPECT_EQ(known.json.value("message", ""), "User Already Exist !");
  EXPECT_EQ(known.json.value("otp_sent", ""), "0");
  EXPECT_EQ(server.sms().Count("9000000001"), 1);

  PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", "9000000003"}, {"mode", "2"}});
  auto verified = PostForm(server.port(), "api/mobile/verifyotp",
                           {{"mobilenumber", "9000000003"},
                            {"otp", server.sms().Last("9000000003")},
                            {"device_token", "d"}});
  EXPECT_EQ(verified.json.value("playerid", "x"), "");
  std::string reg = verified.json.value("token", "");
  auto form = [](const char* mobile, const char* name, const std::string& refer) {
    return Fields{{"device_token", "d"}, {"email", "c@example.test"}, {"mobilenumber", mobile},
                  {"playername", name},  {"refer_code", refer},       {"adult", "1"}};
  };
  const char* path = "api/mobile/registration";
  EXPECT_EQ(PostForm(server.port(), path, form("9000000004", "C", ""), reg).status, 401);
  EXPECT_EQ(PostForm(server.port(), path, form("9000000003", "C", ""), host_token).status, 401);
  // A registration token opens no player path.
  EXPECT_EQ(PostForm(server.port(), "api/player/details", {{"playerid", "0"}}, reg).status, 401);
  EXPECT_EQ(
      PostForm(server.port(), path, form("9000000003", "", ""), reg).json.value("message", ""),
      "Something is wrong");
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
  EXPECT_EQ(audit.sum_of_balances, 0);
}

// A name is trimmed and must be 1 to 20 characters of text on one line; a refusal says why
// beside the text the app shows, and creates nobody.
TEST(ApiEndpointsTest, RegistrationNamesAreShortCleanText) {
  InProcessServer server;
  struct Case {
    std::string name;
    const char* stored;  // nullptr: refused
    const char* error;
  };
  const std::string rupee = "\xE2\x82\xB9";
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
    ASSERT_TRUE(r.json.is_object()) << r.body;
    auto player = server.store().FindPlayerByMobile(mobile);
    if (c.stored == nullptr) {
      EXPECT_EQ(r.json.value("message", ""), "Something is wrong");
      EXPECT_EQ(r.json.value("error", ""), c.error);
      EXPECT_FALSE(player);
      continue;
    }
    EXPECT_EQ(r.json.value("message", ""), "User Created Successfully !");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->name, c.stored);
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
  const AdultCase cases[] = {
      {nullptr, false}, {"0", false}, {"", false}, {"yes", false}, {"1", true}};
  int n = 0;
  for (const AdultCase& c : cases) {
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
    EXPECT_GT(player->adult_confirmed_at, 0);
  }
}

// A wrong code says how many tries it still takes; after the last one even the right code is
// refused until a new one is sent, which takes all its tries again.
TEST(ApiEndpointsTest, AWrongCodeSaysHowManyTriesAreLeft) {
  InProcessServer server;
  server.Register("9000000001", "Asha");
  server.Advance(120);
  PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", "9000000001"}});
  auto verify = [&](const std::string& code) {
    return PostForm(server.port(), "api/mobile/verifyotp",
                    {{"mobilenumber", "9000000001"}, {"otp", code}, {"device_token", "d"}});
  };
  std::string code = server.sms().Last("9000000001");
  const std::string wrong = code == "00000" ? "00001" : "00000";
  for (const char* left : {"4", "3", "2", "1", "0"}) {
    auto r = verify(wrong);
    EXPECT_EQ(r.json.value("message", ""), "OTP Verification Failed!");
    EXPECT_EQ(r.json.value("tries_left", ""), left) << r.body;
  }
  EXPECT_EQ(verify(code).json.value("message", ""), "OTP Expired");

  server.Advance(60);
  auto resent = PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", "9000000001"}});
  ASSERT_EQ(resent.json.value("message", ""), "OTP Sent") << resent.body;
  code = server.resend_sms().Last("9000000001");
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
  ASSERT_EQ(details(alice, first).status, 200);
  auto [same, second] = server.SignIn("9000000001");
  ASSERT_EQ(same, alice);
  struct Case {
    const char* what;
    std::string path;
    std::string id;
    std::string token;
    int status;
    const char* message;
  };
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
  EXPECT_TRUE(server.store().FindSession(api::HashSecret(bob_token)));
  server.Sweep();
  EXPECT_FALSE(server.store().FindSession(api::HashSecret(bob_token)));
  EXPECT_FALSE(server.store().FindSession(api::HashSecret(first)));
}

TEST(ApiEndpointsTest, SmsFailuresAndLimitsAreReported) {
  InProcessServer server;
  const char* number = "9000000007";
  server.sms().fail = true;
  auto failed =
      PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", number}, {"mode", "2"}});
  EXPECT_EQ(failed.json.value("otp_sent", ""), "0");
  EXPECT_EQ(failed.json.value("otp_error", ""), "SMS Failed");
  server.sms().fail = false;
  auto early =
      PostForm(server.port(), "api/mobile/checkuser", {{"mobilenumber", number}, {"mode", "2"}});
  EXPECT_EQ(early.json.value("otp_error", ""), "Please Wait");
  EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                .json.value("message", ""),
            "Please Wait");
  for (int i = 0; i < 4; ++i) {
    server.Advance(60);
    EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                  .json.value("message", ""),
              "OTP Sent");
  }
  EXPECT_EQ(server.resend_sms().Count(number), 4);
  server.Advance(60);
  EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                .json.value("message", ""),
            "Too Many Requests");
  server.resend_sms().fail = true;
  server.Advance(3600);
  EXPECT_EQ(PostForm(server.port(), "api/mobile/resendotp", {{"mobilenumber", number}})
                .json.value("message", ""),
            "SMS Failed");
}

TEST(ApiEndpointsTest, MalformedAndOversizedRequestsGetClearErrors) {
  api::ApiSettings settings;
  settings.http.body_limit = 1024;
  settings.http.header_limit = 1024;
  InProcessServer server(settings);
  InProcessServer standard;  // the shipped limits: 8 KiB of header, 256 KiB of body
  auto status_of = [](const std::string& answer) { return answer.substr(0, answer.find("\r\n")); };
  const std::string form_head =
      "POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\n";
  const std::string chunked_head = form_head + "Transfer-Encoding: chunked\r\n\r\n";
  const std::string body = "mobilenumber=9000000009";
  auto chunk = [](const std::string& data) {
    char size[16];
    std::snprintf(size, sizeof size, "%zx", data.size());
    return std::string(size) + "\r\n" + data + "\r\n";
  };
  // A chunked form body followed by the given trailer fields.
  auto chunked = [&](const std::string& trailer) {
    return chunked_head + chunk(body.substr(0, 10)) + chunk(body.substr(10)) + "0\r\n" + trailer +
           "\r\n";
  };
  std::string many_fields;
  for (int i = 0; i < 40; ++i)
    many_fields += "X-T" + std::to_string(i) + ": " + std::string(30, 'v') + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    const char* status;
    bool shipped_limits = false;
  };
  const Case cases[] = {
      {"a body over the limit", form_head + "Content-Length: 2000\r\n\r\n" + std::string(2000, 'a'),
       "HTTP/1.1 413 Payload Too Large"},
      {"a header over the limit",
       "GET /health HTTP/1.1\r\nHost: x\r\nX-Long: " + std::string(2000, 'h') + "\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"not HTTP", "NOT HTTP AT ALL\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a chunked body", chunked(""), "HTTP/1.1 200 OK"},
      {"a chunked body with a small trailer", chunked("X-Checksum: 1\r\n"), "HTTP/1.1 200 OK"},
      {"chunks over the body limit",
       chunked_head + chunk(std::string(800, 'a')) + chunk(std::string(800, 'a')) + "0\r\n\r\n",
       "HTTP/1.1 413 Payload Too Large"},
      {"a bad chunk size", chunked_head + "zz\r\nabc\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request"},
      {"a trailer field over the header limit",
       chunked("X-Big: " + std::string(2000, 't') + "\r\n"), "HTTP/1.1 413 Payload Too Large"},
      {"a trailer of many fields over the header limit", chunked(many_fields),
       "HTTP/1.1 413 Payload Too Large"},
      {"a trailer field of 60000 bytes", chunked("X-Big: " + std::string(60000, 't') + "\r\n"),
       "HTTP/1.1 413 Payload Too Large", true},
      {"a trailer field of 70000 bytes", chunked("X-Big: " + std::string(70000, 't') + "\r\n"),
       "HTTP/1.1 413 Payload Too Large", true},
      {"a trailer without an end",
       chunked_head + chunk(body) + "0\r\nX-Big: " + std::string(200000, 't'),
       "HTTP/1.1 413 Payload Too Large", true},
  };
  for (const Case& c : cases) {
    InProcessServer& target = c.shipped_limits ? standard : server;
    EXPECT_EQ(status_of(apitest::SendRaw(target.port(), c.request)), c.status) << c.what;
    // The server serves on, whatever came before.
    EXPECT_EQ(Get(target.port(), "health").status, 200) << "after " << c.what;
  }
  const std::pair<const char*, const char*> bodies[] = {
      {"application/x-www-form-urlencoded", "mobilenumber=%zz"},
      {"application/json", "{\"mobilenumber\":\"9876543210\"}"},
      {"multipart/form-data; boundary=b", "--b\r\nno headers end"},
  };
  for (const auto& [type, body] : bodies) {
    std::string request = std::string("POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\n") +
                          "Connection: close\r\nContent-Type: " + type +
                          "\r\nContent-Length: " + std::to_string(strlen(body)) + "\r\n\r\n" + body;
    std::string answer = apitest::SendRaw(server.port(), request);
    EXPECT_EQ(status_of(answer), "HTTP/1.1 400 Bad Request") << type;
    EXPECT_NE(answer.find("{\"message\":\"Bad Request\"}"), std::string::npos);
  }
  EXPECT_EQ(server.sms().Count("9876543210"), 0);
  // A client that waits for leave to send its body gets it, then its answer.
  std::string asked =
      apitest::SendRaw(server.port(),
                       "POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
                       "Connection: close\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       "Content-Length: 23\r\n\r\nmobilenumber=9000000009");
  EXPECT_EQ(asked.substr(0, 25), "HTTP/1.1 100 Continue\r\n\r\n");
  EXPECT_NE(asked.find("User Not Exist !"), std::string::npos);
}

TEST(ApiEndpointsTest, ConnectionsOverTheLimitAreRefusedNotQueued) {
  api::ApiSettings settings;
  settings.http.max_connections = 2;
  InProcessServer server(settings);
  namespace net = boost::asio;
  net::io_context ioc;
  auto endpoint = net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server.port());
  net::ip::tcp::socket first(ioc), second(ioc);
  first.connect(endpoint);
  second.connect(endpoint);
  // Both held open and idle: the next one is told the server is busy and closed at once.
  auto refused = apitest::SendRaw(server.port(), "GET /health HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(refused.substr(0, refused.find("\r\n")), "HTTP/1.1 503 Service Unavailable");
  first.close();
  second.close();
  // Once they are gone, requests are served again (the close reaches the server first).
  int status = 0;
  for (int i = 0; i < 200 && status != 200; ++i) status = Get(server.port(), "health").status;
  EXPECT_EQ(status, 200);
}

// A connection held open from `from` (a loopback address), sending nothing.
struct HeldConnection {
  HeldConnection(unsigned short port, const std::string& from) : socket(ioc) {
    namespace net = boost::asio;
    socket.open(net::ip::tcp::v4());
    socket.bind({net::ip::make_address(from), 0});
    socket.connect({net::ip::make_address("127.0.0.1"), port});
  }
  boost::asio::io_context ioc;
  boost::asio::ip::tcp::socket socket;
};

TEST(ApiEndpointsTest, OneCallerCannotTakeEverySlotNorTheServiceCallersOwn) {
  api::ApiSettings settings;
  settings.http.max_connections = 3;
  settings.http.per_address = 2;
  settings.http.reserved_connections = 2;
  settings.service_key = "room-service-key-for-tests";
  InProcessServer server(settings);
  auto status_of = [&](const std::string& from, const std::string& key) {
    std::string request =
        "POST /svc/token/owner HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!key.empty()) request += "X-Service-Key: " + key + "\r\n";
    request += "Content-Length: 70\r\n\r\ntoken=" + std::string(64, 'a');
    std::string answer = apitest::SendRaw(server.port(), request, false, from);
    return answer.substr(0, answer.find("\r\n"));
  };
  const std::string busy = "HTTP/1.1 503 Service Unavailable";
  const std::string unknown = "HTTP/1.1 404 Not Found";          // a served token check
  const std::string unauthorized = "HTTP/1.1 401 Unauthorized";  // served, without the key
  // One address holds its share; the next of its connections is refused, others' are not.
  std::vector<std::unique_ptr<HeldConnection>> held;
  for (int i = 0; i < 2; ++i)
    held.push_back(std::make_unique<HeldConnection>(server.port(), "127.0.0.1"));
  EXPECT_EQ(status_of("127.0.0.1", ""), busy);
  EXPECT_EQ(status_of("127.0.0.2", ""), unauthorized);
  // The room service's call comes through from the crowded address.
  EXPECT_EQ(status_of("127.0.0.1", settings.service_key), unknown);
  // The players' pool full: every player is refused, the service caller still served.
  held.push_back(std::make_unique<HeldConnection>(server.port(), "127.0.0.3"));
  EXPECT_EQ(status_of("127.0.0.4", ""), busy);
  EXPECT_EQ(status_of("127.0.0.4", "another key"), busy);
  EXPECT_EQ(status_of("127.0.0.5", settings.service_key), unknown);
}

TEST(ApiEndpointsTest, AConnectionWithoutAWholeHeaderSoonIsClosed) {
  api::ApiSettings settings;
  settings.http.header_timeout = std::chrono::milliseconds(200);
  InProcessServer server(settings);
  // Each stays open on this side: only the server's close ends the read, which gives up
  // after 5 s (the read limit is 20 s).
  const std::pair<const char*, std::string> cases[] = {
      {"nothing sent", ""},
      {"half a header", "GET /health HTTP/1.1\r\nHost: x\r\n"},
      {"idle after an answer", "GET /health HTTP/1.1\r\nHost: x\r\n\r\n"},
  };
  for (const auto& [what, bytes] : cases) {
    namespace net = boost::asio;
    net::io_context ioc;
    net::ip::tcp::socket socket(ioc);
    socket.connect({net::ip::make_address("127.0.0.1"), server.port()});
    timeval tv{5, 0};
    setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    net::write(socket, net::buffer(bytes));
    boost::system::error_code ec;
    std::string got;
    char chunk[4096];
    while (!ec) {
      size_t n = socket.read_some(net::buffer(chunk), ec);
      if (!ec) got.append(chunk, n);
    }
    EXPECT_EQ(ec, net::error::eof) << what << ": " << ec.message();
  }
}

TEST(ApiEndpointsTest, ARequestThatNeverCompletesIsDropped) {
  api::ApiSettings settings;
  settings.http.read_timeout = std::chrono::milliseconds(200);
  InProcessServer server(settings);
  EXPECT_EQ(apitest::SendRaw(server.port(),
                             "POST /api/mobile/checkuser HTTP/1.1\r\nHost: x\r\n"
                             "Content-Length: 100\r\n\r\nmobilenumber=",
                             /*keep_open=*/true),
            "");
}

}  // namespace

namespace {

TEST(ApiEndpointsTest, TheSitesPagesCarryTheSeedTexts) {
  InProcessServer server;
  struct Page {
    const char* path;
    int status;
    const char* contains;
    const char* type;  // the answer's start
  };
  const Page pages[] = {
      {"terms-conditions.php?player_id=0000000000000000", 200,
       "Terms\n\nFirst <b>rule</b>.\nSecond line.\n\nLast.", "Terms"},
      {"privacy-policy.php?player_id=0123456789ABCDEF", 200, "Privacy\n\nWe keep little.",
       "Privacy"},
      {"terms-conditions.php", 400, "Bad Request", "{"},
      {"terms-conditions.php?player_id=0123456789abcdef", 400, "Bad Request", "{"},
      {"privacy-policy.php?player_id=0123", 400, "Bad Request", "{"},
      {"terms-condition", 200, "<p>First &lt;b&gt;rule&lt;/b&gt;.<br>\nSecond line.</p>",
       "<!DOCTYPE html>"},
      {"privacy-policy", 200, "<p>We keep little.</p>", "<!DOCTYPE html>"},
      {"contact-us", 200, "<title>Contact</title>", "<!DOCTYPE html>"},
      {"download", 200, "Get the app: https://example.test/get", "<!DOCTYPE html>"},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.path);
    const auto r = Get(server.port(), p.path);
    EXPECT_EQ(r.status, p.status);
    EXPECT_NE(r.body.find(p.contains), std::string::npos) << r.body;
    EXPECT_EQ(r.body.rfind(p.type, 0), 0u) << r.body;
  }
  EXPECT_EQ(PostForm(server.port(), "terms-conditions.php", {}).status, 405);
}

}  // namespace
