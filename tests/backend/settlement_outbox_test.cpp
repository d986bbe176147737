// The settlement outbox on the loop's clock against a loopback stub: which answers
// settle a request, when it is sent again and with what, where resending stops, and
// what a restart finds.
#include "backend/settlement_outbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pref_keys.h"
#include "platform/preference_store.h"
#include "support/http_stub.h"

namespace backend {
namespace {

namespace fs = std::filesystem;
namespace keys = core::pref_keys;
using test_support::HttpStub;
using test_support::StubRequest;
using test_support::StubResponse;

constexpr const char* kWinPath = "api/gameplay/status";

enum class Answer { kRefused, k500, k401, kOtherNotice, kWinPending, kWon, kWonNoBalance };

StubResponse Make(Answer a) {
  switch (a) {
    case Answer::k500:
      return {500, R"({"message":"Server Error"})"};
    case Answer::k401:
      return {401, R"({"message":"Unauthorized"})"};
    case Answer::kOtherNotice:
      return {200, R"({"message":"Not Joined"})"};
    case Answer::kWinPending:
      return {200, R"({"message":"Win Pending"})"};
    case Answer::kWon:
      return {200, R"({"message":"User Win Status Update","totalcoin":"350"})"};
    case Answer::kWonNoBalance:
      return {200, R"({"message":"User Win Status Update","totalcoin":"3.5e2"})"};
    case Answer::kRefused:
      break;
  }
  return {500, "{}"};
}

// Answers from a script, the last answer repeating.
HttpStub::Handler Script(std::vector<Answer> answers) {
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  return [answers, next](const StubRequest&) {
    const std::size_t i = next->fetch_add(1);
    return Make(answers[std::min(i, answers.size() - 1)]);
  };
}

// A loopback address nobody listens on: a stub's port once the stub is gone.
std::string ClosedBaseUrl() {
  HttpStub gone([](const StubRequest&) { return StubResponse{}; });
  return gone.BaseUrl();
}

// Runs until nothing is in flight and nothing is due: transfers in real loopback time
// while the loop's clock stands, waits on the loop's clock. Gives the loop times (s) at
// which transfers started.
std::vector<double> Drive(platform::MainLoop& loop, platform::HttpClient& http) {
  std::vector<double> starts;
  bool busy = false;
  for (int round = 0; round < 5000; ++round) {
    if (http.InFlight() > 0) {
      if (!busy) starts.push_back(platform::ToSeconds(loop.Now()));
      busy = true;
      http.WaitForActivity(10);
      loop.RunFrame(platform::Duration(0));
      continue;
    }
    busy = false;
    if (!loop.RunNext()) break;
  }
  return starts;
}

struct Device {
  Device(const std::string& base, const std::string& store)
      : http(loop), prefs(store), backend(http, prefs, base) {
    prefs.SetString(keys::kPID, "1001");
    prefs.SetString(keys::kSessionToken, "tok");
  }
  platform::MainLoop loop;
  platform::HttpClient http;
  platform::PreferenceStore prefs;
  BackendClient backend;
};

const platform::FormFields kWinForm = {{"playerid", "1001"}, {"gamesession", "77"}};

TEST(SettlementOutbox, AnswersDecideResendsAndWhatIsKept) {
  const std::vector<double> kFullRound = {0, 1, 3, 7, 15, 31};
  struct Case {
    const char* what;
    std::vector<Answer> answers;
    std::vector<double> sends;  // loop times
    bool pending;
    std::int64_t coins;  // -1: untouched
  };
  const Case cases[] = {
      {"no server", {Answer::kRefused}, kFullRound, true, -1},
      {"500", {Answer::k500}, kFullRound, true, -1},
      {"signed out", {Answer::k401}, {0}, true, -1},
      {"another notice", {Answer::kOtherNotice}, {0}, false, -1},
      {"win pending", {Answer::kWinPending}, kFullRound, true, -1},
      {"won", {Answer::kWon}, {0}, false, 350},
      {"pending, then won",
       {Answer::kWinPending, Answer::k500, Answer::kWon},
       {0, 1, 3},
       false,
       350},
      {"won without a whole balance", {Answer::kWonNoBalance}, kFullRound, true, -1},
  };
  for (const Case& c : cases) {
    HttpStub stub(Script(c.answers));
    const bool refused = c.answers.front() == Answer::kRefused;
    Device d(refused ? ClosedBaseUrl() : stub.BaseUrl(),
             std::string(platform::PreferenceStore::kInMemory));
    SettlementOutbox outbox(d.backend);
    ASSERT_TRUE(outbox.Enqueue("77/1001/win", kWinPath, kWinForm)) << c.what;
    EXPECT_FALSE(outbox.Enqueue("77/1001/win", kWinPath, kWinForm)) << c.what << ": made twice";
    EXPECT_EQ(Drive(d.loop, d.http), c.sends) << c.what;
    EXPECT_EQ(outbox.Pending(), c.pending ? 1u : 0u) << c.what;
    EXPECT_EQ(d.prefs.GetInt(keys::kCoins, -1), c.coins) << c.what;
    if (refused) continue;
    const auto got = stub.Requests();
    ASSERT_EQ(got.size(), c.sends.size()) << c.what;
    for (const StubRequest& r : got) {
      EXPECT_EQ(r.target, "/api/gameplay/status") << c.what;
      EXPECT_EQ(r.Header("idempotency-key"), "77/1001/win") << c.what;
      EXPECT_EQ(r.body, "playerid=1001&gamesession=77") << c.what;
    }
  }
}

// Entries belong to the player who made them: another player's session never carries
// them, signing out loses none, and they go once their player is signed in again.
TEST(SettlementOutbox, EntriesWaitForTheirPlayerAndNeverGoUnderAnothersSession) {
  std::atomic<bool> up{false};
  HttpStub stub([&up](const StubRequest&) {
    if (!up) return Make(Answer::k500);
    return Make(Answer::kWon);
  });
  Device d(stub.BaseUrl(), std::string(platform::PreferenceStore::kInMemory));
  SettlementOutbox outbox(d.backend);
  ASSERT_TRUE(outbox.Enqueue("77/1001/win", kWinPath, kWinForm));
  // Signed out after the first send: the resends due meanwhile do not go.
  d.loop.RunFrame(platform::Duration(0));
  while (d.http.InFlight() > 0) {
    d.http.WaitForActivity(10);
    d.loop.RunFrame(platform::Duration(0));
  }
  d.prefs.SetString(keys::kPID, "");
  d.prefs.DeleteKey(keys::kSessionToken);
  Drive(d.loop, d.http);
  EXPECT_EQ(stub.RequestCount(), 1u);
  // Another player signs in: its Reconcile and its own entries leave the first one alone.
  d.prefs.SetString(keys::kPID, "2002");
  d.prefs.SetString(keys::kSessionToken, "tok2");
  up = true;
  outbox.Reconcile();
  ASSERT_TRUE(outbox.Enqueue("78/2002/win", kWinPath, {{"playerid", "2002"}}));
  Drive(d.loop, d.http);
  EXPECT_EQ(outbox.PendingFor("1001"), 1u);
  EXPECT_EQ(outbox.PendingFor("2002"), 0u);
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins, -1), 350);
  // The first player back: its entry goes with its own session.
  d.prefs.SetInt(keys::kCoins, 0);
  d.prefs.SetString(keys::kPID, "1001");
  d.prefs.SetString(keys::kSessionToken, "tok");
  outbox.Reconcile();
  Drive(d.loop, d.http);
  EXPECT_EQ(outbox.Pending(), 0u);
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins, -1), 350);
  const auto got = stub.Requests();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].Header("authorization"), "Bearer tok2");
  EXPECT_EQ(got[1].Header("idempotency-key"), "78/2002/win");
  EXPECT_EQ(got[2].Header("authorization"), "Bearer tok");
  EXPECT_EQ(got[2].Header("idempotency-key"), "77/1001/win");
}

