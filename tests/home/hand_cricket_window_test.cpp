// Home's hand-cricket panel headless against a loopback backend: the head-to-head
// rows and what is skipped, confirm and the balance dialog, the waiting countdown
// and what ends it, a free game, and the game choice Home starts from.
#include "home/hand_cricket_window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/game_choice.h"
#include "core/pref_keys.h"
#include "home/init_home.h"
#include "home_backend.h"
#include "match/offline_room_controller.h"
#include "platform/clipboard.h"
#include "platform/reachability.h"
#include "support/quiet_room_controller.h"
#include "support/screen_rig.h"

namespace home {
namespace {

namespace keys = core::pref_keys;
using test_support::DetailsJson;
using test_support::JsonBackend;
using test_support::ScreenRig;

// UTF-8 bytes of U+20B9, the rupee sign, written as escapes so that the comparisons don't depend
// on the source file's encoding.
const std::string kRupee = "\xE2\x82\xB9";

// A room controller that takes every table (the room service's part is tested with it).
class TableRoom final : public test_support::QuietRoomController {
 public:
  // Each table request leaves only its name here, in call order, so a test can check both what was
  // asked for and what came first. No call changes the game state, so whatever a test finds there
  // was set by the panel.
  void MatchPlayer(bool) override { calls.push_back("MatchPlayer"); }
  void JoinRoomAndStartGame() override { calls.push_back("JoinRoomAndStartGame"); }
  void CreatePrivateRoom() override { calls.push_back("CreatePrivateRoom"); }
  void PlayofflineMode() override { calls.push_back("PlayofflineMode"); }
  void CancelWaitingForPlayer() override { calls.push_back("CancelWaitingForPlayer"); }
  // The lobby and the connection both follow one flag: a test that clears `inLobby` takes both
  // away at once.
  bool IsInLobby() const override { return inLobby; }
  std::optional<bool> RoomServiceConnected() const override { return inLobby; }
  std::vector<std::string> calls;
  bool inLobby = true;
  platform::Owner life;
};

// The base rig is built first, so `driver` and `gameState` exist when the initialiser of `offline`
// uses them. Both controllers are built in either mode, but only the chosen one is put into
// `gameState.playfabManager`, which is where the code under test finds it.
struct CricketHome : ScreenRig {
  // `withService`: a room controller that takes tables; else the offline stand-in.
  CricketHome(JsonBackend& b, bool withService)
      : ScreenRig(b.BaseUrl()),
        offline(driver.Loop(), gameState,
                match::OfflineRoomController::Options{
                    [this](const std::string& s) { driver.Scenes().LoadScene(s); },
                    [this] {
                      // The node is looked up when the failure happens, not when the rig is built,
                      // since Home and its dialog don't exist yet at that point. Without a dialog
                      // the callback does nothing.
                      if (ui::Node* n = gameState.dialogFails.Get()) n->visible = true;
                    },
                    6, 1}) {
    // The services are filled in before Home is registered with them below.
    services.clipboard = &clipboard;
    services.reachability = &reach;
    if (withService)
      gameState.playfabManager = core::Ref<match::IRoomController>(&room, room.life.Ref());
    else
      gameState.playfabManager = core::Ref<match::IRoomController>(&offline, offline.Ref());
    InitHome::Register(driver.Scenes(), services);
    // The two game scenes are registered with nothing in them. They only give a scene change a
    // name to land on, which the tests read through SceneName().
    driver.Scenes().Register("HandCricket", {}, false);
    driver.Scenes().Register("LudoGame", {}, false);
    prefs.SetString(keys::kPID, "1001");
    prefs.SetString(keys::kSessionToken, "t0ken");
  }
  // The notice window covers Home on the first visit, so it is closed before the panel is opened.
  // The assertions need a void function, and a failed one leaves only this helper: the calling
  // test runs on.
  void OpenPanel() {
    ASSERT_TRUE(driver.LoadScene("Home"));
    PumpIdle();
    PumpIdle();
    ASSERT_TRUE(driver.Tap("NoticeClose"));
    ASSERT_TRUE(driver.Tap("HandCricketButton"));
    PumpIdle();
  }
  // Usable only while Home is the current scene. For any other controller the cast gives null, and
  // this dereferences it.
  HandCricketWindow& Panel() {
    return *dynamic_cast<InitHome*>(driver.Scenes().Current()->Controller())->Cricket();
  }
  // Passes the whole span in one step. Tests that count ticks call it with 1 in a loop, so that
  // each second is a step of its own.
  void Seconds(double s) { driver.Advance(platform::Seconds(s)); }
  platform::MemoryClipboard clipboard;
  platform::FixedReachability reach;
  TableRoom room;
  match::OfflineRoomController offline;
};

// The backend belongs to the fixture and each CricketHome is a local of the test body, so the
// backend outlives every rig that talks to it.
class HandCricketWindowTest : public ::testing::Test {
 protected:
  // The balance of 150 lies between the two entry fees, 10 and 500: the first row can be paid for
  // and the second can't. The tests for confirming a table rest on this.
  void SetUp() override {
    backend.Set("api/player/details", DetailsJson());  // a balance of 150
    backend.Set("api/player/getbots", R"({"bots":[]})");
    backend.Set("api/player/referhistory", R"({"referraldata":[]})");
    backend.Set("api/player/getcricketcontest",
                R"({"cricketbidlist":[{"id":"1","entry_fee":"10","prize_pool":"18"},)"
                R"({"id":"2","entry_fee":"500","prize_pool":"900"}]})");
  }
  JsonBackend backend;
};

// The reader's result has two kinds of nothing: no value when the answer holds no list, and an
// empty vector when the list is there but has no usable row.
TEST(CricketContestsTest, RowsAreReadInOrderAndBadOnesSkipped) {
  struct Case {
    const char* what;
    std::string answer;
    std::vector<std::pair<core::Rupees, core::Rupees>> rows;  // fee, prize; none: no list
    bool list = true;
  };
  std::string many = R"({"cricketbidlist":[)";
  // Fees count up from 0, so a row's fee is also its position. For i = 3 the loop adds
  // ,{"entry_fee":"3","prize_pool":"1"} and only the first row goes without the comma.
  for (std::size_t i = 0; i < HandCricketWindow::kMaxRows + 5; ++i)
    many += std::string(i ? "," : "") + R"({"entry_fee":")" + std::to_string(i) +
            R"(","prize_pool":"1"})";
  many += "]}";
  const std::vector<Case> cases = {
      {"good rows, numbers as text or numbers",
       R"({"cricketbidlist":[{"entry_fee":"10","prize_pool":"18"},{"entry_fee":0,"prize_pool":0}]})",
       {{10, 18}, {0, 0}}},
      {"a negative fee or prize",
       R"({"cricketbidlist":[{"entry_fee":"-5","prize_pool":"9"},{"entry_fee":"5","prize_pool":"-1"},)"
       R"({"entry_fee":"5","prize_pool":"9"}]})",
       {{5, 9}}},
      {"values that are not whole numbers",
       R"({"cricketbidlist":[{"entry_fee":"ten","prize_pool":"18"},{"entry_fee":"10.5","prize_pool":"18"},)"
       R"({"prize_pool":"18"},{"entry_fee":"20","prize_pool":"36"}]})",
       {{20, 36}}},
      {"an empty list", R"({"cricketbidlist":[]})", {}},
      {"no list", R"({"message":"nothing"})", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto rows =
        ReadCricketContests(platform::Json::parse(c.answer), HandCricketWindow::kMaxRows);
    ASSERT_EQ(rows.has_value(), c.list);
    // The missing list has been checked by now, and there is nothing to dereference.
    if (!rows) continue;
    std::vector<std::pair<core::Rupees, core::Rupees>> got;
    for (const CricketContest& r : *rows) got.emplace_back(r.fee, r.prize);
    EXPECT_EQ(got, c.rows);
  }
  const auto capped = ReadCricketContests(platform::Json::parse(many), HandCricketWindow::kMaxRows);
  ASSERT_TRUE(capped);
  ASSERT_EQ(capped->size(), HandCricketWindow::kMaxRows);
  // The fee tells which rows were kept. The first kMaxRows end at fee kMaxRows - 1, while keeping
  // the last ones would end at kMaxRows + 4.
  EXPECT_EQ(capped->back().fee, static_cast<core::Rupees>(HandCricketWindow::kMaxRows) - 1);
}

