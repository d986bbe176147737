// The menu scene headless against a loopback backend fed with JSON: the 4 s
// details poll (counted at the server), the stake list and its bad forms, the
// table choice, the stake steps, the balance checks, the room interface, the
// pass-and-play start, and whole games from the menu back to Home.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/pref_keys.h"
#include "core/static_strings.h"
#include "home/init_home.h"
#include "home/init_menu_script.h"
#include "home/link_state.h"
#include "home/local_multiplayer.h"
#include "home_backend.h"
#include "ludo/screen/ludo_game_screen.h"
#include "ludo/screen/ludo_screen_setup.h"
#include "match/offline_room_controller.h"
#include "platform/clipboard.h"
#include "platform/reachability.h"
#include "platform/ui/node.h"
#include "support/screen_rig.h"
#include "support/text_fit_check.h"

namespace home {
namespace {

namespace keys = core::pref_keys;
using test_support::DetailsJson;
using test_support::JsonBackend;
using test_support::ScreenRig;

const std::string kRupee = "\xE2\x82\xB9";

struct MenuDevice : ScreenRig {
  explicit MenuDevice(JsonBackend& b)
      : ScreenRig(b.BaseUrl()),
        room(driver.Loop(), gameState,
             match::OfflineRoomController::Options{
                 [this](const std::string& s) { driver.Scenes().LoadScene(s); },
                 [this] {
                   if (ui::Node* d = gameState.dialogFails.Get()) d->visible = true;
                 },
                 6, 3}) {
    services.strings = &strings;
    services.clipboard = &clipboard;
    services.reachability = &reach;
    services.appWebUrl = "https://www.example.test/";
    services.downloadUrl = "https://www.example.test/download";
    services.contactEmail = "help@example.test";
    gameState.playfabManager = core::Ref<match::IRoomController>(&room, room.Ref());
    gameState.nameMy = "Meera";
    InitHome::Register(driver.Scenes(), services);
    InitMenuScript::Register(driver.Scenes(), services);
    driver.Scenes().Register("LoginSplash", {}, false);
    ludo::LudoGameScreen::Register(driver.Scenes(), [this] {
      ludo::LudoScreenSetup s;
      s.config = ludo::LudoConfigFromGameState(gameState, "1000");
      s.config.tableSeed = 11 + games;
      s.config.deviceSeed = 12 + games;
      s.autoplay = true;
      s.autoplaySeed = 5 + games;
      s.gameState = &gameState;
      gameState.gameSceneStarted = false;
      ++games;
      return s;
    });
    prefs.SetString(keys::kPID, "1001");
  }
  void OpenMenu() {
    ASSERT_TRUE(driver.LoadScene("MenuScene"));
    PumpIdle();
  }
  InitMenuScript* Menu() {
    return dynamic_cast<InitMenuScript*>(driver.Scenes().Current()->Controller());
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (const auto& c : driver.Find("Holder")->Children()) {
      if (c->visible) out.push_back(c->text);
    }
    return out;
  }
  core::StaticStrings strings;
  platform::MemoryClipboard clipboard;
  platform::FixedReachability reach;
  match::OfflineRoomController room;
  int games = 0;
};

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend.Set("api/player/details", DetailsJson());
    backend.Set("api/player/getbots", R"({"bots":[]})");
    backend.Set("api/player/referhistory", R"({"referraldata":[]})");
  }
  JsonBackend backend;
};

