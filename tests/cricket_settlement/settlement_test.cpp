// From a hand-cricket game's end to the backend: which requests this device makes
// for its own seat, with which fields, once; the outbox keys and their replay after a
// restart; and what a room whose session, stake or prize is not a number sends.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "backend/settlement_outbox.h"
#include "core/pref_keys.h"
#include "cricket/settlement/hand_cricket_backend_settlement.h"
#include "platform/preference_store.h"
#include "support/http_stub.h"
#include "support/pump.h"

namespace cricket {
namespace {

namespace keys = core::pref_keys;
using test_support::HttpStub;
using test_support::StubRequest;
using test_support::StubResponse;
using Form = std::vector<std::pair<std::string, std::string>>;
using Props = std::map<std::string, std::string>;

// The two balances differ, so the coins stored at the end tell which answer was applied last: 400
// from the join, 418 from the win.
StubResponse Answer(const StubRequest& r) {
  if (r.target == "/api/join/handgame")
    return {200, R"({"message":"Coin Updated","totalcoin":"400"})"};
  if (r.target == "/api/gameplay/handstatus")
    return {200, R"({"message":"User Win Status Update","totalcoin":"418"})"};
  return {200, R"({"message":"ok"})"};
}

// One device with its preferences, a stub backend and the settlement of one seat. Call Open before
// End, since Open creates the settlement, and Flush before looking at what was sent.
struct Bench {
  explicit Bench(StubResponse (*answer)(const StubRequest&) = Answer)
      : stub(answer), http(loop), prefs(std::string(platform::PreferenceStore::kInMemory)) {
    prefs.SetString(keys::kPID, "1002");
    prefs.SetString(keys::kSessionToken, "tok");
    backend = std::make_unique<backend::BackendClient>(http, prefs, stub.BaseUrl());
    outbox = std::make_unique<backend::SettlementOutbox>(*backend);
  }
  // The device's seat is 0; the opponent "Robo", a computer seat.
  void Open(bool league, Props props = {{"gs", "77"}, {"pc", "10"}, {"firstPrize", "18"}}) {
    CricketTable t;
    // A missing property is given as nullopt, which is not the same as one that is present but
    // unreadable: without firstPrize the other requests still go, with 1.5 nothing does.
    ReadCricketSession(
        [&props](const std::string& k) -> std::optional<std::string> {
          auto it = props.find(k);
          if (it == props.end()) return std::nullopt;
          return it->second;
        },
        t);
    t.isLeague = league;
    t.leagueId = league ? "L5" : "";
    t.opponentName = "Robo";
    t.opponentComputer = true;
    settlement = std::make_unique<HandCricketBackendSettlement>(*outbox, t);
    settlement->JoinFees();
  }
  // What the game does at its end.
  void End(int winner, int leaver = -1) {
    CricketResult r;
    // The totals stay 12 and 9 whoever wins, so the outcome sent must follow winner, while the
    // league points follow the own total.
    r.totals = {12, 9};
    r.winner = winner;
    r.leaver = leaver;
    r.why = leaver >= 0 ? EndWhy::kForfeit : EndWhy::kInnings;
    settlement->OnResult(r, 0);
    // A tie goes through ReportWin too. The 999 given there is not what gets sent: a win still
    // reports 8, worked out from the room's values.
    if (winner == 0 || winner < 0)
      settlement->ReportWin(999);
    else
      settlement->RecordLoss();
  }
  void Flush() { test_support::PumpIdle(loop, http); }
  std::map<std::string, Form> Sent() const {
    std::map<std::string, Form> by;
    for (const StubRequest& r : stub.Requests()) {
      // Checked before the form is stored: afterwards the path is always present and an earlier
      // form is overwritten.
      EXPECT_EQ(by.count(r.target), 0u) << r.target << " sent twice";
      by[r.target] = r.Form();
    }
    return by;
  }

