// The home scene driven headless against a loopback backend fed with JSON:
// the details answer applied in order (with the null members mended), the
// referral list on its own, the no-internet window, copy and share, logout, the
// lobby's reconnect back-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "backend/settlement_outbox.h"
#include "core/pref_keys.h"
#include "home/ended_game_notice.h"
#include "home/init_home.h"
#include "home/link_state.h"
#include "home_backend.h"
#include "match/offline_room_controller.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "platform/reachability.h"
#include "start/splash_controller.h"
#include "support/screen_rig.h"
#include "support/text_fit_check.h"

namespace home {
namespace {

namespace keys = core::pref_keys;
using test_support::DetailsJson;
using test_support::JsonBackend;
using test_support::ScreenRig;

// UTF-8 bytes of the rupee sign, U+20B9. Whether a space follows differs by label: the balance
// reads with one, the referral total without.
const std::string kRupee = "\xE2\x82\xB9";

// A signed-in device. The base rig comes first because the initialiser of `room` uses its loop and
// game state. The offline controller gets no failure callback here; the tests use it for the scene
// changes it asks for and for its record of calls.
struct HomeDevice : ScreenRig {
  explicit HomeDevice(JsonBackend& b)
      : ScreenRig(b.BaseUrl()),
        room(driver.Loop(), gameState,
             match::OfflineRoomController::Options{
                 [this](const std::string& s) { driver.Scenes().LoadScene(s); }, {}, 6, 1}) {
    services.clipboard = &clipboard;
    services.reachability = &reach;
    services.appWebUrl = "https://www.example.test/";
    gameState.playfabManager = core::Ref<match::IRoomController>(&room, room.Ref());
    // Home and the splash are the real screens. The login and the menu below are empty scenes that
    // only have to be reachable by name.
    InitHome::Register(driver.Scenes(), services);
    start::SplashController::Register(driver.Scenes(), services);
    driver.Scenes().Register("Authentication", {}, false);
    driver.Scenes().Register("MenuScene", {}, false);
    // These three values make up the stored login. The logout test checks that all of them are
    // cleared.
    prefs.SetString(keys::kPID, "1001");
    prefs.SetInt(keys::kPavixLogin, 1);
    prefs.SetString(keys::kSessionToken, "t0ken");
  }
  void OpenHome() {
    ASSERT_TRUE(driver.LoadScene("Home"));
    PumpIdle();
    PumpIdle();
  }
  // Null when the current scene isn't Home, so it may be used only after OpenHome().
  InitHome* Home() { return dynamic_cast<InitHome*>(driver.Scenes().Current()->Controller()); }
  platform::MemoryClipboard clipboard;
  platform::FixedReachability reach;
  match::OfflineRoomController room;
};

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.Set("api/player/details", DetailsJson());
    backend.Set(
        "api/player/getbots",
        R"({"bots":[{"username":"Ravi","photo":"http://127.0.0.1:1/r.png"},{"username":"X"}]})");
    // The two amounts, 10 and 15, add up to the 25 that the referral test expects as the total.
    backend.Set("api/player/referhistory",
                R"({"referraldata":[{"photo":"","username":"Asha","amount":"10"},)"
                R"({"photo":"","username":"Vik","amount":"15"}]})");
  }
  JsonBackend backend;
};

// Each case changes one or two members of the answer and follows them through the labels, the game
// state and the stored preferences. The last case shows the order of the work: what is applied
// before the bad member stays, what comes after it is not reached.
TEST_F(HomeTest, DetailsAnswersAreAppliedInOrderWithNullMembersMended) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> player;
    std::map<std::string, std::string> config;
    std::string coins, wallet, deposit, bonus;
    std::int64_t mw;
    std::string bank;
    std::int64_t gamePlayed;  // -1: the applying stopped before it
  };
  // The deposit shown is the wallet less winnings and bonus. The ordinary case gives 150 - 40 - 10
  // = 100, a total of 250 gives 200, and a null referral amount counts as 0 and gives 110. A null
  // play balance is replaced by the total, an empty minimum withdrawal by 50. With winnings that
  // are no number the minimum and the bank flag are still stored, but the games played are not.
  const std::vector<Case> cases = {
      {"ordinary", {}, {}, "150", "150", "100", "10", 200, "YES", 8},
      {"null playcoin",
       {{"playcoin", "null"}, {"totalcoin", "250"}},
       {},
       "250",
       "250",
       "200",
       "10",
       200,
       "YES",
       8},
      {"null referral coins",
       {{"refrelCoin", "null"}},
       {},
       "150",
       "150",
       "110",
       "0",
       200,
       "YES",
       8},
      {"empty minimum withdrawal",
       {},
       {{"min_withdraw", ""}},
       "150",
       "150",
       "100",
       "10",
       50,
       "YES",
       8},
      {"no account holder",
       {{"accountHolder", "null"}},
       {},
       "150",
       "150",
       "100",
       "10",
       200,
       "NO",
       8},
      {"winnings not a number", {{"wincoin", "lots"}}, {}, "150", "150", "0", "0", 200, "YES", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.Set("api/player/details", DetailsJson(c.player, c.config));
    HomeDevice d(backend);
    // A holder's name from before. It must survive an answer without an account holder and be
    // replaced by one that has it.
    d.prefs.SetString(keys::kHN, "earlier");
    d.OpenHome();
    EXPECT_EQ(d.driver.Text("Coins"), kRupee + " " + c.coins);
    EXPECT_EQ(d.gameState.TotalCoins, std::stoll(c.coins));
    EXPECT_EQ(d.prefs.GetInt(keys::kCoins, -1), std::stoll(c.coins));  // whole rupees
    EXPECT_EQ(d.driver.Text("WalletBalance"), kRupee + " " + c.wallet);
    // When the applying stopped early, these labels and the stored bonus were not reached, so
    // there is nothing to compare.
    if (c.gamePlayed >= 0) {
      EXPECT_EQ(d.driver.Text("DepositBalance"), kRupee + " " + c.deposit);
      EXPECT_EQ(d.driver.Text("BonusBalance"), kRupee + " " + c.bonus);
      EXPECT_EQ(d.driver.Text("ReferrelCode"), "55123");
      EXPECT_EQ(d.prefs.GetString(keys::kRefrelCoin), c.bonus);
    }
    // The default of -1 stands for a preference that was never written, which is what the stopped
    // case expects.
    EXPECT_EQ(d.prefs.GetInt(keys::kGamePlayed, -1), c.gamePlayed);
    EXPECT_EQ(d.prefs.GetInt(keys::kMW), c.mw);
    EXPECT_EQ(d.prefs.GetString(keys::kBank), c.bank);
    EXPECT_EQ(d.prefs.GetString(keys::kHN), c.bank == "YES" ? "Meera K" : "earlier");
    EXPECT_EQ(d.gameState.nameMy, "Meera");
    // Holds for the stopped case too: a bad member neither leaves the loading screen up nor counts
    // as a lost connection.
    EXPECT_FALSE(d.driver.IsVisible("LoadingScreen"));
    EXPECT_FALSE(d.driver.IsVisible("NointernetWindow"));
  }
}

