// The game a table is for, end to end against the room service: the key a room
// carries for each game and kind of room, Ludo and cricket players never meeting at
// one stake, a lone cricket player's computer seat after the seat-filling wait, a
// private room's joiner playing the room's game, and an unfinished cricket game
// resumed as cricket.
#include "match/net/game_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_choice.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "match/net/room_props.h"
#include "play_fab_rig.h"

namespace {

using play_fab_test::Device;
using play_fab_test::PlayFabManagerTest;

// Puts devices through matchmaking, private rooms and resuming, and checks that the chosen game
// goes with the room. A test sets the game on a device's gm first, then calls its manager, and Run
// keeps things going until a condition holds. The outcome is read from the room's "m" property
// through Key, from the room names, and from the list of what each device loaded. The first test
// needs no service and checks the key functions directly.
std::string Key(Device& d) {
  const auto& props = d.manager->Client().Properties();
  return props.count("m") != 0 ? props.at("m") : std::string("(none)");
}

TEST(GameKeyTest, EachGameHasItsKeyAndARoomsKeyGivesItsGame) {
  struct Case {
    core::Game game;
    core::MyGameType type;
    core::Rupees stake;
    const char* key;
  };
  for (const Case& c :
       {Case{core::Game::kCricket, core::MyGameType::TwoPlayer, 10, "HandCricketTwoPlayer10"},
        Case{core::Game::kCricket, core::MyGameType::Private, 25, "HandCricketPrivate25"},
        Case{core::Game::kLudo, core::MyGameType::TwoPlayer, 10,
             "ClassicTwoPlayer10ClassicMode"}}) {
    SCOPED_TRACE(c.key);
    core::GameManager gm;
    // Set for all three cases, yet only the Ludo key ends in "ClassicMode"; a cricket key is just
    // game, type and stake, as in "HandCricketTwoPlayer10".
    gm.classicMode = true;
    core::ChooseGame(gm, c.game);
    gm.type = c.type;
    gm.payoutCoins = c.stake;
    EXPECT_EQ(match::net::MatchingKey(gm), c.key);
    // A device that chose the other game takes the room's.
    core::GameManager joiner;
    // Starting from the opposite game means the check below can pass only if the key really
    // changed it.
    core::ChooseGame(joiner,
                     c.game == core::Game::kLudo ? core::Game::kCricket : core::Game::kLudo);
    EXPECT_TRUE(match::net::TakeModeFromKey(c.key, joiner));
    EXPECT_EQ(core::ChosenGame(joiner), c.game);
  }
  core::GameManager gm;
  core::ChooseGame(gm, core::Game::kCricket);
  // An unrecognised key returns false and leaves the earlier choice as it was.
  EXPECT_FALSE(match::net::TakeModeFromKey("Cricket10", gm)) << "names no game";
  EXPECT_EQ(core::ChosenGame(gm), core::Game::kCricket);
}

TEST_F(PlayFabManagerTest, LudoAndCricketPlayersAtOneStakeNeverMeet) {
  Device& ludo = Add("A1", "Asha");
  Device& cricket = Add("B2", "Bilal");
  Device& cricket2 = Add("C3", "Chen");
  // The Ludo player goes first and waits with a seat open, so a cricket player at the same stake
  // would land there if the keys matched.
  ludo.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return ludo.manager->Client().InRoom(); }));
  core::ChooseGame(cricket.gm, core::Game::kCricket);
  cricket.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return cricket.manager->Client().InRoom(); }));
  EXPECT_NE(cricket.manager->Client().RoomName(), ludo.manager->Client().RoomName());
  EXPECT_EQ(Key(cricket), "HandCricketTwoPlayer10");
  EXPECT_EQ(Key(ludo), "ClassicTwoPlayer10ClassicMode");
  core::ChooseGame(cricket2.gm, core::Game::kCricket);
  cricket2.Choose(core::MyGameType::TwoPlayer, 10);
  ASSERT_TRUE(Run([&] { return cricket2.manager->Client().InRoom(); }));
  // The counterpart to the check above: two cricket players at one stake do share a room, so the
  // separation is not just matchmaking failing.
  EXPECT_EQ(cricket2.manager->Client().RoomName(), cricket.manager->Client().RoomName());
  ASSERT_TRUE(Run([&] { return !cricket.loaded.empty() && !cricket2.loaded.empty(); }, 10));
  EXPECT_EQ(cricket.loaded, std::vector<std::string>{"HandCricket"});
  EXPECT_EQ(cricket2.loaded, std::vector<std::string>{"HandCricket"});
  EXPECT_TRUE(ludo.loaded.empty());
}

