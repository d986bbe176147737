// The menu scene headless against a loopback backend fed with JSON: the 4 s details poll
// (counted at the server), the stake list and its bad forms, the table choice, the stake
// steps, the balance checks, the room interface and playing again.
#include <gtest/gtest.h>

#include <algorithm>

#include "menu_rig.h"

namespace home {
namespace {

using namespace menutest;

// Time is moved by hand, so the number of requests at the server is exact. The bad answers in the
// middle show that the next poll is due whatever the last one brought.
TEST_F(MenuTest, ThePollRunsEveryFourSecondsThroughFailuresAndStopsWithTheScene) {
  MenuDevice d(backend);
  d.OpenMenu();
  EXPECT_EQ(backend.Count("api/player/details"), 1);
  // The menu stores the coins as a number, whereas the home test reads the same key as text.
  EXPECT_EQ(d.prefs.GetInt(keys::kCoins), 150);  // whole rupees
  EXPECT_EQ(d.driver.Text("coinsText"), kRupee + " 150");
  EXPECT_EQ(d.driver.Text("NoticeDetails"), "Welcome to the tables!");
  // Moves the clock and then waits for the requests this started, so that each count below is
  // final when it is read.
  auto after = [&](double seconds) {
    d.driver.Advance(platform::Seconds(seconds));
    d.PumpIdle();
  };
  // 3.9 seconds is just short of the interval. Another 0.2 makes 4.1, past the first repeat, and
  // every later step of 4.0 then contains exactly one poll.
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
  // One request on opening, one after 4.1 seconds and one for each of the four steps that followed
  // make six, so no failure cost a round.
  EXPECT_EQ(backend.Count("api/player/details"), 6);
  // The good answer after three bad ones is applied normally.
  EXPECT_EQ(d.driver.Text("coinsText"), kRupee + " 90");
  ASSERT_TRUE(d.driver.LoadScene("Home"));
  d.PumpIdle();
  // Home asks for the details itself, so the count is taken after it has settled. Twenty more
  // seconds must then add nothing.
  const int withHome = backend.Count("api/player/details");
  for (int i = 0; i < 5; ++i) after(4.0);
  EXPECT_EQ(backend.Count("api/player/details"), withHome);
}

// One bad entry rejects the whole list, not just that entry: a valid 5 followed by "ten" must not
// leave a list with only the 5.
TEST_F(MenuTest, TheStakeListIsReplacedOnlyByAGoodList) {
  struct Case {
    const char* what;
    std::string bidvalues;
    std::vector<std::string> rows;
  };
  std::string many = "[";
  // Builds 51 valid entries, one more than the limit of fifty, so that the length is the only
  // reason to refuse the list.
  for (int i = 1; i <= 51; ++i) many += std::string(i > 1 ? "," : "") + "{\"entry_fee\":\"5\"}";
  many += "]";
  // The stakes the menu has before any list was accepted. Each refused answer has to leave exactly
  // these four.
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
    // Every row needs its own device, because a list accepted in an earlier row would otherwise be
    // the one that is kept.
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
  // One device serves all cases, so each call must also undo what the last one set. Index 3 comes
  // first to turn quick mode on, and index 0 right after it has to turn it off again with the same
  // table type.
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
  // The timer variant has no flag of its own here: it is chosen when neither classic nor skill
  // mode is set.
  EXPECT_FALSE(d.gameState.classicMode);
  EXPECT_FALSE(d.gameState.isSkillMode);
  // The variant switches exclude each other, so choosing the second turns the first one off.
  EXPECT_FALSE(d.driver.Find("Variant0")->on);
}

TEST_F(MenuTest, StakeStepsStayInsideTheListAndShowTheAmountCharged) {
  MenuDevice d(backend);
  d.OpenMenu();
  // A large balance keeps the coin check out of this test, which is about the steps alone.
  d.gameState.TotalCoins = 1000;
  d.Menu()->ShowGameConfiguration(0);
  ASSERT_TRUE(d.driver.Tap("ConfigureButton"));
  EXPECT_EQ(d.driver.Text("bidText"), kRupee + " 5");
  EXPECT_FALSE(d.driver.Find("MinusButton")->interactable);
  struct Step {
    const char* button;
    std::string shown;
  };
  // The usual list is 5, 10, 25 and the panel starts at 5. Minus stays at 5, Plus goes to 10 and
  // 25, a further Plus stays at 25, and Minus returns to 10.
  for (const Step& s : {Step{"MinusButton", kRupee + " 5"}, Step{"PlusButton", kRupee + " 10"},
                        Step{"PlusButton", kRupee + " 25"}, Step{"PlusButton", kRupee + " 25"},
                        Step{"MinusButton", kRupee + " 10"}}) {
    // The result of Tap is not checked, because at either end of the list the button may not
    // accept it. What counts is the stake shown afterwards.
    d.driver.Tap(s.button);
    EXPECT_EQ(d.driver.Text("bidText"), s.shown) << s.button;
  }
  // The amount to be charged and the stored stake follow the steps at once, before Play is tapped.
  EXPECT_EQ(d.gameState.payoutCoins, 10);
  EXPECT_EQ(d.prefs.GetInt(keys::kEN), 10);
  // This moves to 25, the third stake. The list below has a single entry, so that position no
  // longer exists when the poll has been applied.
  d.driver.Tap("PlusButton");
  // A poll brings a shorter list: the index is clamped and the stake shown is charged.
  backend.Set("api/player/details", DetailsJson({}, {}, R"([{"entry_fee":"7"}])"));
  d.driver.Advance(platform::Seconds(4));
  d.PumpIdle();
  ASSERT_TRUE(d.driver.Tap("PlayButton"));
  EXPECT_EQ(d.driver.Text("bidText"), kRupee + " 7");
  // The charge must match the 7 on the screen, not the 25 that was chosen from the earlier list.
  EXPECT_EQ(d.gameState.payoutCoins, 7);
}

TEST_F(MenuTest, PaidTablesCheckTheBalanceFromTheListAndThePanel) {
  // A wallet of 8 lies between the first two stakes, so 5 is affordable and 10 is not.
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
  // One step up brings the panel to the same stake of 10 that was refused in the list. Both ways
  // into a table must check the balance before the room is asked for anything.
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

}  // namespace
}  // namespace home