TEST_F(MenuTest, ThePollRunsEveryFourSecondsThroughFailuresAndStopsWithTheScene) {
  MenuDevice d(backend);
  d.OpenMenu();
  EXPECT_EQ(backend.Count("api/player/details"), 1);
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins), 150);  // whole rupees
  EXPECT_EQ(d.driver.Text("coinsText"), kRupee + " 150");
  EXPECT_EQ(d.driver.Text("NoticeDetails"), "Welcome to the tables!");
  auto after = [&](double seconds) {
    d.driver.Advance(platform::Seconds(seconds));
    d.PumpIdle();
  };
  after(3.9);
  EXPECT_EQ(backend.Count("api/player/details"), 1);
  after(0.2);
  EXPECT_EQ(backend.Count("api/player/details"), 2);
  // A member that is not a number, another message, a server error: on it goes.
  backend.Set("api/player/details", DetailsJson({{"playcoin", "lots"}}));
  after(4.0);
  backend.Set("api/player/details", R"({"message":"Nope"})");
  after(4.0);
  backend.Set("api/player/details", "down", 500, "text/plain");
  after(4.0);
  backend.Set("api/player/details", DetailsJson({{"playcoin", "90"}}));
  after(4.0);
  EXPECT_EQ(backend.Count("api/player/details"), 6);
  EXPECT_EQ(d.driver.Text("coinsText"), kRupee + " 90");
  ASSERT_TRUE(d.driver.LoadScene("Home"));
  d.PumpIdle();
  const int withHome = backend.Count("api/player/details");
  for (int i = 0; i < 5; ++i) after(4.0);
  EXPECT_EQ(backend.Count("api/player/details"), withHome);
}

TEST_F(MenuTest, TheStakeListIsReplacedOnlyByAGoodList) {
  struct Case {
    const char* what;
    std::string bidvalues;
    std::vector<std::string> rows;
  };
  std::string many = "[";
  for (int i = 1; i <= 51; ++i) many += std::string(i > 1 ? "," : "") + "{\"entry_fee\":\"5\"}";
  many += "]";
  const std::vector<std::string> old = {"Entry " + kRupee + " 5", "Entry " + kRupee + " 10",
                                        "Entry " + kRupee + " 15", "Entry " + kRupee + " 20"};
  const std::vector<Case> cases = {
      {"three stakes",
       R"([{"entry_fee":"5"},{"entry_fee":"10"},{"entry_fee":"25"}])",
       {"Entry " + kRupee + " 5", "Entry " + kRupee + " 10", "Entry " + kRupee + " 25"}},
      {"not a number", R"([{"entry_fee":"5"},{"entry_fee":"ten"}])", old},
      {"zero", R"([{"entry_fee":"0"}])", old},
      {"negative", R"([{"entry_fee":"-5"}])", old},
      {"over fifty", many, old},
      {"empty", "[]", old},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend.Set("api/player/details", DetailsJson({}, {}, c.bidvalues));
    MenuDevice d(backend);
    d.OpenMenu();
    d.Menu()->ShowGameConfiguration(0);
    EXPECT_EQ(d.Rows(), c.rows);
  }
}

TEST_F(MenuTest, ShowGameConfigurationSetsTheTableAndTitles) {
  struct Case {
    int index;
    core::MyGameType type;
    bool quick;
    const char* title;
    bool join;
  };
  MenuDevice d(backend);
  d.OpenMenu();
  for (const Case& c : {Case{3, core::MyGameType::TwoPlayer, true, "Two Players", false},
                        Case{0, core::MyGameType::TwoPlayer, false, "Two Players", false},
                        Case{1, core::MyGameType::FourPlayer, false, "Four Players", false},
                        Case{2, core::MyGameType::Private, false, "Private Room", true},
                        Case{7, core::MyGameType::Private, false, "Private Room", true}}) {
    SCOPED_TRACE(c.index);
    d.Menu()->ShowGameConfiguration(c.index);
    EXPECT_EQ(d.gameState.type, c.type);
    EXPECT_EQ(d.gameState.quickmodeMode, c.quick);
    EXPECT_TRUE(d.driver.IsVisible("List"));
    EXPECT_EQ(d.driver.Text("Title"), c.title);
    EXPECT_EQ(d.driver.IsVisible("JoinOption"), c.join);
  }
  // The variant: classic first; the timer switch chooses the timer variant.
  d.Menu()->ShowGameConfiguration(0);
  EXPECT_TRUE(d.gameState.classicMode);
  ASSERT_TRUE(d.driver.Tap("Variant1"));
  EXPECT_FALSE(d.gameState.classicMode);
  EXPECT_FALSE(d.gameState.isSkillMode);
  EXPECT_FALSE(d.driver.Find("Variant0")->on);
}