  // Declared in order of use: http needs loop, backend needs http and prefs, outbox needs backend
  // and settlement needs outbox. Destruction runs the other way, so no user outlives what it
  // refers to.
  HttpStub stub;
  platform::MainLoop loop;
  platform::HttpClient http;
  platform::PreferenceStore prefs;
  std::unique_ptr<backend::BackendClient> backend;
  std::unique_ptr<backend::SettlementOutbox> outbox;
  std::unique_ptr<HandCricketBackendSettlement> settlement;
};

// The field order is part of each expected form, since Form is a vector and compares pair by pair.
const Form kJoin = {{"playerid", "1002"},
                    {"bidamount", "10"},
                    {"status", "Played Head to Head"},
                    {"gamesession", "77"}};
const Form kJoinLeague = {{"playerid", "1002"},
                          {"bidamount", "10"},
                          {"status", "Played a Leage Match  ID#L5"},
                          {"gamesession", "77"}};
// The amount is net of the stake. With stake 10 and prize 18 a win sends 18 - 10 = 8, and a tie,
// worth half the prize, sends 9 - 10 = -1.
Form Win(const char* status, const char* amount) {
  return {{"playerid", "1002"}, {"entrycoin", "10"},         {"winamount", amount},
          {"status", status},   {"wintype", "twoplayerwin"}, {"gamesession", "77"}};
}
// Unlike the win report, the amounts here are gross: 18 for a win and 9 for a tie. In a league all
// three are 0.
Form History(const char* status, const char* bid, const char* won, const char* lost) {
  return {{"playerid", "1002"},
          {"status", status},
          {"bid_amount", bid},
          {"Win_amount", won},
          {"game_name", "HandCricket"},
          {"loss_amount", lost},
          {"seat_limit", "2"},
          {"isOpponentBot", "0"},
          {"oppo1", "Robo"},
          {"oppo2", ""},
          {"oppo3", ""},
          {"gamesession", "77"}};
}
// The 12 is this seat's own total, sent for a league win, loss or forfeit alike, but not for a
// tie.
const Form kPoints = {
    {"playerid", "1002"}, {"points", "12"}, {"league_id", "L5"}, {"gamesession", "77"}};

TEST(CricketSettlement, EachEndSendsThisSeatsRequestsOnce) {
  struct Case {
    const char* what;
    bool league;
    int winner;
    int leaver;
    std::map<std::string, Form> want;
  };
  // Winner 0 is this seat, 1 the opponent and -1 a tie; leaver -1 means nobody left. A loss
  // outside a league sends only the join and the history, and a forfeit sends the same as the
  // matching win or loss.
  const Case cases[] = {
      {"won",
       false,
       0,
       -1,
       {{"/api/join/handgame", kJoin},
        {"/api/gameplay/handstatus", Win("win", "8")},
        {"/api/player/playerhistory", History("win", "10", "18", "0")}}},
      {"lost",
       false,
       1,
       -1,
       {{"/api/join/handgame", kJoin},
        {"/api/player/playerhistory", History("loss", "10", "0", "10")}}},
      {"tie: the tie, half the prize",
       false,
       -1,
       -1,
       {{"/api/join/handgame", kJoin},
        {"/api/gameplay/handstatus", Win("tie", "-1")},
        {"/api/player/playerhistory", History("tie", "10", "9", "0")}}},
      {"forfeit: I left",
       false,
       1,
       0,
       {{"/api/join/handgame", kJoin},
        {"/api/player/playerhistory", History("loss", "10", "0", "10")}}},
      {"forfeit: the opponent left",
       false,
       0,
       1,
       {{"/api/join/handgame", kJoin},
        {"/api/gameplay/handstatus", Win("win", "8")},
        {"/api/player/playerhistory", History("win", "10", "18", "0")}}},
      {"league won: own points only",
       true,
       0,
       -1,
       {{"/api/join/handgame", kJoinLeague},
        {"/api/player/updateleaguepoint", kPoints},
        {"/api/player/playerhistory", History("win", "0", "0", "0")}}},
      {"league lost",
       true,
       1,
       -1,
       {{"/api/join/handgame", kJoinLeague},
        {"/api/player/updateleaguepoint", kPoints},
        {"/api/player/playerhistory", History("loss", "0", "0", "0")}}},
      {"league tie: reported as a tie",
       true,
       -1,
       -1,
       {{"/api/join/handgame", kJoinLeague},
        {"/api/gameplay/handstatus", Win("tie", "-1")},
        {"/api/player/playerhistory", History("tie", "0", "0", "0")}}},
      {"league forfeit",
       true,
       1,
       0,
       {{"/api/join/handgame", kJoinLeague},
        {"/api/player/updateleaguepoint", kPoints},
        {"/api/player/playerhistory", History("loss", "0", "0", "0")}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench b;
    b.Open(c.league);
    b.End(c.winner, c.leaver);
    // Asked again: nothing more.
    b.End(c.winner, c.leaver);
    b.settlement->JoinFees();
    // A loss and a win are both claimed here after the end; whichever was reported first stands.
    b.settlement->RecordLoss();
    b.settlement->ReportWin(18);
    b.Flush();
    EXPECT_EQ(b.Sent(), c.want);
    EXPECT_EQ(b.outbox->Pending(), 0u);
  }
}

TEST(CricketSettlement, KeysAreSessionPlayerKindAndAnEntrySurvivesARestart) {
  std::string stored;
  {
    Bench b([](const StubRequest&) { return StubResponse{503, "{}"}; });
    b.Open(false);
    b.End(0);
    std::vector<std::string> keysMade;
    // Read before Flush: the entries are there as soon as the game ends, before the failing
    // answers are handled.
    for (const auto& e : b.outbox->Entries()) {
      keysMade.push_back(e.key);
      EXPECT_EQ(e.player, "1002");
    }
    EXPECT_EQ(keysMade,
              (std::vector<std::string>{"77/1002/join", "77/1002/win", "77/1002/history"}));
    b.Flush();
    stored = b.prefs.GetString(keys::kSettlementOutbox);
  }
  Bench b;
  b.prefs.SetString(keys::kSettlementOutbox, stored);
  // The outbox inside b was built before the text was stored, so a new one is needed to load it.
  backend::SettlementOutbox again(*b.backend);
  ASSERT_EQ(again.Pending(), 3u) << "the hand paths are kept on load";
  again.Reconcile();
  // A second pass while the first is under way must not send again: three requests in all, not
  // six.
  again.Reconcile();
  b.Flush();
  EXPECT_EQ(b.stub.RequestCount(), 3u);
  EXPECT_EQ(again.Pending(), 0u);
  // The 418 of the win replaces the 400 of the join, and the history's answer carries no balance.
  EXPECT_EQ(b.prefs.GetInt(keys::kCoins), 418);
}

TEST(CricketSettlement, RoomValuesThatAreNotNumbersSendNothing) {
  // Text with a stray letter, a negative number, a word, a fraction, a value past 32 bits and a
  // missing session: any one of them stops all requests, the join included.
  const Props bad[] = {
      {{"gs", "7x"}, {"pc", "10"}, {"firstPrize", "18"}},
      {{"gs", "77"}, {"pc", "ten"}, {"firstPrize", "18"}},
      {{"gs", "77"}, {"pc", "-10"}, {"firstPrize", "18"}},
      {{"gs", "77"}, {"pc", "10"}, {"firstPrize", "1.5"}},
      {{"gs", "77"}, {"pc", "10"}, {"firstPrize", "99999999999"}},
      {{"pc", "10"}, {"firstPrize", "18"}},
  };
  for (const Props& p : bad) {
    Bench b;
    b.Open(false, p);
    b.End(0);
    b.Flush();
    EXPECT_EQ(b.stub.RequestCount(), 0u);
  }
  // No prize at all: no win report, the rest goes.
  Bench b;
  b.Open(false, {{"gs", "77"}, {"pc", "10"}});
  b.End(0);
  b.Flush();
  EXPECT_EQ(b.Sent().count("/api/gameplay/handstatus"), 0u);
  EXPECT_EQ(b.Sent().count("/api/join/handgame"), 1u);
  EXPECT_EQ(b.Sent().count("/api/player/playerhistory"), 1u);
}

TEST(CricketSettlement, AnAnswerWithABadBalanceStoresNothing) {
  Bench b([](const StubRequest& r) {
    if (r.target == "/api/join/handgame")
      return StubResponse{200, R"({"message":"Coin Updated","totalcoin":"4x0"})"};
    return StubResponse{200, R"({"message":"ok"})"};
  });
  // A value already stored, so the check shows that 4x0 is neither read as 4 nor cleared to 0.
  b.prefs.SetInt(keys::kCoins, 50);
  b.Open(false);
  b.Flush();
  EXPECT_EQ(b.prefs.GetInt(keys::kCoins), 50);
}

}  // namespace
}  // namespace cricket