TEST_F(HomeTest, AnotherMessageShowsTheNoInternetWindowAndRetryLoadsAgain) {
  // Sent with status 200, so it is the message in the body, not the HTTP status, that makes this a
  // failed load.
  backend.Set("api/player/details", R"({"message":"Something is wrong"})");
  HomeDevice d(backend);
  d.OpenHome();
  EXPECT_FALSE(d.driver.IsVisible("LoadingScreen"));
  EXPECT_TRUE(d.driver.IsVisible("NointernetWindow"));
  backend.Set("api/player/details", DetailsJson());
  ASSERT_TRUE(d.driver.Tap("RetryButton"));
  d.PumpIdle();
  // One request from opening Home and one from the retry.
  EXPECT_EQ(backend.Count("api/player/details"), 2);
  EXPECT_FALSE(d.driver.IsVisible("NointernetWindow"));
  EXPECT_EQ(d.driver.Text("Coins"), kRupee + " 150");
}

TEST_F(HomeTest, TheNoInternetWindowFollowsReachabilityAndLogsOnlyChanges) {
  HomeDevice d(backend);
  d.OpenHome();
  // Capturing starts after Home is open, so only lines from the changes made below are counted.
  platform::ScopedLogCapture log;
  d.reach.reachable = false;
  d.driver.Advance(platform::Seconds(1));
  EXPECT_TRUE(d.driver.IsVisible("NointernetWindow"));
  // With the step before, the device is offline for six samples. One line per sample would make
  // six, but only the change may be logged.
  for (int i = 0; i < 5; ++i) d.driver.Advance(platform::Seconds(1));
  d.reach.reachable = true;
  d.driver.Advance(platform::Seconds(1));
  EXPECT_FALSE(d.driver.IsVisible("NointernetWindow"));
  std::size_t lines = 0;
  // Each search starts one character after the last hit. Without that step the same line would be
  // found for ever.
  for (std::size_t at = 0;
       (at = log.Text().find("No internet connection.", at)) != std::string::npos; ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u);
  // Seven seconds have been advanced, 1 + 5 + 1, so at least seven samples are due. The upper
  // bound leaves room for three taken while Home opened.
  EXPECT_GE(d.reach.samples, 7);
  EXPECT_LE(d.reach.samples, 10);  // once a second, not every frame
}