TEST_F(MenuTest, StakeStepsStayInsideTheListAndShowTheAmountCharged) {
  MenuDevice d(backend);
  d.OpenMenu();
  d.gameState.TotalCoins = 1000;
  d.Menu()->ShowGameConfiguration(0);
  ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
  EXPECT_EQ(d.driver.Text("bidText"), kRupee + " 5");
  EXPECT_FALSE(d.driver.Find("MinusButton")->interactable);
  struct Step {
    const char* button;
    std::string shown;
  };
  for (const Step& s : {Step{"MinusButton", kRupee + " 5"}, Step{"PlusButton", kRupee + " 10"},
                        Step{"PlusButton", kRupee + " 25"}, Step{"PlusButton", kRupee + " 25"},
                        Step{"MinusButton", kRupee + " 10"}}) {
    d.driver.Tap(s.button);
    EXPECT_EQ(d.driver.Text("bidText"), s.shown) << s.button;
  }
  EXPECT_EQ(d.gameState.payoutCoins, 10);
  EXPECT_EQ(d.prefs.GetInt(keys::kEN), 10);
  d.driver.Tap("PlusButton");
  // A poll brings a shorter list: the index is clamped and the stake shown is charged.
  backend.Set("api/player/details", DetailsJson({}, {}, R"([{"entry_fee":"7"}])"));
  d.driver.Advance(platform::Seconds(4));
  d.PumpIdle();
  ASSERT_TRUE(d.driver.Tap("PlayButton"));
  EXPECT_EQ(d.driver.Text("bidText"), kRupee + " 7");
  EXPECT_EQ(d.gameState.payoutCoins, 7);
}

TEST_F(MenuTest, PaidTablesCheckTheBalanceFromTheListAndThePanel) {
  backend.Set("api/player/details", DetailsJson({{"playcoin", "8"}}));
  MenuDevice d(backend);
  d.OpenMenu();
  // The menu asks a room controller without a connection to connect; nothing more here.
  const std::vector<std::string> connectOnly{"Connect"};
  d.Menu()->ShowGameConfiguration(0);
  ASSERT_TRUE(d.driver.Tap("TableRow1"));  // 10 with 8 in the wallet
  EXPECT_TRUE(d.driver.IsVisible("dialog"));
  EXPECT_EQ(d.room.Calls(), connectOnly);
  ASSERT_TRUE(d.driver.Tap("dialogClose"));
  ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
  ASSERT_TRUE(d.driver.Tap("PlusButton"));
  ASSERT_TRUE(d.driver.Tap("PlayButton"));
  EXPECT_TRUE(d.driver.IsVisible("dialog"));
  EXPECT_EQ(d.room.Calls(), connectOnly);
}

TEST_F(MenuTest, OnlineChoicesReachTheRoomInterface) {
  MenuDevice d(backend);
  d.gameState.isHancricket = true;  // hand cricket chosen on Home before
  d.OpenMenu();
  EXPECT_FALSE(d.gameState.isHancricket) << "the menu's tables are Ludo's";
  d.Menu()->ShowGameConfiguration(1);
  ASSERT_TRUE(d.driver.Tap("TableRow2"));
  ASSERT_TRUE(d.driver.Tap("TableConfirmPlay"));
  EXPECT_EQ(d.gameState.payoutCoins, 25);
  EXPECT_EQ(d.gameState.tableNumber, 2);
  EXPECT_EQ(d.room.Calls(),
            (std::vector<std::string>{"Connect", "MatchPlayer(back)", "JoinRoomAndStartGame"}));
  EXPECT_TRUE(d.driver.IsVisible("dialogFails"));  // the stand-in has no room service
  ASSERT_TRUE(d.driver.Tap("dialogFailsClose"));
  ASSERT_TRUE(d.driver.Tap("MatchPlayersBack"));

  d.Menu()->ShowGameConfiguration(0);
  ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
  ASSERT_TRUE(d.driver.Tap("PlayButton"));
  EXPECT_EQ(d.driver.Text("botTimerText"), "GAME STRING IN 60 SEC");
  d.driver.Advance(platform::Seconds(1));
  EXPECT_EQ(d.driver.Text("botTimerText"), "GAME STARTING IN 59 SEC.");
  ASSERT_TRUE(d.driver.Tap("dialogFailsClose"));
  ASSERT_TRUE(d.driver.Tap("MatchPlayersBack"));

  d.Menu()->ShowGameConfiguration(2);
  ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
  EXPECT_EQ(d.driver.Text("PlayButton"), "Create Room");
  ASSERT_TRUE(d.driver.Tap("PlayButton"));
  EXPECT_EQ(d.room.Calls().back(), "MatchPlayer");
  EXPECT_EQ(d.room.Calls()[d.room.Calls().size() - 2], "CreatePrivateRoom");
}

