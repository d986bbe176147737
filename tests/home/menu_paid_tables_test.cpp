// The menu scene's paid tables: each stake's prize and the confirmation before joining,
// waiting while the backend or the room service is down, the profile's figures, and the
// competition a table belongs to.
#include <gtest/gtest.h>

#include <optional>

#include "home/link_state.h"
#include "menu_rig.h"

namespace home {
namespace {

using namespace menutest;

// A room controller whose room service can be switched off.
class SwitchableRooms : public match::OfflineRoomController {
 public:
  using OfflineRoomController::OfflineRoomController;
  // This always holds a value, so the menu is told plainly that the service is up or down. The
  // test flips the field below between its cases.
  std::optional<bool> RoomServiceConnected() const override { return connected; }
  bool connected = true;
};

// The stake of 50 carries no prizes on purpose: its row must show the entry alone, with no "Win"
// part.
const std::string kPrized =
    R"([{"entry_fee":"10","first_prize":"18","first_prize_four":"36"},)"
    R"({"entry_fee":"25","first_prize":"45","first_prize_four":"90"},{"entry_fee":"50"}])";

TEST_F(MenuTest, TheStakeListShowsEachPrizeAndATableIsJoinedOnlyOnceConfirmed) {
  backend.Set("api/player/details", DetailsJson({}, {}, kPrized));
  MenuDevice d(backend);
  d.OpenMenu();
  const std::string dot = " \xC2\xB7 ";
  // Index 0 is the two-seat table, so the rows take first_prize: 18 for the stake of 10 and 45 for
  // 25.
  d.Menu()->ShowGameConfiguration(0);
  EXPECT_EQ(d.Rows(),
            (std::vector<std::string>{"Entry " + kRupee + " 10" + dot + "Win " + kRupee + " 18",
                                      "Entry " + kRupee + " 25" + dot + "Win " + kRupee + " 45",
                                      "Entry " + kRupee + " 50"}));
  // Opening the menu already asks the controller to connect. Any call beyond that one would mean a
  // table was asked for before the player confirmed.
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
  // Row 1 is the stake of 25. With four seats its prize must read 90, not the 45 shown for two.
  ASSERT_TRUE(d.driver.Tap("TableRow1"));
  EXPECT_EQ(d.driver.Text("TableConfirmText"),
            "Entry " + kRupee + " 25" + dot + "Win " + kRupee + " 90");
  ASSERT_TRUE(d.driver.Tap("TableConfirmPlay"));
  // The game state holds the stake to be charged, not the prize.
  EXPECT_EQ(d.gameState.payoutCoins, 25);
  EXPECT_EQ(d.room.Calls().back(), "JoinRoomAndStartGame");
}

TEST_F(MenuTest, PaidTablesWaitWhileTheBackendOrTheRoomServiceIsDown) {
  MenuDevice d(backend);
  SwitchableRooms rooms(d.driver.Loop(), d.gameState, match::OfflineRoomController::Options{});
  // The swap comes before the menu opens, so the scene works with the switchable controller from
  // the start. Calls are then counted on rooms, not on the rig's own room.
  d.gameState.playfabManager = core::Ref<match::IRoomController>(&rooms, rooms.Ref());
  d.OpenMenu();
  // The wallet must cover the stake, or the balance check could stop a table that the links would
  // let through.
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
  // The cases share one device and run in order: each link fails alone, and the last case shows
  // that tables are offered again once both are back.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.backendUp)
      backend.Set("api/player/details", DetailsJson({{"playcoin", "1000"}}));
    else
      backend.Set("api/player/details", "down", 502, "text/plain");
    rooms.connected = c.roomsUp;
    // A lost room service is held against the tables only after a grace time, so the wait goes one
    // second beyond it. The same wait leaves room for a details poll to meet the backend's new
    // answer.
    after(LinkState::kRoomGraceSeconds + 1);
    EXPECT_EQ(d.driver.IsVisible("LinkNotice"), c.held != nullptr);
    // The balance comes from the backend, so a room service that is down does not make it stale.
    EXPECT_EQ(d.driver.IsVisible("CoinsStale"), !c.backendUp);
    // The count is taken after the wait, so calls made while the link was down are not mistaken
    // for a request for a table.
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
    // The next case has to start from the bare menu, and these panels can still be open after the
    // dialog closes.
    for (const char* panel : {"List", "GameConfiguration", "MatchPlayersCanvas", "dialogFails"})
      d.driver.Find(panel)->visible = false;
  }
}

TEST_F(MenuTest, TheProfileShowsTheDetailsFiguresWithMoneyInRupees) {
  MenuDevice d(backend);
  d.OpenMenu();
  ASSERT_TRUE(d.driver.Tap("ProfileButton"));
  // Only the two amounts of money carry the rupee sign; the games and wins are plain counts.
  EXPECT_EQ(d.driver.Text("ProfileFigures"), "Winnings: " + kRupee +
                                                 " 40\nGames played: 8\nBalance: " + kRupee +
                                                 " 150\nTwo-seat wins: 3\nFour-seat wins: 1\n");
}

// A table chosen on the menu is nobody's competition, whatever an earlier contest or league
// left in the game state; a contest's wait ends with the match-players screen, however it
// goes.
TEST_F(MenuTest, MenuTablesClearStaleCompetitionIdsAndAContestsWaitEndsWithItsScreen) {
  MenuDevice d(backend);
  d.OpenMenu();
  // These are the marks of both kinds of competition, a contest's id and a league's flag and id.
  // They are set again before the second path, because the first has already cleared them.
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
  // The offline controller cannot seat anyone, so the failure dialog covers the screen and has to
  // be closed before going back.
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
  // The list is built from the one contest served above, so its last child is that contest's row.
  ui::Node* join = contests.Find("ludolistitemHolder")->Children().back()->FindNode("Join");
  ASSERT_NE(join, nullptr);
  join->on_tap();
  // Joining a contest does the reverse of a menu table: it puts the contest's id into the game
  // state.
  EXPECT_EQ(d.gameState.Challangeid, 41);
  EXPECT_TRUE(d.driver.IsVisible("botTimer"));
  d.driver.Find("MatchPlayersCanvas")->visible = false;  // the screen went (a refusal, a failure)
  // The menu's countdown starts at 60 seconds, so 70 would take it past its end. Neither the timer
  // nor its notice may show once the screen has gone.
  d.driver.Advance(platform::Seconds(70));
  EXPECT_FALSE(d.driver.IsVisible("botTimer"));
  EXPECT_FALSE(d.driver.IsVisible("botNotice"));
}

}  // namespace
}  // namespace home