TEST_F(HomeTest, ReferralsLoadEvenWhenTheBotsFail) {
  // Fails in status and in type, so nothing of the bot list can be read. The referrals must not
  // depend on it.
  backend.Set("api/player/getbots", "down", 500, "text/plain");
  HomeDevice d(backend);
  d.OpenHome();
  ui::Node* holder = d.driver.Find("referraltlistitemHolder");
  ASSERT_NE(holder, nullptr);
  std::vector<std::string> amounts;
  for (const auto& row : holder->Children()) {
    // The holder may have other children than rows, so only those named as rows are read.
    if (row->name == "ritem") amounts.push_back(row->FindNode("Amount")->text);
  }
  EXPECT_EQ(amounts, (std::vector<std::string>{"+ " + kRupee + " 10", "+ " + kRupee + " 15"}));
  EXPECT_EQ(d.driver.Text("ReferrelBalance"), kRupee + "25");
}

TEST_F(HomeTest, TheNoticeShowsOnTheFirstVisitOfARunOnly) {
  HomeDevice d(backend);
  d.OpenHome();
  EXPECT_TRUE(d.driver.IsVisible("noticewindow"));
  // The same rig, and so the same game state, counts as the same run. A new HomeDevice would show
  // the notice again.
  d.OpenHome();
  EXPECT_FALSE(d.driver.IsVisible("noticewindow"));
}

TEST_F(HomeTest, CopyAndShareCarryTheCodeByteForByte) {
  HomeDevice d(backend);
  d.OpenHome();
  ASSERT_TRUE(d.driver.Tap("NoticeClose"));
  ASSERT_TRUE(d.driver.Tap("CopyButton"));
  EXPECT_EQ(d.clipboard.GetText(), "55123");
  EXPECT_TRUE(d.driver.IsVisible("CopiedBtn"));
  // Just over two seconds, by which time the mark that confirms the copy must be gone.
  d.driver.Advance(platform::Seconds(2.1));
  EXPECT_FALSE(d.driver.IsVisible("CopiedBtn"));

  ASSERT_TRUE(d.driver.Tap("ShareButton"));
  EXPECT_TRUE(d.driver.IsVisible("SharePanel"));
  EXPECT_EQ(d.driver.Text("ShareTitle"), "Share via");
  // The line ends are part of the expected text: pairs of carriage return and line feed up to the
  // code, then two plain line feeds, then a pair again. The clipboard is compared with it whole,
  // while the text on the panel is only searched for the code.
  const std::string expected =
      "Hi, Dost!\r\n\r\nPavix par khelo aur jeeto!\r\n\r\nAbhi download karo Pavix aur pao "
      "sign-up bonus!\r\n\r\nLudo khelo aur roz kamao 1 lakh tak!\r\n\r\nRefer Code: 55123\n\n"
      "Download Pavix now:\r\n: https://www.example.test/";
  EXPECT_NE(d.driver.Text("ShareText").find("Refer Code: 55123"), std::string::npos);
  ASSERT_TRUE(d.driver.Tap("ShareCopyButton"));
  EXPECT_EQ(d.clipboard.GetText(), expected);
  EXPECT_FALSE(d.driver.IsVisible("SharePanel"));
}