// "Play again" from a finished table: the menu starts the same kind and stake through the
// same checks as a tap on its row (a stake the wallet cannot pay stops at the balance dialog).
TEST_F(MenuTest, PlayAgainStartsTheSameTableThroughItsChecks) {
  struct Case {
    const char* playcoin;
    bool starts;
  };
  for (const Case& c : {Case{"100", true}, Case{"8", false}}) {
    SCOPED_TRACE(c.playcoin);
    backend.Set("api/player/details", DetailsJson({{"playcoin", c.playcoin}}));
    MenuDevice d(backend);
    d.OpenMenu();  // the balance is known
    d.gameState.type = core::MyGameType::TwoPlayer;
    d.gameState.tableNumber = 1;
    d.gameState.payoutCoins = 10;
    d.gameState.playAgain = true;
    ASSERT_TRUE(d.driver.LoadScene("MenuScene"));
    d.PumpIdle();
    EXPECT_FALSE(d.gameState.playAgain) << "asked once";
    const auto& calls = d.room.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "JoinRoomAndStartGame"), c.starts ? 1 : 0);
    EXPECT_EQ(d.driver.IsVisible("dialog"), !c.starts);
    EXPECT_EQ(d.gameState.payoutCoins, 10);
  }
}

TEST(LocalNameTest, NamesCountCharactersAfterTrimmingAndAreCutAtTwenty) {
  struct Case {
    std::string raw;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"Asha", std::nullopt},
      {"  Asha  ", std::nullopt},
      {"Ashok", "Ashok"},
      {"   Ravi K  ", "Ravi K"},
      {"\xE0\xA4\x85\xE0\xA4\xAE\xE0\xA4\xBF\xE0\xA4\xA4", std::nullopt},  // 4 code points
      {"\xE0\xA4\x85\xE0\xA4\xAE\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE",
       "\xE0\xA4\x85\xE0\xA4\xAE\xE0\xA4\xBF\xE0\xA4\xA4\xE0\xA4\xBE"},
      {"abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst"},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceptLocalName(c.raw), c.name) << c.raw;
}