// An answer that comes after its player signed out and another signed in settles the
// entry but does not write its balance over the new player's.
TEST(SettlementOutbox, ALateAnswerDoesNotTouchTheNextPlayersBalance) {
  HttpStub stub(Script({Answer::kWon}));
  Device d(stub.BaseUrl(), std::string(platform::PreferenceStore::kInMemory));
  SettlementOutbox outbox(d.backend);
  ASSERT_TRUE(outbox.Enqueue("77/1001/win", kWinPath, kWinForm));
  d.prefs.SetString(keys::kPID, "2002");
  d.prefs.SetString(keys::kSessionToken, "tok2");
  d.prefs.SetInt(keys::kCoins, 40);
  Drive(d.loop, d.http);
  EXPECT_EQ(outbox.Pending(), 0u);
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins, -1), 40);
  EXPECT_EQ(stub.Requests().at(0).Header("authorization"), "Bearer tok");
}

class OutboxRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("lb-outbox-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    store_ = (dir_ / "prefs.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string store_;
};

TEST_F(OutboxRestart, PendingEntriesSurviveAndWaitForReconcile) {
  {
    HttpStub down(Script({Answer::k500}));
    Device d(down.BaseUrl(), store_);
    SettlementOutbox outbox(d.backend);
    outbox.Enqueue("77/1001/join", "api/join/game", {{"playerid", "1001"}});
    outbox.Enqueue("77/1001/history", "api/player/playerhistory", {{"status", "loss"}});
    Drive(d.loop, d.http);
    EXPECT_EQ(down.RequestCount(), 12u);  // a full round each, then they wait
    outbox.Reconcile();
    Drive(d.loop, d.http);
    EXPECT_EQ(down.RequestCount(), 24u);  // one more round each
    EXPECT_EQ(outbox.Pending(), 2u);
  }
  HttpStub up([](const StubRequest& r) {
    if (r.target == "/api/join/game")
      return StubResponse{200, R"({"message":"Coin Updated","totalcoin":"480"})"};
    return StubResponse{200, R"({"message":"History Added"})"};
  });
  {
    Device d(up.BaseUrl(), store_);
    SettlementOutbox outbox(d.backend);
    ASSERT_EQ(outbox.Pending(), 2u);
    Drive(d.loop, d.http);
    EXPECT_EQ(up.RequestCount(), 0u) << "nothing goes before Reconcile";
    outbox.Reconcile();
    outbox.Reconcile();  // in flight already: not sent twice
    Drive(d.loop, d.http);
    const auto got = up.Requests();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Header("idempotency-key"), "77/1001/join");
    EXPECT_EQ(got[0].body, "playerid=1001");
    EXPECT_EQ(got[1].Header("idempotency-key"), "77/1001/history");
    EXPECT_EQ(got[1].body, "status=loss");
    EXPECT_EQ(outbox.Pending(), 0u);
    EXPECT_EQ(d.prefs.GetInt(keys::kCoins), 480);
  }
  Device d(up.BaseUrl(), store_);
  SettlementOutbox outbox(d.backend);
  EXPECT_EQ(outbox.Pending(), 0u);
}

TEST_F(OutboxRestart, AStoredEntryForAnotherAddressIsDropped) {
  {
    platform::PreferenceStore prefs(store_);
    prefs.SetString(keys::kSettlementOutbox,
                    R"([{"key":"a","path":"api/amount/withdraw","fields":[["amount","900"]]},)"
                    R"({"key":"b","path":"api/join/game","fields":[["playerid",7]]},)"
                    R"({"key":"c","path":"api/join/game","fields":[["playerid","7"]]}])");
  }
  HttpStub stub(Script({Answer::k500}));
  Device d(stub.BaseUrl(), store_);
  SettlementOutbox outbox(d.backend);
  ASSERT_EQ(outbox.Pending(), 1u);
  EXPECT_EQ(outbox.Entries()[0].key, "c");
  EXPECT_EQ(outbox.Entries()[0].player, "7");  // stored before entries named their player
}

}  // namespace
}  // namespace backend
