// Many requests at once against ludobrisk-api as a process, on SQLite and on PostgreSQL: the
// sign-in code's limits and a game session's record hold however the requests interleave.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "api/store.h"
#include "api/token.h"
#include "test_support.h"

namespace {

using apitest::HttpResult;

// A member of an answer as text, "" when absent or when the answer was no JSON object.
std::string Text(const HttpResult& r, const char* key) {
  // The order of the tests matters: the const [] of this JSON library may not be used on a missing
  // key, so contains has to come first, and get throws unless the value is a string.
  return r.json.is_object() && r.json.contains(key) && r.json[key].is_string()
             ? r.json[key].get<std::string>()
             : "";
}

// Each test runs once per database named by the parameter. It calls Start for a service process of
// its own, sends a burst of requests, and compares how many answers of each kind came back. Which
// request wins is left open, so tests check counts and totals, not a particular winner.
class ConcurrencyTest : public ::testing::TestWithParam<std::string> {
 protected:
  // Start writes this key into the settings file, and the session requests send it in their
  // header. The two must agree or the service refuses them.
  static constexpr const char* kServiceKey = "concurrency-test-service-key";

  void SetUp() override {
    api::InitCrypto();
    if (GetParam() == "postgres") {
      auto& cluster = apitest::PgCluster::Get();
      LB_NEED_POSTGRES(cluster);
    }
  }

  // A fresh database and the service on it with these settings (JSON members).
  void Start(const std::string& settings) {
    // The old process has to end before its directory is replaced, since its settings and its
    // SQLite file are there. This matters where one test calls Start several times.
    server_.reset();
    dir_ = std::make_unique<apitest::TempDir>();
    const std::string file = dir_->path() + "/settings.json";
    // Every burst comes from one loopback address: let it hold them all at once.
    std::ofstream(file) << R"({"threads": 16, "connections_per_address": 512, "service_key": ")"
                        << kServiceKey << "\"" << (settings.empty() ? "" : ", ") << settings << "}";
    std::vector<std::string> args = {"--settings", file, "--log-level", "error"};
    // Without a database argument the service uses api.sqlite3 in its own directory, the file
    // OpenStore opens.
    if (GetParam() == "postgres") {
      url_ = apitest::PgCluster::Get().NewDatabase();
      args.insert(args.end(), {"--database", url_});
    }
    server_ = std::make_unique<apitest::ServerProcess>(dir_->path(), args);
  }

  // Opens the service's database directly from the test, so balances are read from the store and
  // not from the service's answers. The lambdas hold their own copy of the address or path and do
  // not depend on members that Start changes.
  std::unique_ptr<api::Store> OpenStore() {
    if (GetParam() == "postgres") {
      return std::make_unique<api::Store>([url = url_] { return api::OpenPostgres(url); });
    }
    return std::make_unique<api::Store>(
        [path = dir_->path() + "/api.sqlite3"] { return api::OpenSqlite(path); });
  }