TEST_F(MenuTest, PassAndPlayStartsOnlyWithAChoiceAndGoodNamesAndOnce) {
  MenuDevice d(backend);
  d.OpenMenu();
  ASSERT_TRUE(d.driver.Tap("LocalButton"));
  EXPECT_EQ(d.driver.Text("MyOwn1"), "Meera");
  ASSERT_TRUE(d.driver.Tap("LocalStart"));  // no count chosen
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "MenuScene");
  ASSERT_TRUE(d.driver.Tap("LocalChoice2"));  // three players
  EXPECT_FALSE(d.driver.IsVisible("LocalPlayerName3"));
  d.driver.Find("LocalPlayerName1")->text = "Asha";  // too short
  d.driver.Find("LocalPlayerName2")->text = "Vikram";
  ASSERT_TRUE(d.driver.Tap("LocalStart"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "MenuScene");
  d.driver.Find("LocalPlayerName1")->text = "Ashaa";
  d.driver.Find("LocalPlayerName3")->text = "Hidden";
  ASSERT_TRUE(d.driver.Tap("LocalStart"));
  d.driver.Tap("LocalStart");  // a double tap starts one game
  EXPECT_EQ(d.gameState.requiredPlayers, 3);
  EXPECT_EQ(d.gameState.opponentsNames[0], "Ashaa");
  EXPECT_EQ(d.gameState.opponentsNames[1], "Vikram");
  EXPECT_EQ(d.gameState.opponentsIDs[0], "555_BOT");
  EXPECT_EQ(d.gameState.opponentsIDs[1], "556_BOT");
  EXPECT_EQ(d.gameState.payoutCoins, 0);
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "LudoGame");
  EXPECT_EQ(d.games, 1);
}

