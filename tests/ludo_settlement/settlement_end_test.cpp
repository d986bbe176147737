// From a game's end to the backend: which settlement requests one device makes, with
// which fields, and only once, for each way the game ends, whoever wins, in league and
// prize games, and when the player leaves first; and what a table whose room gave no
// usable session or prize sends.
//
// The device is "B" (member 2) at a table of "A" (member 1, the master), "B" and a
// computer seat: seats A, B, _BOT0 in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/backend_client.h"
#include "backend/settlement_outbox.h"
#include "core/pref_keys.h"
#include "ludo/engine_test_util.h"
#include "ludo/game_gui_controller.h"
#include "ludo/settlement/ludo_backend_settlement.h"
#include "platform/log.h"
#include "platform/preference_store.h"
#include "support/http_stub.h"
#include "support/pump.h"

namespace ludo {
namespace {

namespace keys = core::pref_keys;
using test_support::HttpStub;
using test_support::StubRequest;
using test_support::StubResponse;

// Plays a game on one device and compares the forms that reach a local HTTP stub with the expected
// ones. The game controller reports to the settlement object, which hands requests to the outbox,
// and that sends them through the backend client to the stub, where Answer replies. A test opens
// the table, ends the game and flushes; requests can be counted only after the flush has pumped
// the loop. The replies carry different coin totals, 400 for the entry and 480 for a win, so the
// stored balance shows which one was applied last.
StubResponse Answer(const StubRequest& r) {
  if (r.target == "/api/join/game") return {200, R"({"message":"Coin Updated","totalcoin":"400"})"};
  if (r.target == "/api/gameplay/status")
    return {200, R"({"message":"User Win Status Update","totalcoin":"480"})"};
  return {200, R"({"message":"ok"})"};
}

// For kLeft the winner has no effect: Play returns before using it, and the expectations exclude
// that end from a win.
enum class End { kPawns, kClock, kLeft };
enum class Winner { kMe, kOther, kComputer };

struct Bench {
  // The default room properties supply the session and prize seen in the forms. Open adds just the
  // seed, so a test that omits one of them really plays without it.
  explicit Bench(std::map<std::string, std::string> props = {{"gs", "77"}, {"firstPrize", "180"}})
      : stub(Answer), http(loop), prefs(std::string(platform::PreferenceStore::kInMemory)) {
    prefs.SetString(keys::kPID, "1002");
    prefs.SetString(keys::kSessionToken, "tok");  // signed in: the outbox sends
    backend = std::make_unique<backend::BackendClient>(http, prefs, stub.BaseUrl());
    outbox = std::make_unique<backend::SettlementOutbox>(*backend);
    settlement = std::make_unique<LudoBackendSettlement>(*outbox);
    ch.props = std::move(props);
  }
  void Open(bool league, int firstSeat) {
    LudoConfig c;
    c.myId = "B";
    c.nameMy = "Bee";
    // Only the opponents are listed here, and an empty entry is an unused seat. Three seats play
    // at a four-player table, which is why the forms say seat_limit 4 and fourplayerwin.
    c.opponentsIDs = {"A", "_BOT0", ""};
    c.opponentsNames = {"Ay", "Robo", ""};
    c.type = MyGameType::FourPlayer;
    c.mode = MyGameMode::Quick;
    c.variant = LudoVariant::kTimer;
    c.payoutCoins = 100;
    c.firstplaceprize = 999;  // the menu's figure: the room's wins
    c.firstPlayerInGame = firstSeat;
    c.isLeague = league;
    c.league_id = league ? "L5" : "";
    ch.members = {{1, "Ay|A"}, {2, "Bee|B"}};
    ch.local = 2;
    ch.master = 1;
    ch.props["seed"] = "9";
    // Automatic rolls and taps are turned off so that Play decides the moves.
    people.rolls = people.taps = false;
    game = std::make_unique<GameGUIController>(loop, c, people, &ch, &dice);
    people.Attach(*game);
    // Must precede Start, because the entry request is already made while the table opens.
    game->SetSettlement(settlement.get());
    game->Start();
    // The master names the computer seat, then each member, this device included, is reported
    // ready.
    ch.DeliverCall(1, "SyncNames", "_BOT0|Robo");
    for (const auto& m : ch.members) ch.Deliver(m.number, kEventReadyToPlay, "0");
  }
  // A pawn of `seat` one roll of 3 from home.
  void NearHome(int seat) {
    // One pawn brought home is enough to end this game, so a single roll of 3 from cell 53 decides
    // it.
    auto& t = game->EditState();
    t.seats[seat].canEnterHome = true;
    t.AddInstantly(t.Pawn(seat, 1), 53);
  }
  // The winner maps to seat 1, 0 or 2. kPawns with kComputer has no branch of its own: it would
  // move seat 0 and fail the final winner check, so the tables leave that pair out.
  void Play(End end, Winner winner) {
    const int seat = winner == Winner::kMe ? 1 : winner == Winner::kOther ? 0 : 2;
    if (end == End::kLeft) {
      // Leaving is recorded while the game still exists. The early return then skips the closing
      // checks, which would go through the null game pointer.
      settlement->RecordHistory(true);  // what the screen's Leave does
      game.reset();
      return;
    }
    if (end == End::kClock) {
      auto& t = game->EditState();
      // Gives the chosen seat 30 against 10, so the clock end has no tie.
      for (int s = 0; s < 3; ++s) t.panels[s].Score = s == seat ? 30 : 10;
      ch.DeliverCall(1, "SynClock", "0;1");
    } else if (winner == Winner::kMe) {
      NearHome(1);
      dice.values = {3};
      ASSERT_TRUE(game->RollDice());
      // The roll has to run its time before the pawn can be tapped.
      loop.AdvanceBy(kDiceRollTime);
      ASSERT_TRUE(game->TapPawn(1, 1));
    } else {
      // Another person's win arrives as messages from member 1. Seat 0's pawn is placed in this
      // device's state first, so the announced move of 3 takes it home here too.
      NearHome(0);
      ch.Deliver(1, kEventDiceRoll, DiceRollMessage{3, 0}.Format());
      loop.AdvanceBy(kDiceRollTime);
      ch.Deliver(1, kEventPawnMove, PawnMoveMessage{1, 0, 3}.Format());
    }
    loop.AdvanceBy(platform::Seconds(2));
    ASSERT_TRUE(game->Halted());
    ASSERT_EQ(game->Result()->winner, seat);
  }
  void Flush() { test_support::PumpIdle(loop, http); }
  // The requests that reached the backend, by path.
  std::vector<StubRequest> Sent() const {
    // Sorting by path makes the comparison independent of arrival order between paths; the stable
    // sort keeps it for repeated ones.
    auto got = stub.Requests();
    std::stable_sort(got.begin(), got.end(), [](const StubRequest& a, const StubRequest& b) {
      return a.target < b.target;
    });
    return got;
  }

