// The game state: its defaults, the two reset operations, seat records, and
// registered screen references that must not outlive their screen.
#include "core/game_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/owner.h"

namespace core {
namespace {

const std::vector<std::string> kThreeFreeSlots = {"", "", ""};

TEST(GameManager, StartsWithItsDefaults) {
  GameManager gm;
  EXPECT_EQ(gm.requiredPlayers, 4);
  EXPECT_EQ(gm.playerTime, 20.0);
  EXPECT_EQ(gm.totalTurnCount, 12);
  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_EQ(gm.BotMoves1, 100);
  EXPECT_EQ(gm.BotMoves2, 100);
  EXPECT_EQ(gm.BotMoves3, 100);
  EXPECT_EQ(gm.GameScene, "SoccerScene");
  EXPECT_EQ(gm.type, MyGameType::TwoPlayer);
  EXPECT_EQ(gm.mode, MyGameMode::Classic);
  EXPECT_EQ(gm.Subtype, MyGameSubType::PrivateTwoPlayer);
  EXPECT_EQ(gm.opponentsAvatarsIndex, (std::vector<int>{5, 5, 5}));
  // Slots exist from the start, so indexing slot 2 before matchmaking is safe.
  EXPECT_EQ(gm.opponentsIDs, kThreeFreeSlots);
  EXPECT_EQ(gm.opponentsNames, kThreeFreeSlots);
  ASSERT_EQ(gm.opponentsAvatars.size(), 3u);
  EXPECT_EQ(gm.TotalCoins, 0);
  EXPECT_EQ(gm.myPlayerData.GetCoins(), 0);
  EXPECT_TRUE(gm.playerObjects.empty());
  EXPECT_EQ(gm.currentPlayer, nullptr);
  EXPECT_EQ(gm.playfabManager.Get(), nullptr);
}

TEST(GameManager, InstanceIsOneRecordForTheApp) {
  GameManager& a = GameManager::Instance();
  GameManager& b = GameManager::Instance();
  EXPECT_EQ(&a, &b);
  a.payoutCoins = 25;
  EXPECT_EQ(b.payoutCoins, 25);
  a.payoutCoins = 0;
}

TEST(GameManager, DevicesHaveSeparateRecords) {
  GameManager one;
  GameManager two;
  one.opponentsIDs[0] = "_BOT0";
  one.TotalCoins = 100;
  EXPECT_EQ(two.opponentsIDs, kThreeFreeSlots);
  EXPECT_EQ(two.TotalCoins, 0);
}

TEST(GameManager, ResetAllDataClearsTheRoomAndKeepsTheChoice) {
  GameManager gm;
  // The chosen table and the local player...
  gm.nameMy = "Asha";
  gm.TotalCoins = 480;
  gm.type = MyGameType::FourPlayer;
  gm.mode = MyGameMode::Quick;
  gm.payoutCoins = 20;
  gm.firstplaceprize = 36;
  gm.classicMode = true;
  gm.isSkillMode = true;
  gm.requiredPlayers = 2;
  gm.botsName = {"Turbo", "Nitro"};
  gm.opponentsAvatarsIndex = {1, 2, 3};
  gm.playerObjects.push_back(std::make_shared<PlayerObject>("Asha", "77", nullptr));
  // ...and the state of a previous room.
  gm.readyPlayersCount = 4;
  gm.gameSceneStarted = true;
  gm.currentPlayersCount = 3;
  gm.opponentsIDs = {"12", "_BOT1", "_BOT2"};
  gm.opponentsNames = {"Ravi", "Storm"};  // even a short list comes back as three slots
  gm.opponentsAvatars.clear();
  gm.opponentDisconnected = true;
  gm.offlineMode = true;
  gm.stopTimer = true;
  gm.isLocalMultiplayer = true;
  gm.isPlayingWithComputer = true;

  gm.resetAllData();

  EXPECT_EQ(gm.readyPlayersCount, 1);
  EXPECT_FALSE(gm.gameSceneStarted);
  EXPECT_EQ(gm.currentPlayersCount, 0);
  EXPECT_EQ(gm.opponentsIDs, kThreeFreeSlots);
  EXPECT_EQ(gm.opponentsNames, kThreeFreeSlots);
  ASSERT_EQ(gm.opponentsAvatars.size(), 3u);
  for (const Image& a : gm.opponentsAvatars) EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(gm.opponentDisconnected);
  EXPECT_FALSE(gm.offlineMode);
  EXPECT_FALSE(gm.stopTimer);
  EXPECT_FALSE(gm.isLocalMultiplayer);
  EXPECT_FALSE(gm.isPlayingWithComputer);

  EXPECT_EQ(gm.nameMy, "Asha");
  EXPECT_EQ(gm.TotalCoins, 480);
  EXPECT_EQ(gm.type, MyGameType::FourPlayer);
  EXPECT_EQ(gm.mode, MyGameMode::Quick);
  EXPECT_EQ(gm.payoutCoins, 20);
  EXPECT_EQ(gm.firstplaceprize, 36);
  EXPECT_TRUE(gm.classicMode);
  EXPECT_TRUE(gm.isSkillMode);
  EXPECT_EQ(gm.requiredPlayers, 2);
  EXPECT_EQ(gm.botsName.size(), 2u);
  EXPECT_EQ(gm.opponentsAvatarsIndex, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(gm.playerObjects.size(), 1u);
}

TEST(GameManager, ResetTurnVariablesRestartsTheClock) {
  GameManager gm;
  gm.stopTimer = true;
  gm.CountedSkip = true;
  gm.resetTurnVariables();
  EXPECT_FALSE(gm.stopTimer);
  EXPECT_TRUE(gm.CountedSkip);  // only the clock flag
}

TEST(PlayerObject, BotSeatIsRecognisedByItsId) {
  struct Case {
    const char* id;
    bool bot;
  };
  const std::vector<Case> cases = {
      {"_BOT0", true},   {"555_BOT", true}, {"x_BOTy", true}, {"_BOT", true},
      {"123456", false}, {"BOT1", false},   {"_bot0", false}, {"", false},
  };
  for (const Case& c : cases) {
    PlayerObject seat("Name", c.id, nullptr);
    EXPECT_EQ(seat.isBot, c.bot) << c.id;
    EXPECT_TRUE(seat.isActive);
    EXPECT_EQ(seat.id, c.id);
    EXPECT_EQ(seat.finishedPawns, 0);
  }
}

// A screen registers an element in the game state and then goes away: a late
// reader must get nullptr, not the freed element.
TEST(GameManager, RegisteredScreenReferenceClearsWhenTheScreenGoes) {
  struct FakeScreen {
    platform::Owner owner;
    char element = 0;  // stands in for the element; only its address is used
    ui::Node* Element() { return reinterpret_cast<ui::Node*>(&element); }
  };
  GameManager gm;
  auto screen = std::make_unique<FakeScreen>();
  ui::Node* element = screen->Element();
  gm.dialog = ScreenObject(element, screen->owner.Ref());
  auto seat = std::make_shared<PlayerObject>("Asha", "77", nullptr);
  seat->dice = ScreenObject(element, screen->owner.Ref());
  gm.playerObjects.push_back(seat);
  EXPECT_EQ(gm.dialog.Get(), element);
  EXPECT_TRUE(gm.playerObjects[0]->dice);

  screen.reset();

  EXPECT_EQ(gm.dialog.Get(), nullptr);
  EXPECT_FALSE(gm.dialog);
  EXPECT_EQ(gm.playerObjects[0]->dice.Get(), nullptr);
  // A reference registered without an owner is never trusted.
  gm.dialogFails = ScreenObject(element, platform::OwnerRef());
  EXPECT_EQ(gm.dialogFails.Get(), nullptr);
}

}  // namespace
}  // namespace core