TEST_F(PlayFabManagerTest, ALoneCricketPlayerGetsAComputerSeatAfterTheWait) {
  Device& a = Add("A1", "Asha");
  core::ChooseGame(a.gm, core::Game::kCricket);
  a.Choose(core::MyGameType::TwoPlayer, 0);
  ASSERT_TRUE(Run([&] { return a.manager->Client().InRoom(); }));
  ASSERT_TRUE(a.manager->SeatTimerPending());
  // The condition is never true, so this simply lets the full 14.9 pass. With the 5.2 allowed
  // next, the computer seat has to appear between 14.9 and 20.1.
  Run([] { return false; }, 14.9);
  EXPECT_TRUE(a.view.seats.empty()) << "no computer seat before the shortest wait";
  ASSERT_TRUE(Run([&] { return !a.view.seats.empty(); }, 5.2));
  EXPECT_EQ(a.gm.opponentsIDs[0], "_BOT0");
  ASSERT_TRUE(Run([&] { return !a.loaded.empty(); }, 10));
  EXPECT_EQ(a.loaded, std::vector<std::string>{"HandCricket"});
}

TEST_F(PlayFabManagerTest, PrivateAndChallengeRoomsCarryTheGameAndTheJoinerPlaysIt) {
  Device& a = Add("A1", "Asha");
  Device& b = Add("B2", "Bilal");
  core::ChooseGame(a.gm, core::Game::kCricket);
  a.gm.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  a.gm.type = core::MyGameType::Private;
  a.gm.payoutCoins = 10;
  a.manager->MatchPlayer(false);
  a.manager->CreatePrivateRoom();
  // The placeholder "Fetching..." has 11 characters, so the wait ends only at an eight-character
  // code.
  ASSERT_TRUE(Run([&] { return a.view.code.size() == 8 && a.view.code != "Fetching..."; }));
  EXPECT_EQ(Key(a), "HandCricketPrivate10");
  // Bilal chooses Ludo on purpose: ending up with cricket then proves the game came from the room.
  core::ChooseGame(b.gm, core::Game::kLudo);
  b.manager->JoinByRoomID(a.view.code);
  ASSERT_TRUE(Run([&] { return a.view.startUsable && b.manager->Client().InRoom(); }));
  EXPECT_EQ(core::ChosenGame(b.gm), core::Game::kCricket);
  a.manager->StartPrivateGame();
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !b.loaded.empty(); }, 10));
  EXPECT_EQ(b.loaded, std::vector<std::string>{"HandCricket"});

  Device& c = Add("C3", "Chen");
  core::ChooseGame(c.gm, core::Game::kCricket);
  // No type or stake is set on this device, and the key still says Private with stake 0.
  c.manager->CreateChallengeRoom();
  ASSERT_TRUE(Run([&] { return c.manager->Client().InRoom(); }));
  EXPECT_EQ(Key(c), "HandCricketPrivate0");
}

TEST_F(PlayFabManagerTest, AnUnfinishedCricketGameIsResumedAsCricket) {
  Device& a = Add("A1", "Asha");
  // The returned reference is not kept, because this device is erased later; until then it is
  // reached as devices_[1].
  Add("B2", "Bilal");
  core::ChooseGame(a.gm, core::Game::kCricket);
  a.gm.Subtype = core::MyGameSubType::PrivateTwoPlayer;
  a.gm.type = core::MyGameType::Private;
  a.manager->MatchPlayer(false);
  a.manager->CreatePrivateRoom();
  ASSERT_TRUE(Run([&] { return a.view.code.size() == 8 && a.view.code != "Fetching..."; }));
  devices_[1]->manager->JoinByRoomID(a.view.code);
  ASSERT_TRUE(Run([&] { return a.view.startUsable; }));
  a.manager->StartPrivateGame();
  ASSERT_TRUE(Run([&] { return !a.loaded.empty() && !devices_[1]->loaded.empty(); }, 10));
  // Copied out now, since the stored values go away with the device when it is erased.
  const std::string room = devices_[1]->prefs.GetString(core::pref_keys::kResumeRoom);
  const std::string table = devices_[1]->prefs.GetString(core::pref_keys::kResumeTable);
  ASSERT_EQ(room, a.manager->Client().RoomName()) << "a cricket game is recorded too";

  devices_[1]->manager->Client().DropConnection();
  devices_.erase(devices_.begin() + 1);
  Device& again = Add("B2", "Bilal");
  // The replacement device starts on Ludo, so cricket at the end can only come from resuming.
  EXPECT_EQ(core::ChosenGame(again.gm), core::Game::kLudo);
  // The new device has its own prefs, so the saved room and table are put back before
  // ResumeIfRecorded is called.
  again.prefs.SetString(core::pref_keys::kResumeRoom, room);
  again.prefs.SetString(core::pref_keys::kResumeTable, table);
  again.manager->ResumeIfRecorded();
  ASSERT_TRUE(Run([&] { return !again.loaded.empty(); }, 10));
  EXPECT_EQ(again.loaded, std::vector<std::string>{"HandCricket"});
  EXPECT_EQ(core::ChosenGame(again.gm), core::Game::kCricket);
}

}  // namespace