  // Member order matters: later members hold references or pointers to earlier ones, and
  // destruction runs backwards, so the game goes first while its channel, dice and settlement
  // still exist.
  HttpStub stub;
  platform::MainLoop loop;
  platform::HttpClient http;
  platform::PreferenceStore prefs;
  std::unique_ptr<backend::BackendClient> backend;
  std::unique_ptr<backend::SettlementOutbox> outbox;
  std::unique_ptr<LudoBackendSettlement> settlement;
  test::FakeChannel ch;
  test::ScriptedDice dice;
  test::AutoPeople people{loop};
  std::unique_ptr<GameGUIController> game;
};

using Form = std::vector<std::pair<std::string, std::string>>;

const Form kJoin = {
    {"playerid", "1002"}, {"bidamount", "100"}, {"gamename", "Ludo Timer"}, {"gamesession", "77"}};
// winamount is the prize less the entry, 180 - 100 = 80, whereas the history row carries the full
// 180. Using the menu's 999 would give 899.
const Form kWin = {{"playerid", "1002"}, {"entrycoin", "100"},         {"winamount", "80"},
                   {"status", "win"},    {"wintype", "fourplayerwin"}, {"gamesession", "77"}};

Form History(const char* status, const char* bid, const char* won, const char* lost) {
  return {
      {"playerid", "1002"},  {"status", status},          {"bid_amount", bid},  {"Win_amount", won},
      {"loss_amount", lost}, {"seat_limit", "4"},         {"oppo1", "Ay"},      {"oppo2", "Robo"},
      {"oppo3", ""},         {"game_name", "Ludo Timer"}, {"gamesession", "77"}};
}
// The fields are compared as an ordered list, and here game_name comes before the opponents,
// unlike in History. League games expect this same form, with the 100 still shown as lost.
Form Leave() {
  return {
      {"playerid", "1002"},   {"status", "loss"},  {"bid_amount", "100"},       {"Win_amount", "0"},
      {"loss_amount", "100"}, {"seat_limit", "4"}, {"game_name", "Ludo Timer"}, {"oppo1", "Ay"},
      {"oppo2", "Robo"},      {"oppo3", ""},       {"gamesession", "77"}};
}
Form Points(int points) {
  return {{"playerid", "1002"},
          {"points", std::to_string(points)},
          {"league_id", "L5"},
          {"gamesession", "77"}};
}

TEST(SettlementAtTheEnd, EachEndSendsThisSeatsRequestsOnce) {
  struct Case {
    End end;
    Winner winner;
    bool league;
    const char* what;
  };
  const Case cases[] = {
      {End::kPawns, Winner::kMe, false, "finished first"},
      {End::kPawns, Winner::kOther, false, "another person finished first"},
      {End::kClock, Winner::kMe, false, "top score at the clock"},
      {End::kClock, Winner::kOther, false, "another person's top score"},
      {End::kClock, Winner::kComputer, false, "the computer's top score"},
      {End::kLeft, Winner::kMe, false, "left before the end"},
      {End::kPawns, Winner::kMe, true, "league: finished first"},
      {End::kClock, Winner::kOther, true, "league: another's top score"},
      {End::kClock, Winner::kComputer, true, "league: the computer's top score"},
      {End::kLeft, Winner::kMe, true, "league: left before the end"},
  };
  for (const Case& c : cases) {
    Bench b;
    // The seat that will bring its pawn home must have the first turn: 1 for this player, 0 for
    // the other person. Clock and leave cases roll no dice and use 0.
    const int first = c.end == End::kPawns ? (c.winner == Winner::kMe ? 1 : 0) : 0;
    b.Open(c.league, first);
    b.Flush();
    ASSERT_EQ(b.stub.RequestCount(), 1u) << c.what << ": the entry goes when the seats are built";
    b.Play(c.end, c.winner);
    // Read from the result as the expected league points; the game is null after leaving, and 0 is
    // then unused.
    const int myScore = b.game ? b.game->Result()->scores[1] : 0;
    b.Flush();
    // Whatever asks again afterwards (leaving after the result, a repeated report) is
    // not sent again.
    b.settlement->RecordHistory(true);
    b.settlement->RecordHistory(false);
    // These two calls are made in every case, so they also show that a win report after a loss or
    // in a league, and points outside a league, send nothing.
    b.settlement->ReportWin(180);
    b.settlement->ReportLeaguePoints(5);
    b.Flush();

    const bool won = c.end != End::kLeft && c.winner == Winner::kMe;
    std::vector<std::pair<std::string, Form>> want;
    want.emplace_back("/api/join/game", kJoin);
    if (won && !c.league) want.emplace_back("/api/gameplay/status", kWin);
    if (c.end == End::kLeft)
      want.emplace_back("/api/player/playerhistory", Leave());
    else if (c.league)
      want.emplace_back("/api/player/playerhistory", History(won ? "win" : "loss", "0", "0", "0"));
    else
      want.emplace_back("/api/player/playerhistory", won ? History("win", "100", "180", "0")
                                                         : History("loss", "100", "0", "100"));
    if (c.league && c.end != End::kLeft)
      want.emplace_back("/api/player/updateleaguepoint", Points(myScore));
    // Matches the order Sent returns. No path occurs twice in the list, so an unstable sort is
    // enough.
    std::sort(want.begin(), want.end(),
              [](const auto& x, const auto& y) { return x.first < y.first; });

    const auto got = b.Sent();
    // Ends the test on a size mismatch, which keeps the indexing below in range.
    ASSERT_EQ(got.size(), want.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].target, want[i].first) << c.what;
      EXPECT_EQ(got[i].Form(), want[i].second) << c.what << " " << want[i].first;
    }
    EXPECT_EQ(b.outbox->Pending(), 0u) << c.what;
    // The win total of 480 remains only if its reply is applied after the entry's 400.
    EXPECT_EQ(b.prefs.GetInt(keys::kCoins), won && !c.league ? 480 : 400) << c.what;
  }
}