  // `count` requests made by `request(i)`, all at once.
  template <typename F>
  std::vector<HttpResult> Burst(int count, F request) {
    // All requests are built first and sent together afterwards, so the work of building them does
    // not spread them out in time.
    std::vector<apitest::BurstRequest> requests;
    for (int i = 0; i < count; ++i) requests.push_back(request(i));
    // Tests rely on answer i belonging to request i, for example when they pick out every third
    // answer for one number.
    return apitest::PostBurst(server_->port(), requests);
  }
  // Only describes a request for Burst and sends nothing. CheckUser below sends the same form on
  // its own and waits for the answer.
  static apitest::BurstRequest CheckUserRequest(const std::string& mobile) {
    return {"api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}}, {}};
  }
  static apitest::BurstRequest VerifyRequest(const std::string& mobile, const std::string& code) {
    return {"api/mobile/verifyotp", {{"mobilenumber", mobile}, {"otp", code}}, {}};
  }

  HttpResult Post(const std::string& path, const apitest::Fields& fields) {
    return apitest::PostForm(server_->port(), path, fields);
  }
  HttpResult Service(const std::string& path, const apitest::Fields& fields) {
    return apitest::PostFormWith(server_->port(), path, fields, {{"x-service-key", kServiceKey}});
  }
  HttpResult CheckUser(const std::string& mobile) {
    return Post("api/mobile/checkuser", {{"mobilenumber", mobile}, {"mode", "2"}});
  }
  HttpResult Verify(const std::string& mobile, const std::string& code) {
    return Post("api/mobile/verifyotp", {{"mobilenumber", mobile}, {"otp", code}});
  }
  // The codes the sandbox gateway sent to `mobile`.
  int CodesSent(const std::string& mobile) {
    std::ifstream in(dir_->path() + "/sms.log");
    int count = 0;
    // A line counts when it begins with the number and a space. The space keeps a number from
    // matching a longer one that starts with the same digits.
    for (std::string line; std::getline(in, line);) count += line.rfind(mobile + " ", 0) == 0;
    return count;
  }
  std::string LastCode(const std::string& mobile) {
    return apitest::LastSandboxCode(dir_->path(), mobile);
  }
  // A new player with the sign-up grant; its id.
  int64_t Register(const std::string& mobile) {
    // The steps depend on each other: the code must be sent before it can be read from the log,
    // and verifying it gives the token that registration needs.
    EXPECT_EQ(Text(CheckUser(mobile), "otp_sent"), "1");
    auto verified = Verify(mobile, LastCode(mobile));
    auto created = apitest::PostForm(server_->port(), "api/mobile/registration",
                                     {{"adult", "1"},
                                      {"device_token", "d"},
                                      {"email", "e@example.test"},
                                      {"mobilenumber", mobile},
                                      {"playername", "P" + mobile},
                                      {"refer_code", ""}},
                                     Text(verified, "token"));
    EXPECT_EQ(Text(created, "message"), "User Created Successfully !") << created.body;
    // atoll gives 0 for missing text, so a failed registration shows as player 0, next to the
    // failure reported above.
    return std::atoll(Text(created, "playerid").c_str());
  }

  // Members are destroyed in reverse order, so the server process goes before the directory it
  // works in. Keep server_ below dir_.
  std::unique_ptr<apitest::TempDir> dir_;
  std::string url_;
  std::unique_ptr<apitest::ServerProcess> server_;
};

// Counts answers by status code and text, giving keys such as "200 OTP Expired" or "409
// unlike_first". With from and step it reads one group of a mixed burst: from 1 and step 3 takes
// answers 1, 4, 7 and so on.
std::map<std::string, int> Messages(const std::vector<HttpResult>& results, size_t from = 0,
                                    size_t step = 1) {
  std::map<std::string, int> out;
  for (size_t i = from; i < results.size(); i += step) {
    const HttpResult& r = results[i];
    // The sign-in calls answer with a message and the session calls with a status. The missing one
    // is empty text, so one key serves both.
    ++out[std::to_string(r.status) + " " + Text(r, "message") + Text(r, "status")];
  }
  return out;
}

// Sends 40 wrong codes for each of three numbers in one burst. If two guesses could read the same
// count before either wrote it back, more than five would be answered as plain failures.
TEST_P(ConcurrencyTest, WrongGuessesAtOnceAreCountedExactlyToTheLimit) {
  Start("");
  const std::vector<std::string> numbers = {"9100000001", "9100000002", "9100000003"};
  std::vector<std::string> codes;
  for (const auto& n : numbers) {
    ASSERT_EQ(Text(CheckUser(n), "otp_sent"), "1");
    codes.push_back(LastCode(n));
  }
  const int per_number = 40;
  auto results = Burst(per_number * 3, [&](int i) {
    // The numbers take turns through the burst, so each one's guesses are spread among those of
    // the others.
    const size_t n = static_cast<size_t>(i) % 3;
    // Wrong codes only, each another one.
    std::string guess = std::to_string(10000 + (std::stoi(codes[n]) + 1 + i) % 90000);
    // The formula steps away from the real code: for code 12345 and i = 0 it gives 10000 + 12346 =
    // 22346. Should it ever meet the code, 10000 is sent instead, or 10001 when 10000 is the code
    // itself.
    if (guess == codes[n]) guess = guess == "10000" ? "10001" : "10000";
    return VerifyRequest(numbers[n], guess);
  });
  for (size_t n = 0; n < numbers.size(); ++n) {
    SCOPED_TRACE(numbers[n]);
    // Exactly five guesses are judged, and the other 35 of 40 find the code already dead.
    const std::map<std::string, int> expected = {{"200 OTP Verification Failed!", 5},
                                                 {"200 OTP Expired", per_number - 5}};
    EXPECT_EQ(Messages(results, n, 3), expected);
    // The limit killed the code: the right one is refused after it.
    auto right = Verify(numbers[n], codes[n]);
    EXPECT_EQ(Text(right, "message"), "OTP Expired");
    EXPECT_FALSE(right.json.contains("token"));
  }
}

// Sends the right code 16 times at once for each of three numbers. The first success uses the code
// up, so the other 15 are told it has expired.
TEST_P(ConcurrencyTest, OneRightCodeSentAtOnceManyTimesGivesOneToken) {
  Start("");
  const std::vector<std::string> numbers = {"9200000001", "9200000002", "9200000003"};
  std::vector<std::string> codes;
  for (const auto& n : numbers) {
    ASSERT_EQ(Text(CheckUser(n), "otp_sent"), "1");
    codes.push_back(LastCode(n));
  }
  const int per_number = 16;
  auto results = Burst(per_number * 3, [&](int i) {
    const size_t n = static_cast<size_t>(i) % 3;
    return VerifyRequest(numbers[n], codes[n]);
  });
  for (size_t n = 0; n < numbers.size(); ++n) {
    SCOPED_TRACE(numbers[n]);
    const std::map<std::string, int> expected = {{"200 OTP Verified", 1},
                                                 {"200 OTP Expired", per_number - 1}};
    EXPECT_EQ(Messages(results, n, 3), expected);
    int tokens = 0;
    // Tokens are counted apart from the messages, so a token that slipped into a refused answer
    // would be found.
    for (size_t i = n; i < results.size(); i += 3) tokens += results[i].json.contains("token");
    EXPECT_EQ(tokens, 1);
  }
}

// Sets up a fresh service for each limit and sends a burst above it, then checks the number of
// codes both in the answers and in the log of sent messages.
TEST_P(ConcurrencyTest, ACheckUserBurstSendsNoMoreCodesThanTheLimitsAllow) {
  struct Case {
    const char* why;
    const char* settings;
    int requests;
    int numbers;
    int codes;  // sent in all
  };
  // Each case lets one limit decide. With the default wait one number gets a single code. With the
  // wait at 0 the hourly 5 per number stops it. The last case asks once for each of 40 numbers, so
  // only the 12 per client can.
  const Case cases[] = {
      {"the wait before a new code", "", 24, 1, 1},
      {"codes per number and hour",
       R"("otp_resend_after_seconds": 0, "otp_per_number_per_hour": 5)", 24, 1, 5},
      {"codes per client and hour", R"("otp_per_client_per_hour": 12)", 40, 40, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Start(c.settings);
    // Request i asks for number i modulo the count, so one number gets all requests in the first
    // two cases. The LL keeps the sum in a type wide enough for ten digits.
    auto number = [&](int i) { return std::to_string(9300000000LL + i % c.numbers); };
    auto results = Burst(c.requests, [&](int i) { return CheckUserRequest(number(i)); });
    int sent = 0, failed = 0;
    // A refused request is still a 200, so the two kinds are told apart by otp_sent and otp_error.
    for (const HttpResult& r : results) {
      EXPECT_EQ(r.status, 200) << r.body;
      sent += Text(r, "otp_sent") == "1";
      failed += r.json.contains("otp_error");
    }
    // A code sent but not reported, or reported but not sent, makes this count differ from the one
    // in the answers.
    int logged = 0;
    for (int i = 0; i < c.numbers; ++i) logged += CodesSent(number(i));
    EXPECT_EQ(sent, c.codes);
    EXPECT_EQ(logged, c.codes);
    EXPECT_EQ(failed, c.requests - c.codes);
  }
}

// Opens four sessions one after another, then sends 16 differing records for each at once. One
// record per session may settle, and the balances must follow that one.
TEST_P(ConcurrencyTest, ConflictingRecordsAtOnceAnswerAConflictAndPayOnce) {
  Start("");
  const int64_t a = Register("9400000001");
  const int64_t b = Register("9400000002");
  const std::string seats = std::to_string(a) + "," + std::to_string(b);
  // Both begin with the sign-up grant of 100. The four stakes of 10 bring each down to 60 before
  // any prize.
  std::map<int64_t, int64_t> expected = {{a, 100}, {b, 100}};
  const int sessions = 4;
  const int per_session = 16;
  std::vector<std::string> ids;
  for (int s = 0; s < sessions; ++s) {
    auto opened = Service("svc/session/open", {{"key", "k" + std::to_string(s)},
                                               {"room", "r"},
                                               {"seats", seats},
                                               {"stake", "10"},
                                               {"kind", "menu"}});
    ASSERT_EQ(opened.status, 200) << opened.body;
    ids.push_back(Text(opened, "gs"));
    expected[a] -= 10;
    expected[b] -= 10;
  }
  // Every record of one session differs from the others (places or seed).
  auto places = [](int i) { return i % 2 == 0 ? "0,1" : "1,0"; };
  // Request i goes to session i modulo 4, which also fixes whether i is even. All records of one
  // session therefore name the same winner and differ by their seed: seat 0 wins sessions 0 and 2,
  // seat 1 wins 1 and 3.
  auto results = Burst(sessions * per_session, [&](int i) {
    return apitest::BurstRequest{"svc/session/record",
                                 {{"gs", ids[static_cast<size_t>(i % sessions)]},
                                  {"places", places(i)},
                                  {"seed", "seed" + std::to_string(i)}},
                                 {{"x-service-key", kServiceKey}}};
  });
  for (int s = 0; s < sessions; ++s) {
    SCOPED_TRACE("session " + ids[static_cast<size_t>(s)]);
    const std::map<std::string, int> answers = {{"200 settled", 1},
                                                {"409 unlike_first", per_session - 1}};
    EXPECT_EQ(Messages(results, static_cast<size_t>(s), sessions), answers);
    for (size_t i = static_cast<size_t>(s); i < results.size(); i += sessions) {
      // The record that settled decides who is paid. The prize is 18 of the 20 staked, so each
      // player ends at 60 + 2 x 18 = 96.
      if (results[i].status == 200) expected[places(static_cast<int>(i))[0] == '0' ? a : b] += 18;
    }
  }
  // The service is stopped before the store is opened, so the balances read below can no longer
  // change.
  server_->Stop();
  auto store = OpenStore();
  for (auto [player, balance] : expected) {
    EXPECT_EQ(store->PlayerBalance(player), balance) << "player " << player;
  }
  // Balances sum to zero because what one account gives another receives. The other counts look
  // for accounts that differ from their movements, keys used twice, and players below zero.
  api::LedgerAudit audit = store->Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
  EXPECT_EQ(audit.negative_players, 0);
}

// Opening charges each seat and voiding refunds each seat: tables of the same people in other
// seat orders, opened or voided at once, must not deadlock each other on PostgreSQL.
TEST_P(ConcurrencyTest, TablesOfTheSamePeopleInOtherSeatOrdersOpenAndVoidAtOnce) {
  Start(R"("session_void_seconds": 0)");  // every renewal finds its session late: void
  const int64_t a = Register("9500000001");
  const int64_t b = Register("9500000002");
  const int64_t c = Register("9500000003");
  // The same three people in opposite orders. An open that locked the first player and waited for
  // the last would meet one doing the reverse, which is why the burst alternates between the two.
  const std::vector<std::string> orders = {
      std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c),
      std::to_string(c) + "," + std::to_string(b) + "," + std::to_string(a)};
  // 24 tables at 2 coins take 48 from each player, well within the grant of 100, so no open can
  // fail for want of coins.
  const int opens = 24;
  auto results = Burst(opens, [&](int i) {
    return apitest::BurstRequest{"svc/session/open",
                                 {{"key", "k" + std::to_string(i)},
                                  {"room", "r"},
                                  {"seats", orders[static_cast<size_t>(i % 2)]},
                                  {"stake", "2"},
                                  {"kind", "menu"}},
                                 {{"x-service-key", kServiceKey}}};
  });
  EXPECT_EQ(Messages(results), (std::map<std::string, int>{{"200 opened", opens}}));
  {
    // The braces close this store before the next burst, so the test holds no connection to the
    // database while the service voids the sessions.
    auto store = OpenStore();
    for (int64_t player : {a, b, c}) {
      // 100 - 2 x 24 = 52 coins for each player, which shows that every open charged every seat
      // once.
      EXPECT_EQ(store->PlayerBalance(player), 100 - 2 * opens) << player;
    }
  }
  // Request i renews the session that open i created, so each is voided by its own request and all
  // 24 refunds run against each other.
  auto renewed = Burst(opens, [&](int i) {
    return apitest::BurstRequest{"svc/session/renew",
                                 {{"gs", Text(results[static_cast<size_t>(i)], "gs")}},
                                 {{"x-service-key", kServiceKey}}};
  });
  // A late renewal is refused with 409, and the refund is made all the same, as the balances of
  // 100 below show.
  EXPECT_EQ(Messages(renewed), (std::map<std::string, int>{{"409 not_open", opens}}));
  server_->Stop();
  auto store = OpenStore();
  for (int64_t player : {a, b, c}) {
    EXPECT_EQ(store->PlayerBalance(player), 100) << "player " << player;
  }
  api::LedgerAudit audit = store->Audit();
  EXPECT_EQ(audit.sum_of_balances, 0);
  EXPECT_EQ(audit.accounts_off_ledger, 0);
  EXPECT_EQ(audit.duplicate_keys, 0);
}

// The parameter also becomes the end of the test's name. GoogleTest allows only letters, digits
// and underscores there, so a new database name must keep to them, and the code above compares
// against "postgres" literally.
INSTANTIATE_TEST_SUITE_P(Databases, ConcurrencyTest, ::testing::Values("sqlite", "postgres"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