TEST_F(MenuTest, LinksOpenTheirAddressesAndMailIsEscaped) {
  EXPECT_EQ(InitMenuScript::MailAddress("help@example.test", "Contect Us"),
            "mailto:help@example.test?subject=Contect%20Us&body=");
  MenuDevice d(backend);
  d.OpenMenu();
  EXPECT_FALSE(d.driver.IsVisible("WhatsappButton"));  // no link set
  // One pair of legal controls: the in-app windows.
  EXPECT_EQ(d.driver.Find("TermsLinkButton"), nullptr);
  EXPECT_EQ(d.driver.Find("PrivacyLinkButton"), nullptr);
  ASSERT_TRUE(d.driver.Tap("MailButton"));
  ASSERT_TRUE(d.driver.Tap("RateButton"));
  EXPECT_EQ(d.opener.opened,
            (std::vector<std::string>{"mailto:help@example.test?subject=Contect%20Us&body=",
                                      "https://www.example.test/download"}));
  EXPECT_EQ(d.prefs.GetInt(keys::kGameRated), 1);
  ASSERT_TRUE(d.driver.Tap("SwitchUserButton"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "LoginSplash");
  EXPECT_EQ(d.prefs.GetString(keys::kPID), "");
}

TEST_F(MenuTest, LegalWindowsAndSettingsOpenFromTheMenu) {
  backend.Set("privacy-policy.php", "Privacy\n\nWe keep little.", 200, "text/plain");
  MenuDevice d(backend);
  d.services.legalPlayerId = "00000000000000AB";
  d.OpenMenu();
  ASSERT_TRUE(d.driver.Tap("TermsButton"));  // the site has no terms page: an error
  d.PumpIdle();
  EXPECT_TRUE(d.driver.IsVisible("TermsWindow"));
  EXPECT_EQ(d.driver.Find("termsText")->Children().at(0)->text,
            "There is an error, please try again!");
  ASSERT_TRUE(d.driver.Tap("TermsClose"));
  d.driver.AdvanceFrames(30);
  EXPECT_FALSE(d.driver.IsVisible("TermsWindow"));
  ASSERT_TRUE(d.driver.Tap("PrivacyButton"));
  d.PumpIdle();
  EXPECT_EQ(d.driver.Find("privacyText")->Children().size(), 3u);
  EXPECT_TRUE(d.driver.Back());
  EXPECT_FALSE(d.driver.IsVisible("PrivacyWindow"));
  d.prefs.SetInt(keys::kEnableSounds, 1);
  ASSERT_TRUE(d.driver.Tap("SettingsButton"));
  EXPECT_FALSE(d.driver.Find("Sounds")->on);
  ASSERT_TRUE(d.driver.Tap("Sounds"));
  EXPECT_EQ(d.prefs.GetInt(keys::kEnableSounds), 0);
  EXPECT_EQ(d.driver.Ui().Sound().MasterVolume(), 1.0f);
  EXPECT_TRUE(d.driver.Find("BackgroundMusic")->on);
}

// Plays the game that opened until its result, then leaves it.
void PlayToResultAndLeave(MenuDevice& d) {
  d.driver.Advance(platform::Duration(0));
  ASSERT_EQ(d.SceneName(), "LudoGame");
  ASSERT_TRUE(d.driver.RunUntil([&] { return d.driver.IsVisible("LeaveButton"); },
                                platform::Seconds(3 * 3600)));
  ASSERT_TRUE(d.driver.Tap("LeaveButton"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "Home");
  d.PumpIdle();
}

TEST_F(MenuTest, GamesFromTheMenuReachTheirResultAndReturnHomeTwice) {
  MenuDevice d(backend);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    d.OpenMenu();
    ASSERT_TRUE(d.driver.Tap("ComputerButton"));
    d.driver.Tap("ComputerButton");  // a double tap starts one game
    EXPECT_EQ(d.gameState.requiredPlayers, 2);
    EXPECT_EQ(d.gameState.opponentsIDs[0], "_BOT0");
    PlayToResultAndLeave(d);

    d.OpenMenu();
    ASSERT_TRUE(d.driver.Tap("ComputerFourButton"));
    EXPECT_EQ(d.gameState.requiredPlayers, 4);
    EXPECT_EQ(d.gameState.opponentsIDs[2], "_BOT2");
    PlayToResultAndLeave(d);

    d.OpenMenu();
    ASSERT_TRUE(d.driver.Tap("LocalButton"));
    ASSERT_TRUE(d.driver.Tap("LocalChoice2"));
    d.driver.Find("LocalPlayerName1")->text = "Player One";
    d.driver.Find("LocalPlayerName2")->text = "Player Two";
    ASSERT_TRUE(d.driver.Tap("LocalStart"));
    PlayToResultAndLeave(d);
  }
  EXPECT_EQ(d.games, 6);
}

// Switching user wipes the player's settings but not the settlements still owed to
// players of this device: those go when their player signs in again.
TEST_F(MenuTest, SwitchUserKeepsTheUnansweredSettlements) {
  MenuDevice d(backend);
  const std::string stored = R"([{"key":"77/1001/win","path":"api/gameplay/status",)"
                             R"("player":"1001","fields":[["playerid","1001"]]}])";
  d.prefs.SetString(keys::kSettlementOutbox, stored);
  d.prefs.SetString(keys::kSessionToken, "tok");
  d.OpenMenu();
  ASSERT_TRUE(d.driver.Tap("SwitchUserButton"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.prefs.GetString(keys::kPID), "");
  EXPECT_EQ(d.prefs.GetString(keys::kSessionToken), "");
  EXPECT_EQ(d.prefs.GetString(keys::kSettlementOutbox), stored);
  // The session ends at the backend too, with the token and id the device held.
  ASSERT_TRUE(d.Pump([&] { return backend.Count("api/player/logout") == 1; }));
  const auto sent = backend.RequestsTo("api/player/logout");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Header("authorization"), "Bearer tok");
  EXPECT_EQ(sent[0].Field("playerid"), "1001");
}

TEST(MenuNamesTest, ThePlayersNameStaysInsideItsBox) {
  // Names of 1, 20 and 21 characters (one stored before names were limited) in the
  // widest letter.
  const std::string kNames[] = {"W", std::string(20, 'W'), std::string(21, 'W')};
  JsonBackend backend;
  backend.Set("api/player/details", DetailsJson());
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name.size());
    MenuDevice d(backend);
    d.gameState.nameMy = name;
    d.OpenMenu();
    ui::Node* label = d.driver.Find("playerName");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, name);
    EXPECT_TRUE(label->text_style.ellipsize);
    test_support::ExpectFitsAtItsSize(d.driver, *label);
  }
}

}  // namespace
}  // namespace home