TEST_F(HandCricketWindowTest, ThePanelListsTheHeadToHeadTablesAndChoosesCricket) {
  CricketHome d(backend, true);
  // Set before the scene loads, so the Ludo check below proves that opening Home resets the choice
  // and doesn't merely find the default.
  d.gameState.isHancricket = true;  // left from an earlier cricket game
  ASSERT_TRUE(d.driver.LoadScene("Home"));
  EXPECT_EQ(core::ChosenGame(d.gameState), core::Game::kLudo) << "Home starts from Ludo";
  d.PumpIdle();
  ASSERT_TRUE(d.driver.Tap("NoticeClose"));
  ASSERT_TRUE(d.driver.Tap("HandCricketButton"));
  // The rows come from the backend over HTTP, so the test waits for them to arrive.
  ASSERT_TRUE(d.Pump([&] { return d.Panel().Rows().size() == 2; }));
  EXPECT_EQ(core::ChosenGame(d.gameState), core::Game::kCricket);
  EXPECT_EQ(d.driver.Text("CricketRow0/Caption"), "Head To Head");
  EXPECT_EQ(d.driver.Text("CricketRow0/Prize"), "Win " + kRupee + " 18");
  EXPECT_EQ(d.driver.Text("CricketRow1/Fee"), kRupee + " 500");
  EXPECT_FALSE(d.driver.IsVisible("NodataFound"));
  // Matchmaking resets the table, never the game.
  d.gameState.resetAllData();
  EXPECT_EQ(core::ChosenGame(d.gameState), core::Game::kCricket);

  // The answer changes while the panel is open. Closing and reopening it must ask the backend
  // again, or the two old rows would still be listed.
  backend.Set("api/player/getcricketcontest", R"({"cricketbidlist":[]})");
  ASSERT_TRUE(d.driver.Tap("HandCricketCloseButton"));
  ASSERT_TRUE(d.driver.Tap("HandCricketButton"));
  ASSERT_TRUE(d.Pump([&] { return d.driver.IsVisible("NodataFound"); }));
  EXPECT_TRUE(d.Panel().Rows().empty());
}