// Logout ends the session at the backend, with the token it held, and clears the device
// whatever the backend answers (or when it cannot be reached).
TEST_F(HomeTest, LogoutEndsTheSessionAtTheBackendThenARestartOpensTheLogin) {
  struct Case {
    const char* what;
    int status;  // 0: no logout answer at all (the path is unknown)
  };
  for (const Case c : {Case{"ended", 200}, Case{"already ended", 401}, Case{"unknown", 0}}) {
    SCOPED_TRACE(c.what);
    // A backend for each case, so the logout count starts at zero and an answer from one case
    // can't serve the next.
    JsonBackend server;
    server.Set("api/player/details", DetailsJson());
    // With status 0 the path stays unset and the backend answers 404, which stands for a server
    // that doesn't know the request.
    if (c.status != 0) {
      server.Set("api/player/logout",
                 c.status == 200 ? R"({"message":"Logged Out"})" : R"({"message":"Unauthorized"})",
                 c.status);
    }
    HomeDevice d(server);
    d.OpenHome();
    ASSERT_TRUE(d.driver.Tap("NoticeClose"));
    ASSERT_TRUE(d.driver.Tap("LogoutButton"));
    // The login opens without any wait for the backend: no time passes here, and the request is
    // looked for only afterwards.
    d.driver.Advance(platform::Duration(0));
    EXPECT_EQ(d.SceneName(), "Authentication");
    EXPECT_EQ(d.prefs.GetString(keys::kPID), "");
    EXPECT_EQ(d.prefs.GetInt(keys::kPavixLogin), 0);
    EXPECT_EQ(d.prefs.GetString(keys::kSessionToken), "");
    // The request outlives the home screen, which is gone already.
    ASSERT_TRUE(d.Pump([&] { return server.Count("api/player/logout") == 1; }));
    const auto sent = server.RequestsTo("api/player/logout");
    ASSERT_EQ(sent.size(), 1u);
    // The stored token is already empty at this point, so the request must have taken the token
    // and the player id before they were cleared.
    EXPECT_EQ(sent[0].Header("authorization"), "Bearer t0ken");
    EXPECT_EQ(sent[0].Field("playerid"), "1001");
    d.PumpIdle();
    // Even when the backend answers 401 to the logout, no notice about a lost session may be left
    // for the login screen, since the player asked to leave.
    EXPECT_EQ(d.backend.TakeSignOutNotice(), "");
    const auto& calls = d.room.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Disconnect"), calls.end())
        << "the room connection ends with the session";
    // The next start: the splash decides on the stored state.
    ASSERT_TRUE(d.driver.LoadScene("LoginSplash"));
    EXPECT_TRUE(d.Pump([&] { return d.SceneName() == "Authentication"; }, platform::Seconds(0.25)));
  }
}

