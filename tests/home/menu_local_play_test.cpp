// The menu scene headless: the pass-and-play start and its names, links and windows, whole
// games from the menu back to Home, switching user, and the player's name in its box.
#include <gtest/gtest.h>

#include "home/local_multiplayer.h"
#include "menu_rig.h"
#include "support/text_fit_check.h"

namespace home {
namespace {

using namespace menutest;

// A name needs five characters once trimmed: "  Asha  " comes down to four and is refused, while
// "Ashok" passes with exactly five. Characters are code points, not bytes, so the Devanagari name
// of 4 code points is refused although it takes 12 bytes, and the one with a fifth is kept. The
// alphabet's 26 letters are cut to the first 20, "a" to "t".
TEST(LocalNameTest, NamesCountCharactersAfterTrimmingAndAreCutAtTwenty) {
  struct Case {
    std::string raw;
    // nullopt means the name is refused; otherwise this is the exact text handed back, already
    // trimmed and cut.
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
  // The tap itself succeeds, so the refusal shows only in the scene that stays.
  ASSERT_TRUE(d.driver.Tap("LocalStart"));  // no count chosen
  // Advancing by zero lets a scene change that was asked for take place without moving the clock.
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "MenuScene");
  // The device's own player takes one seat, so three players leave two names to fill in and the
  // third box stays hidden.
  ASSERT_TRUE(d.driver.Tap("LocalChoice2"));  // three players
  EXPECT_FALSE(d.driver.IsVisible("LocalPlayerName3"));
  d.driver.Find("LocalPlayerName1")->text = "Asha";  // too short
  d.driver.Find("LocalPlayerName2")->text = "Vikram";
  ASSERT_TRUE(d.driver.Tap("LocalStart"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "MenuScene");
  d.driver.Find("LocalPlayerName1")->text = "Ashaa";
  // This text is long enough to pass as a name, but its box is hidden: the start has to go by the
  // chosen count, which stays at 3.
  d.driver.Find("LocalPlayerName3")->text = "Hidden";
  ASSERT_TRUE(d.driver.Tap("LocalStart"));
  // The result is not asserted, since it does not matter whether the second tap lands; the count
  // of games below is what must stay at 1.
  d.driver.Tap("LocalStart");  // a double tap starts one game
  EXPECT_EQ(d.gameState.requiredPlayers, 3);
  EXPECT_EQ(d.gameState.opponentsNames[0], "Ashaa");
  EXPECT_EQ(d.gameState.opponentsNames[1], "Vikram");
  EXPECT_EQ(d.gameState.opponentsIDs[0], "555_BOT");
  EXPECT_EQ(d.gameState.opponentsIDs[1], "556_BOT");
  // A pass-and-play table has no stake.
  EXPECT_EQ(d.gameState.payoutCoins, 0);
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "LudoGame");
  // The rig counts a game each time the LudoGame scene asks for its setup.
  EXPECT_EQ(d.games, 1);
}

TEST_F(MenuTest, LinksOpenTheirAddressesAndMailIsEscaped) {
  // The space in the subject must become %20. The subject's spelling is part of the expected text,
  // here and in the opened address below.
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
  // The opener keeps the addresses in the order of the taps: first the mail, then the download
  // page that the rate button leads to.
  EXPECT_EQ(d.opener.opened,
            (std::vector<std::string>{"mailto:help@example.test?subject=Contect%20Us&body=",
                                      "https://www.example.test/download"}));
  EXPECT_EQ(d.prefs.GetInt(keys::kGameRated), 1);
  ASSERT_TRUE(d.driver.Tap("SwitchUserButton"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "LoginSplash");
  // The rig signed the device in as "1001", so an empty id shows that the switch cleared it.
  EXPECT_EQ(d.prefs.GetString(keys::kPID), "");
}

TEST_F(MenuTest, LegalWindowsAndSettingsOpenFromTheMenu) {
  backend.Set("privacy-policy.php", "Privacy\n\nWe keep little.", 200, "text/plain");
  MenuDevice d(backend);
  d.services.legalPlayerId = "00000000000000AB";
  d.OpenMenu();
  ASSERT_TRUE(d.driver.Tap("TermsButton"));  // the site has no terms page: an error
  // The window's text comes from the backend, so the request has to finish before the text is
  // read.
  d.PumpIdle();
  EXPECT_TRUE(d.driver.IsVisible("TermsWindow"));
  EXPECT_EQ(d.driver.Find("termsText")->Children().at(0)->text,
            "There is an error, please try again!");
  ASSERT_TRUE(d.driver.Tap("TermsClose"));
  // The close button's window is given 30 frames to go, while Back further down must hide its
  // window at once.
  d.driver.AdvanceFrames(30);
  EXPECT_FALSE(d.driver.IsVisible("TermsWindow"));
  ASSERT_TRUE(d.driver.Tap("PrivacyButton"));
  d.PumpIdle();
  // The served text has three lines, counting the blank one between the title and the sentence,
  // and gives three children.
  EXPECT_EQ(d.driver.Find("privacyText")->Children().size(), 3u);
  EXPECT_TRUE(d.driver.Back());
  EXPECT_FALSE(d.driver.IsVisible("PrivacyWindow"));
  // The stored value runs opposite to the switch: 1 means sounds are off, and turning the switch
  // on writes 0. It is set before the settings open so that the switch starts in the off position.
  d.prefs.SetInt(keys::kEnableSounds, 1);
  ASSERT_TRUE(d.driver.Tap("SettingsButton"));
  EXPECT_FALSE(d.driver.Find("Sounds")->on);
  ASSERT_TRUE(d.driver.Tap("Sounds"));
  EXPECT_EQ(d.prefs.GetInt(keys::kEnableSounds), 0);
  EXPECT_EQ(d.driver.Ui().Sound().MasterVolume(), 1.0f);
  // The music has a switch of its own, which the sounds' value of 1 leaves on.
  EXPECT_TRUE(d.driver.Find("BackgroundMusic")->on);
}

// Plays the game that opened until its result, then leaves it.
void PlayToResultAndLeave(MenuDevice& d) {
  d.driver.Advance(platform::Duration(0));
  // A failed ASSERT returns from this helper only; the calling test still runs on to its next
  // step.
  ASSERT_EQ(d.SceneName(), "LudoGame");
  // The rig's games play themselves, so only time has to pass. The limit is three hours on the
  // driver's clock, and the leave button marks the result.
  ASSERT_TRUE(d.driver.RunUntil([&] { return d.driver.IsVisible("LeaveButton"); },
                                platform::Seconds(3 * 3600)));
  ASSERT_TRUE(d.driver.Tap("LeaveButton"));
  d.driver.Advance(platform::Duration(0));
  EXPECT_EQ(d.SceneName(), "Home");
  // Home's own requests finish here, before the caller opens the menu again.
  d.PumpIdle();
}

TEST_F(MenuTest, GamesFromTheMenuReachTheirResultAndReturnHomeTwice) {
  MenuDevice d(backend);
  // Both rounds use one device and one game state, so anything a game leaves behind meets the next
  // one.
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
    // Index 2 is the third and last opponent of a four-seat table.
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
  // Three games a round for two rounds make 6; a double tap that started a second game would raise
  // the count.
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
  // The outbox must come through character for character, although the id and the token beside it
  // are wiped.
  EXPECT_EQ(d.prefs.GetString(keys::kSettlementOutbox), stored);
  // The session ends at the backend too, with the token and id the device held.
  ASSERT_TRUE(d.Pump([&] { return backend.Count("api/player/logout") == 1; }));
  const auto sent = backend.RequestsTo("api/player/logout");
  ASSERT_EQ(sent.size(), 1u);
  // The stored token is already empty by now, so the request must carry the value read before the
  // wipe.
  EXPECT_EQ(sent[0].Header("authorization"), "Bearer tok");
  EXPECT_EQ(sent[0].Field("playerid"), "1001");
}

TEST(MenuNamesTest, ThePlayersNameStaysInsideItsBox) {
  // Names of 1, 20 and 21 characters (one stored before names were limited) in the
  // widest letter.
  const std::string kNames[] = {"W", std::string(20, 'W'), std::string(21, 'W')};
  // This is a plain TEST without the fixture, so it brings its own backend and the details answer
  // the menu polls for.
  JsonBackend backend;
  backend.Set("api/player/details", DetailsJson());
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name.size());
    MenuDevice d(backend);
    // The name goes in after the rig's constructor, which sets "Meera", and before the menu opens
    // and fills the label.
    d.gameState.nameMy = name;
    d.OpenMenu();
    ui::Node* label = d.driver.Find("playerName");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, name);
    // The label keeps the whole name as its text; the ellipsis shortens only what is drawn, which
    // is how 21 wide letters can stay inside the box.
    EXPECT_TRUE(label->text_style.ellipsize);
    test_support::ExpectFitsAtItsSize(d.driver, *label);
  }
}

}  // namespace
}  // namespace home