TEST_F(HandCricketWindowTest, ConfirmStartsATableAtTheRowsStakeUnlessTheBalanceIsShort) {
  struct Case {
    const char* row;
    bool started;
  };
  // A new rig for each row keeps the recorded calls, the dialogs and the game state of one case
  // out of the other.
  for (const Case& c : {Case{"CricketRow0/Fee", true}, Case{"CricketRow1/Fee", false}}) {
    SCOPED_TRACE(c.row);
    CricketHome d(backend, true);
    d.OpenPanel();
    ASSERT_TRUE(d.Pump([&] { return d.Panel().Rows().size() == 2; }));
    // The stake is judged against the balance, so the details answer has to be in before the row
    // is tapped.
    ASSERT_TRUE(d.Pump([&] { return d.gameState.TotalCoins == 150; }));
    ASSERT_TRUE(d.driver.Tap(c.row));
    ASSERT_TRUE(d.driver.IsVisible("CricketConfirm"));
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix. The confirm text has no space after the rupee sign, unlike the row captions.
    EXPECT_EQ(d.driver.Text("CricketConfirmText")
                  .rfind("Entry " + kRupee + (c.started ? "10" : "500"), 0),
              0u);
    ASSERT_TRUE(d.driver.Tap("CricketConfirmPlay"));
    EXPECT_FALSE(d.driver.IsVisible("CricketConfirm"));
    EXPECT_EQ(d.driver.IsVisible("dialog"), !c.started) << "the insufficient-balance dialog";
    // A stake above the balance stops before the room controller is asked for anything, so no
    // table is left waiting behind the dialog.
    if (!c.started) {
      EXPECT_TRUE(d.room.calls.empty());
      EXPECT_FALSE(d.driver.IsVisible("MatchPlayersCanvas"));
      continue;
    }
    // The order matters as well as the names: MatchPlayer comes first, then the request for the
    // table.
    EXPECT_EQ(d.room.calls, (std::vector<std::string>{"MatchPlayer", "JoinRoomAndStartGame"}));
    EXPECT_TRUE(d.gameState.isHancricket);
    EXPECT_EQ(d.gameState.type, core::MyGameType::TwoPlayer);
    EXPECT_EQ(d.gameState.payoutCoins, 10);
    EXPECT_EQ(d.gameState.firstplaceprize, 18) << "the row's prize, not the last table's";
    EXPECT_TRUE(d.driver.IsVisible("MatchPlayersCanvas"));
    EXPECT_TRUE(d.driver.IsVisible("botTimer"));
    EXPECT_EQ(d.driver.Text("botTimerText"), "Waiting for Opponent 60 sec.");
    EXPECT_EQ(d.gameState.MatchPlayersCanvas.Get(), d.driver.Find("MatchPlayersCanvas"))
        << "the match-players screen draws into Home's canvas";
  }
}