namespace home {
namespace {

// A room controller whose room service can be switched off.
class SwitchableRooms : public match::OfflineRoomController {
 public:
  using OfflineRoomController::OfflineRoomController;
  std::optional<bool> RoomServiceConnected() const override { return connected; }
  bool connected = true;
};

const std::string kPrized =
    R"([{"entry_fee":"10","first_prize":"18","first_prize_four":"36"},)"
    R"({"entry_fee":"25","first_prize":"45","first_prize_four":"90"},{"entry_fee":"50"}])";

TEST_F(MenuTest, TheStakeListShowsEachPrizeAndATableIsJoinedOnlyOnceConfirmed) {
  backend.Set("api/player/details", DetailsJson({}, {}, kPrized));
  MenuDevice d(backend);
  d.OpenMenu();
  const std::string dot = " \xC2\xB7 ";
  d.Menu()->ShowGameConfiguration(0);
  EXPECT_EQ(d.Rows(),
            (std::vector<std::string>{"Entry " + kRupee + " 10" + dot + "Win " + kRupee + " 18",
                                      "Entry " + kRupee + " 25" + dot + "Win " + kRupee + " 45",
                                      "Entry " + kRupee + " 50"}));
  const std::vector<std::string> connectOnly{"Connect"};
  ASSERT_TRUE(d.driver.Tap("TableRow0"));
  EXPECT_TRUE(d.driver.IsVisible("TableConfirm"));
  EXPECT_EQ(d.driver.Text("TableConfirmText"),
            "Entry " + kRupee + " 10" + dot + "Win " + kRupee + " 18");
  ASSERT_TRUE(d.driver.Tap("TableConfirmCancel"));
  EXPECT_FALSE(d.driver.IsVisible("TableConfirm"));
  EXPECT_EQ(d.room.Calls(), connectOnly) << "a cancel asks for no table";
  EXPECT_FALSE(d.driver.IsVisible("MatchPlayersCanvas"));
  // Four seats: the four-seat prize.
  d.Menu()->ShowGameConfiguration(1);
  ASSERT_TRUE(d.driver.Tap("TableRow1"));
  EXPECT_EQ(d.driver.Text("TableConfirmText"),
            "Entry " + kRupee + " 25" + dot + "Win " + kRupee + " 90");
  ASSERT_TRUE(d.driver.Tap("TableConfirmPlay"));
  EXPECT_EQ(d.gameState.payoutCoins, 25);
  EXPECT_EQ(d.room.Calls().back(), "JoinRoomAndStartGame");
}

TEST_F(MenuTest, PaidTablesWaitWhileTheBackendOrTheRoomServiceIsDown) {
  MenuDevice d(backend);
  SwitchableRooms rooms(d.driver.Loop(), d.gameState, match::OfflineRoomController::Options{});
  d.gameState.playfabManager = core::Ref<match::IRoomController>(&rooms, rooms.Ref());
  d.OpenMenu();
  d.gameState.TotalCoins = 1000;
  auto after = [&](double seconds) {
    d.driver.Advance(platform::Seconds(seconds));
    d.PumpIdle();
  };
  EXPECT_FALSE(d.driver.IsVisible("LinkNotice"));
  struct Case {
    const char* what;
    bool backendUp;
    bool roomsUp;
    const char* held;  // nullptr: the table is offered
  };
  const Case cases[] = {
      {"backend down", false, true, kHeldForBackend},
      {"room service down", true, false, kHeldForRooms},
      {"both back", true, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.backendUp)
      backend.Set("api/player/details", DetailsJson({{"playcoin", "1000"}}));
    else
      backend.Set("api/player/details", "down", 502, "text/plain");
    rooms.connected = c.roomsUp;
    after(LinkState::kRoomGraceSeconds + 1);
    EXPECT_EQ(d.driver.IsVisible("LinkNotice"), c.held != nullptr);
    EXPECT_EQ(d.driver.IsVisible("CoinsStale"), !c.backendUp);
    const std::size_t calls = rooms.Calls().size();
    d.Menu()->ShowGameConfiguration(0);
    ASSERT_TRUE(d.driver.Tap("TableRow1"));
    EXPECT_EQ(d.driver.IsVisible("heldDialog"), c.held != nullptr);
    EXPECT_EQ(d.driver.IsVisible("TableConfirm"), c.held == nullptr);
    if (c.held != nullptr) EXPECT_EQ(d.driver.Text("heldDialogText"), c.held);
    // The configuration panel's play waits alike.
    ASSERT_TRUE(d.driver.Tap(c.held != nullptr ? "heldDialogClose" : "TableConfirmCancel"));
    ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
    ASSERT_TRUE(d.driver.Tap("PlayButton"));
    EXPECT_EQ(d.driver.IsVisible("heldDialog"), c.held != nullptr);
    if (c.held != nullptr) {
      EXPECT_EQ(rooms.Calls().size(), calls) << "no table is asked for";
      ASSERT_TRUE(d.driver.Tap("heldDialogClose"));
    }
    for (const char* panel : {"List", "GameConfiguration", "MatchPlayersCanvas", "dialogFails"})
      d.driver.Find(panel)->visible = false;
  }
}

TEST_F(MenuTest, TheProfileShowsTheDetailsFiguresWithMoneyInRupees) {
  MenuDevice d(backend);
  d.OpenMenu();
  ASSERT_TRUE(d.driver.Tap("ProfileButton"));
  EXPECT_EQ(d.driver.Text("ProfileFigures"), "Winnings: " + kRupee +
                                                 " 40\nGames played: 8\nBalance: " + kRupee +
                                                 " 150\nTwo-seat wins: 3\nFour-seat wins: 1\n");
}

}  // namespace
}  // namespace home