// The waits double from 2 seconds and stop growing at 60: 2, 4, 8, 16, 32, then 60 where doubling
// would give 64. The gaps list starts with the second wait, so gaps[0] is the 4 and gaps[4] the
// first 60.
TEST_F(HomeTest, TheLobbyReconnectBacksOffToAMinuteAndStopsWithTheScreen) {
  HomeDevice d(backend);
  d.OpenHome();
  std::vector<double> at;
  const auto start = d.driver.Loop().Now();
  // Eight attempts take about 242 seconds, 2 + 4 + 8 + 16 + 32 + 3 × 60, so the limit of 400 steps
  // only ends the loop if the attempts stop coming.
  for (int i = 0; i < 400 && at.size() < 8; ++i) {
    const std::size_t before = d.room.Calls().size();
    d.driver.Advance(platform::Seconds(1));
    // A step counts as an attempt only if it added a call and the last one is a connect, so other
    // calls on the controller are not mistaken for one.
    if (d.room.Calls().size() > before && d.room.Calls().back() == "Connect") {
      at.push_back(std::chrono::duration<double>(d.driver.Loop().Now() - start).count());
    }
  }
  ASSERT_EQ(at.size(), 8u);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < at.size(); ++i) gaps.push_back(at[i] - at[i - 1]);
  // Time moves in whole seconds, so an attempt can be seen up to one second off. The tolerance is
  // a little over that, to allow for rounding.
  EXPECT_NEAR(at[0], 2, 1.01);
  EXPECT_NEAR(gaps[0], 4, 1.01);
  EXPECT_NEAR(gaps[1], 8, 1.01);
  EXPECT_NEAR(gaps[4], 60, 1.01);
  EXPECT_NEAR(gaps[6], 60, 1.01);
  ASSERT_TRUE(d.driver.LoadScene("MenuScene"));
  const std::size_t calls = d.room.Calls().size();
  // More than three of the longest waits: a reconnect timer that outlived the screen would have
  // added a call by now.
  d.driver.Advance(platform::Seconds(200));
  d.driver.Advance(platform::Seconds(1));
  EXPECT_EQ(d.room.Calls().size(), calls);
}

TEST_F(HomeTest, TheLudoPanelOpensTheMenuAndBackAsksToLeave) {
  HomeDevice d(backend);
  d.OpenHome();
  ASSERT_TRUE(d.driver.Tap("NoticeClose"));
  // Back on Home asks first and doesn't leave. Answering no keeps Home usable, as the next tap
  // shows.
  EXPECT_TRUE(d.driver.Back());
  EXPECT_TRUE(d.driver.IsVisible("ExitDialog"));
  ASSERT_TRUE(d.driver.Tap("ExitNo"));
  ASSERT_TRUE(d.driver.Tap("LudoButton"));
  EXPECT_TRUE(d.driver.IsVisible("LudoWindoww"));
  ASSERT_TRUE(d.driver.Tap("LudoPlayButton"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "MenuScene");
}

TEST_F(HomeTest, TheWaitingTimerCountsDownInTwoDigits) {
  HomeDevice d(backend);
  d.OpenHome();
  // Calls the timer directly, so no table has to be asked for.
  d.Home()->startTimer();
  EXPECT_EQ(d.driver.Text("botTimerText"), "Waiting for Opponent 60 sec.");
  for (int i = 0; i < 55; ++i) d.driver.Advance(platform::Seconds(1));
  // Below ten a leading zero keeps the number at two digits: 60 - 55 is shown as 05.
  EXPECT_EQ(d.driver.Text("botTimerText"), "Waiting for Opponent 05 sec.");
  for (int i = 0; i < 5; ++i) d.driver.Advance(platform::Seconds(1));
  // The full 60 seconds are over, and the notice takes the place of the wait.
  EXPECT_TRUE(d.driver.IsVisible("botNotice"));
}

// A game's settlement that could not get through earlier goes again when Home opens
// (the details that follow then show the settled balance).
TEST_F(HomeTest, OpeningHomeSendsPendingSettlementsAgain) {
  HomeDevice d(backend);
  backend::SettlementOutbox outbox(d.backend);
  d.services.settlementOutbox = &outbox;
  // Registers Home a second time, as the outbox was added to the services after the rig had
  // registered it.
  InitHome::Register(d.driver.Scenes(), d.services);
  // This answer doesn't settle anything, so the entry must stay in the outbox and be sent again.
  backend.Set("api/gameplay/status", R"({"message":"Win Pending"})");
  outbox.Enqueue("77/1001/win", "api/gameplay/status", {{"playerid", "1001"}});
  // Six requests go out for the one entry. It must still be pending after them, since giving up
  // for now must not lose a settlement.
  ASSERT_TRUE(d.Pump([&] { return backend.Count("api/gameplay/status") == 6; },
                     std::chrono::milliseconds(500)));
  d.PumpIdle();
  ASSERT_EQ(outbox.Pending(), 1u);
  // From here the backend confirms the settlement. The entry should leave the outbox only because
  // Home opens and sends it a seventh time.
  backend.Set("api/gameplay/status", R"({"message":"User Win Status Update","totalcoin":"620"})");
  d.OpenHome();
  ASSERT_TRUE(d.Pump([&] { return outbox.Pending() == 0; }));
  EXPECT_EQ(backend.Count("api/gameplay/status"), 7);
}

// A long name is cut inside its box at its own size, never shrunk or run out of it.
TEST_F(HomeTest, ThePlayersNameStaysInsideItsBox) {
  // Names of 1, 20 and 21 characters (one stored before names were limited) in the
  // widest letter.
  const std::string kNames[] = {"W", std::string(20, 'W'), std::string(21, 'W')};
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name.size());
    backend.Set("api/player/details", DetailsJson({{"username", name}}));
    HomeDevice d(backend);
    d.OpenHome();
    ASSERT_TRUE(d.Pump([&] { return d.driver.Text("PlayerName") == name; }));
    ui::Node* label = d.driver.Find("PlayerName");
    // Fitting alone could also come from a smaller font, so the cut with an ellipsis is checked
    // separately from the size.
    EXPECT_TRUE(label->text_style.ellipsize);
    test_support::ExpectFitsAtItsSize(d.driver, *label);
  }
}

}  // namespace
}  // namespace home