// With the offline controller a stake of 10 ends in its failure callback, which shows
// `dialogFails`, while the free game goes through the same controller and starts against a bot.
TEST_F(HandCricketWindowTest, APaidTableWithoutTheRoomServiceFailsAndAFreeGameIsPlayedHere) {
  CricketHome d(backend, false);
  d.OpenPanel();
  ASSERT_TRUE(d.Pump([&] { return d.Panel().Rows().size() == 2 && d.gameState.TotalCoins > 0; }));
  ASSERT_TRUE(d.driver.Tap("CricketRow0/Fee"));
  ASSERT_TRUE(d.driver.Tap("CricketConfirmPlay"));
  EXPECT_TRUE(d.driver.IsVisible("dialogFails"));
  // One second is long enough for a countdown to show itself, had one been started.
  d.Seconds(1);
  EXPECT_FALSE(d.Panel().TimerRunning()) << "no wait behind the failure";
  ASSERT_TRUE(d.driver.Tap("dialogFailsClose"));
  EXPECT_FALSE(d.driver.IsVisible("MatchPlayersCanvas"));

  ASSERT_TRUE(d.driver.Tap("CricketFreeButton"));
  // No time has to pass: a zero advance is enough for the scene change to take effect.
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "HandCricket");
  EXPECT_EQ(d.gameState.payoutCoins, 0);
  EXPECT_TRUE(d.gameState.offlineMode);
  EXPECT_EQ(d.gameState.opponentsIDs[0], "_BOT0");
}