namespace home {
namespace {

// A table chosen on the menu is nobody's competition, whatever an earlier contest or league
// left in the game state; a contest's wait ends with the match-players screen, however it
// goes.
TEST_F(MenuTest, MenuTablesClearStaleCompetitionIdsAndAContestsWaitEndsWithItsScreen) {
  MenuDevice d(backend);
  d.OpenMenu();
  auto stale = [&d] {
    d.gameState.Challangeid = 41;
    d.gameState.isLeague = true;
    d.gameState.league_id = "9";
  };
  auto cleared = [&d] {
    return d.gameState.Challangeid == 0 && !d.gameState.isLeague && d.gameState.league_id.empty();
  };
  stale();
  d.Menu()->ShowGameConfiguration(0);
  ASSERT_TRUE(d.driver.Tap("TableRow1"));
  ASSERT_TRUE(d.driver.Tap("TableConfirmPlay"));
  EXPECT_TRUE(cleared()) << "the stake list";
  ASSERT_TRUE(d.driver.Tap("dialogFailsClose"));
  ASSERT_TRUE(d.driver.Tap("MatchPlayersBack"));
  stale();
  ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
  ASSERT_TRUE(d.driver.Tap("PlayButton"));
  EXPECT_TRUE(cleared()) << "the configuration panel";
  ASSERT_TRUE(d.driver.Tap("dialogFailsClose"));
  ASSERT_TRUE(d.driver.Tap("MatchPlayersBack"));

  backend.Set("api/player/getludocontest", R"({"ludobidlist":[
      {"id":"41","entry_fee":"10","first_prize":"16","second_prize":"0","game_type":"1"}]})");
  ASSERT_NE(d.Menu()->Compete(), nullptr);
  compete::LudoContest& contests = d.Menu()->Compete()->Contests();
  contests.Open();
  d.PumpIdle();
  ui::Node* join = contests.Find("ludolistitemHolder")->Children().back()->FindNode("Join");
  ASSERT_NE(join, nullptr);
  join->on_tap();
  EXPECT_EQ(d.gameState.Challangeid, 41);
  EXPECT_TRUE(d.driver.IsVisible("botTimer"));
  d.driver.Find("MatchPlayersCanvas")->visible = false;  // the screen went (a refusal, a failure)
  d.driver.Advance(platform::Seconds(70));
  EXPECT_FALSE(d.driver.IsVisible("botTimer"));
  EXPECT_FALSE(d.driver.IsVisible("botNotice"));
}

}  // namespace
}  // namespace home