TEST(SettlementAtTheEnd, ARoomWithoutAUsableSessionOrPrizeSendsLess) {
  struct Case {
    std::map<std::string, std::string> props;
    std::vector<std::string> paths;  // sent, by path
    const char* log;
  };
  // Without a numeric session nothing is sent, not even history. Without a usable prize the entry
  // and history still go, but the win status is dropped although this seat won; 1.8e2 is refused
  // even though it equals 180. Paths are listed alphabetically, as Sent returns them.
  const Case cases[] = {
      {{{"firstPrize", "180"}}, {}, "a paid table without a game session"},
      {{{"gs", "7x"}, {"firstPrize", "180"}}, {}, "game session is not a number"},
      {{{"gs", "77"}}, {"/api/join/game", "/api/player/playerhistory"}, "no first prize"},
      {{{"gs", "77"}, {"firstPrize", "1.8e2"}},
       {"/api/join/game", "/api/player/playerhistory"},
       "first prize is not a whole number"},
  };
  for (const Case& c : cases) {
    // Created before the bench so that messages logged while the table opens are captured too.
    platform::ScopedLogCapture log;
    Bench b(c.props);
    b.Open(false, 0);
    b.Play(End::kClock, Winner::kMe);
    b.Flush();
    std::vector<std::string> paths;
    for (const auto& r : b.Sent()) paths.push_back(r.target);
    EXPECT_EQ(paths, c.paths) << c.log;
    EXPECT_TRUE(log.Contains(c.log)) << log.Text();
  }
}

}  // namespace
}  // namespace ludo
