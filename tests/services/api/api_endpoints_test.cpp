// The endpoints against the service on a loopback port: the answers without a session and
// their failure texts, and the site's pages.
#include <gtest/gtest.h>

#include "test_support.h"

namespace {

using apitest::Fields;
using apitest::Get;
using apitest::InProcessServer;
using apitest::PostForm;

// One request and the answer it must get. The fields are used only when the request is posted; a
// GET ignores them.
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
  // The rows also fix which check wins. A known path with the wrong method is 405 and an unknown
  // path 404. A phone number with letters or with nine digits is refused as a number, while a good
  // number with mode 3 is a bad request. A player id that is missing or not numeric gives 400, and
  // only a well-formed one gets as far as the 401 for having no session.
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
    // Anything other than "GET" in the table is sent as a posted form.
    auto r = std::string(c.method) == "GET" ? Get(server.port(), c.path)
                                            : PostForm(server.port(), c.path, c.fields);
    EXPECT_EQ(r.status, c.status);
    // Must stop the test here: reading a member from an answer that is not an object would throw.
    // A member that is merely absent reads as an empty string and fails the comparison below.
    ASSERT_TRUE(r.json.is_object()) << r.body;
    EXPECT_EQ(r.json.value(c.member, ""), c.value) << r.body;
  }
  // A lookup that finds nobody sends nothing.
  EXPECT_EQ(server.sms().Count("9876543210"), 0);

  auto bots = PostForm(server.port(), "api/player/getbots", {});
  // Stops on a wrong size, because the second entry is read next.
  ASSERT_EQ(bots.json["bots"].size(), 2u);
  EXPECT_EQ(bots.json["bots"][1]["username"], "Bo");
  // The id is text, not a number, and so is the version below; as a number, 1.10 would lose its
  // last zero.
  EXPECT_EQ(bots.json["bots"][1]["playerid"], "902");
  EXPECT_EQ(bots.json["bots"][1]["photo"], "https://example.test/b.png");
  auto version = Get(server.port(), "api/check/app/version");
  EXPECT_EQ(version.json["gameconfig"]["app_version"], "1.10");
  EXPECT_EQ(version.json["gameconfig"]["website_url"], "https://example.test/get");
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
  // The .php pages answer plain text and want a player_id of 16 characters: digits and capital hex
  // letters pass, while a missing, short or lower-case one gets a JSON error, hence the start "{".
  // The pages without .php need no id and answer HTML, in which the seed's <b> is escaped and a
  // line break becomes <br>.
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
    // Searching backwards from position 0 can only match at the very start, so this tests how the
    // body begins.
    EXPECT_EQ(r.body.rfind(p.type, 0), 0u) << r.body;
  }
  // These pages answer GET only: a post is refused for its method with 405, not with the 400 that
  // a missing id gives.
  EXPECT_EQ(PostForm(server.port(), "terms-conditions.php", {}).status, 405);
}

}  // namespace