namespace home {
namespace {

TEST_F(HomeTest, ABackendThatDoesNotAnswerMarksTheBalanceAndHomeRecoversOnItsOwn) {
  // A server error, while the device itself counts as online. This is the case that must read as
  // an unreachable server and not as a missing internet connection.
  backend.Set("api/player/details", "down", 503, "text/plain");
  HomeDevice d(backend);
  // A balance stored by an earlier visit. It is shown while no answer comes, but marked as not
  // current.
  d.prefs.SetInt(keys::kCoins, 60);
  d.OpenHome();
  EXPECT_EQ(d.driver.Text("Coins"), kRupee + " 60");  // the last balance known
  EXPECT_TRUE(d.driver.IsVisible("CoinsStale"));
  EXPECT_EQ(d.driver.Text("CoinsStale"), "not current");
  EXPECT_TRUE(d.driver.IsVisible("LinkNotice"));
  EXPECT_EQ(d.driver.Text("LinkNoticeText"), "Reconnecting\xE2\x80\xA6");
  EXPECT_EQ(d.driver.Text("NoInternetTitle"), "Server not reachable");  // the device is online
  const int asked = backend.Count("api/player/details");
  backend.Set("api/player/details", DetailsJson());
  // Goes one second past the retry interval, in steps, and lets the requests finish after each.
  // The count below must rise by exactly one: the retry happens on its own, and nothing more is
  // asked once it has succeeded.
  for (int i = 0; i < InitHome::kRetryDetailsSeconds + 1; ++i) {
    d.driver.Advance(platform::Seconds(1));
    d.PumpIdle();
  }
  EXPECT_EQ(backend.Count("api/player/details"), asked + 1);  // asked again, once
  EXPECT_FALSE(d.driver.IsVisible("LinkNotice"));
  EXPECT_FALSE(d.driver.IsVisible("CoinsStale"));
  EXPECT_FALSE(d.driver.IsVisible("NointernetWindow"));
  EXPECT_EQ(d.driver.Text("Coins"), kRupee + " 150");
}

TEST(EndedGameTextTest, SaysHowTheGameThatCouldNotBeResumedEnded) {
  struct Case {
    const char* what;
    core::Rupees stake;
    const char* answer;  // nullptr: no answer
    std::string text;
  };
  const std::string at10 = "Your game at " + kRupee + " 10";
  const std::string refundLater =
      " If it ends without a result, the stake is refunded within 10 minutes.";
  // The place decides between won and lost when the table is settled; the prize is named only for
  // place 1. An open table, an unknown game and no answer at all get the promise of a refund,
  // since the result isn't known. A free game has no stake and gets a sentence without either.
  const Case cases[] = {
      {"won", 10,
       R"({"message":"Game Outcome Fetched","state":"settled","place":"1","prize":"18"})",
       at10 + " has ended: you won " + kRupee + " 18."},
      {"lost", 10,
       R"({"message":"Game Outcome Fetched","state":"settled","place":"2","prize":"18"})",
       at10 + " has ended: you lost."},
      {"void", 10, R"({"message":"Game Outcome Fetched","state":"void","place":"0"})",
       at10 + " has ended: the table was void and the stake refunded."},
      {"still open", 10, R"({"message":"Game Outcome Fetched","state":"open","place":"0"})",
       at10 + " could not be resumed: the table plays on without you." + refundLater},
      {"not known", 10, R"({"message":"No Such Game"})",
       at10 + " could not be resumed." + refundLater},
      {"no answer", 10, nullptr, at10 + " could not be resumed." + refundLater},
      {"a free game", 0, nullptr, "Your last game could not be resumed: it has ended."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<platform::Json> json;
    // Without an answer the optional stays empty and a null pointer is passed on, which is how the
    // function is told that nothing came back.
    if (c.answer != nullptr) json = platform::Json::parse(c.answer);
    EXPECT_EQ(EndedGameText(c.stake, json ? &*json : nullptr), c.text);
  }
}

TEST_F(HomeTest, AGameThatCouldNotBeResumedIsToldWithItsResult) {
  backend.Set("api/player/gameoutcome",
              R"({"message":"Game Outcome Fetched","state":"settled","place":"2","prize":"18"})");
  HomeDevice d(backend);
  d.OpenHome();
  EXPECT_FALSE(d.driver.IsVisible("GameEndedWindow"));
  // Set while Home is already open, so the window must come from Home's regular check within a
  // second and not from the opening of the scene.
  d.gameState.endedGameRoom = "room-7";
  d.gameState.endedGameStake = 10;
  d.driver.Advance(platform::Seconds(1));
  d.PumpIdle();
  EXPECT_TRUE(d.driver.IsVisible("GameEndedWindow"));
  EXPECT_EQ(d.driver.Text("GameEndedText"), "Your game at " + kRupee + " 10 has ended: you lost.");
  const auto asked = backend.RequestsTo("api/player/gameoutcome");
  // Only one request may go out, although the room name stays in the game state until the result
  // has been told.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].body.find("room=room-7"), std::string::npos);
  EXPECT_TRUE(d.gameState.endedGameRoom.empty()) << "told once";
  ASSERT_TRUE(d.driver.Tap("GameEndedClose"));
  EXPECT_FALSE(d.driver.IsVisible("GameEndedWindow"));
}

TEST_F(HomeTest, ContactUsOpensMailToSupport) {
  HomeDevice d(backend);
  d.services.contactEmail = "help@example.test";
  // The address was added to the services after the rig had registered Home, so Home is registered
  // again to get it.
  InitHome::Register(d.driver.Scenes(), d.services);
  d.gameState.notice = 1;  // no notice over the screen
  d.OpenHome();
  ASSERT_TRUE(d.driver.Tap("ContactButton"));
  // The whole address is compared: the space in the subject must be written as %20, and the body
  // is present but empty.
  EXPECT_EQ(d.opener.opened,
            std::vector<std::string>{"mailto:help@example.test?subject=Contect%20Us&body="});
}

}  // namespace
}  // namespace home