TEST_F(HandCricketWindowTest, TheCountdownEndsWithTheWaitAndRestartsCleanly) {
  struct Case {
    const char* how;
    std::function<void(CricketHome&)> end;
  };
  const std::vector<Case> cases = {
      {"back control", [](CricketHome& d) { ASSERT_TRUE(d.driver.Tap("MatchPlayersBack")); }},
      {"device back", [](CricketHome& d) { EXPECT_TRUE(d.driver.Back()); }},
      {"table left",
       [](CricketHome& d) {
         // Hides the canvas directly, without the back control, so the countdown has to notice for
         // itself that the wait is over.
         if (ui::Node* c = d.gameState.MatchPlayersCanvas.Get()) c->visible = false;
       }},
      {"game starting",
       [](CricketHome& d) {
         // As many players present as required means the table is full, which ends the wait
         // although the canvas is still shown.
         d.gameState.requiredPlayers = 2;
         d.gameState.currentPlayersCount = 2;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CricketHome d(backend, true);
    d.OpenPanel();
    ASSERT_TRUE(d.Pump([&] { return d.Panel().Rows().size() == 2 && d.gameState.TotalCoins > 0; }));
    ASSERT_TRUE(d.driver.Tap("CricketRow0/Fee"));
    ASSERT_TRUE(d.driver.Tap("CricketConfirmPlay"));
    // Takes the first countdown to 55 before it is abandoned. If it lived on beside the second
    // one, the text would not stand at exactly 57 three seconds after the restart.
    for (int i = 0; i < 5; ++i) d.Seconds(1);
    // A second start restarts the countdown: one tick a second from 60 again.
    ASSERT_TRUE(d.driver.Tap("MatchPlayersBack"));
    ASSERT_TRUE(d.driver.Tap("CricketRow0/Fee"));
    ASSERT_TRUE(d.driver.Tap("CricketConfirmPlay"));
    EXPECT_EQ(d.driver.Text("botTimerText"), "Waiting for Opponent 60 sec.");
    for (int i = 0; i < 3; ++i) d.Seconds(1);
    EXPECT_EQ(d.driver.Text("botTimerText"), "Waiting for Opponent 57 sec.");
    ASSERT_TRUE(d.Panel().TimerRunning());
    c.end(d);
    // The end of the wait may be noticed only at the next tick, so one second is allowed before
    // the timer must have stopped.
    d.Seconds(1);
    EXPECT_FALSE(d.Panel().TimerRunning());
    EXPECT_FALSE(d.driver.IsVisible("botTimer"));
    // The last text is kept and compared after five more seconds: a tick still running would
    // change it even though the timer is hidden.
    const std::string shown = d.driver.Text("botTimerText");
    d.Seconds(5);
    EXPECT_EQ(d.driver.Text("botTimerText"), shown) << "nothing ticks after the wait";
  }
}

// Home rejoins the lobby each time it opens: a table asked for meanwhile waits for it.
TEST_F(HandCricketWindowTest, ATableAskedForWhileTheLobbyIsRejoinedWaitsForItOrFails) {
  for (const bool comes : {true, false}) {
    SCOPED_TRACE(comes ? "the lobby comes" : "the lobby does not come");
    CricketHome d(backend, true);
    d.OpenPanel();
    ASSERT_TRUE(d.Pump([&] { return d.Panel().Rows().size() == 2 && d.gameState.TotalCoins > 0; }));
    // The lobby is lost only after the panel has opened and loaded, so the rows and the balance
    // are in place and the lobby is the one thing lacking.
    d.room.inLobby = false;
    ASSERT_TRUE(d.driver.Tap("CricketRow0/Fee"));
    ASSERT_TRUE(d.driver.Tap("CricketConfirmPlay"));
    EXPECT_TRUE(d.driver.IsVisible("CricketHeld"));
    EXPECT_EQ(d.driver.Text("CricketHeldText"), HandCricketWindow::kConnecting);
    d.Seconds(2);
    // MatchPlayer is called at once, as it only prepares the table. The request that needs the
    // lobby is held back.
    EXPECT_EQ(d.room.calls, std::vector<std::string>{"MatchPlayer"}) << "nothing asked yet";
    d.room.inLobby = comes;
    // Ten more seconds, twelve since the tap, cover both endings: the held request going out once
    // the lobby is back, and the wait being given up when it stays away.
    for (int i = 0; i < 10; ++i) d.Seconds(1);
    EXPECT_FALSE(d.driver.IsVisible("CricketHeld"));
    EXPECT_EQ(d.room.calls.back(), comes ? "JoinRoomAndStartGame" : "MatchPlayer");
    EXPECT_EQ(d.driver.IsVisible("dialogFails"), !comes);
  }
}

TEST_F(HandCricketWindowTest, APrivateRoomIsCreatedAtTheChosenStakeWithoutACountdown) {
  CricketHome d(backend, true);
  d.OpenPanel();
  ASSERT_TRUE(d.Pump([&] { return d.Panel().Rows().size() == 2 && d.gameState.TotalCoins > 0; }));
  ASSERT_TRUE(d.driver.Tap("CricketRow0/Fee"));
  ASSERT_TRUE(d.driver.Tap("CricketConfirmPrivate"));
  // Same first step as a public table; only the second call differs.
  EXPECT_EQ(d.room.calls, (std::vector<std::string>{"MatchPlayer", "CreatePrivateRoom"}));
  EXPECT_EQ(d.gameState.type, core::MyGameType::Private);
  EXPECT_EQ(d.gameState.Subtype, core::MyGameSubType::PrivateTwoPlayer);
  EXPECT_EQ(d.gameState.payoutCoins, 10);
  EXPECT_TRUE(d.gameState.isHancricket);
  EXPECT_FALSE(d.driver.IsVisible("botTimer"));
}

}  // namespace
}  // namespace home
