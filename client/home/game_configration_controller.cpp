/*
 * Keeps the configuration panel and the shared game state in step, then starts a table from them.
 * Shown resets the mode and stake and sets the texts for the game type; the switches and the plus
 * and minus buttons write their changes straight into the game state. startGame reads the mode,
 * type and stake from there, so Shown has to run after the type is chosen. The nodes are looked up
 * by name at each use, and a missing one is skipped.
 */
#include "home/game_configration_controller.h"

#include <array>

#include "core/game_manager.h"
#include "core/money.h"
#include "core/play_setup.h"
#include "core/pref_keys.h"
#include "core/static_strings.h"
#include "home/init_menu_script.h"
#include "match/room_controller.h"
#include "platform/preference_store.h"
#include "platform/ui/node.h"

namespace home {

namespace {

// The mode of each switch, in order.
constexpr std::array<core::MyGameMode, 3> kModes = {
    core::MyGameMode::Classic, core::MyGameMode::Quick, core::MyGameMode::Master};

}  // namespace

// The tap handlers hold this controller's address, so it must live as long as the nodes can be
// tapped.
GameConfigrationController::GameConfigrationController(InitMenuScript& menu) : menu_(menu) {
  if (ui::Node* n = menu_.Find("PlusButton")) n->on_tap = [this] { IncreaseBid(); };
  if (ui::Node* n = menu_.Find("MinusButton")) n->on_tap = [this] { DecreaseBid(); };
  if (ui::Node* n = menu_.Find("PlayButton")) n->on_tap = [this] { startGame(); };
  if (ui::Node* n = menu_.Find("ConfigClose")) n->on_tap = [this] { HideThisScreen(); };
}

void GameConfigrationController::Shown() {
  core::GameManager& gm = *menu_.Services().gameState;
  // 1. Each mode switch sets its mode when switched on (and the others off).
  for (std::size_t i = 0; i < kModes.size(); ++i) {
    ui::Node* t = menu_.Find("Toggle" + std::to_string(i));
    if (t == nullptr) continue;
    t->on_change = [this, i](bool on) {
      // Switching off is ignored, so tapping the active switch does not change the mode in the
      // game state.
      if (!on) return;
      menu_.Services().gameState->mode = kModes[i];
      for (std::size_t j = 0; j < kModes.size(); ++j) {
        if (ui::Node* other = menu_.Find("Toggle" + std::to_string(j))) other->on = j == i;
      }
    };
    // The first switch starts on to match the Classic mode set below.
    t->on = i == 0;
  }
  // 2.
  currentBidIndex = 0;
  // Passing true writes the first stake over the one left from an earlier visit.
  UpdateBid(true);
  gm.mode = core::MyGameMode::Classic;
  // 3.
  switch (gm.type) {
    case core::MyGameType::Private:
      menu_.SetText("TitleText", "Private Room");
      menu_.SetText("PlayButton", "Create Room");
      menu_.Show("privateRoomJoin", true);
      break;
    case core::MyGameType::FourPlayer:
      menu_.SetText("TitleText", "Four Players");
      menu_.SetText("PlayButton", "Play");
      menu_.Show("privateRoomJoin", false);
      break;
    case core::MyGameType::TwoPlayer:
      menu_.SetText("TitleText", "Two Players");
      menu_.SetText("PlayButton", "Play");
      menu_.Show("privateRoomJoin", false);
      break;
  }
}

void GameConfigrationController::UpdateBid(bool changeBidInGM) {
  const std::vector<core::Rupees>& stakes = menu_.Strings().bidValues;
  // With no stakes, the text, the buttons and the stored fee stay as they were.
  if (stakes.empty()) return;
  // The list may have shrunk since the index was set.
  currentBidIndex = std::clamp(currentBidIndex, 0, static_cast<int>(stakes.size()) - 1);
  // If the index was 4 and the list now has three stakes, the index becomes 2 and the fee is the
  // last one.
  const core::Rupees fee = stakes[static_cast<std::size_t>(currentBidIndex)];
  menu_.SetText("bidText", core::FormatRupees(fee));
  if (changeBidInGM) {
    // The fee goes both to the game state, which startGame charges from, and to the preferences.
    // With false just the panel is redrawn.
    menu_.Services().gameState->payoutCoins = fee;
    menu_.Services().prefs->SetInt(core::pref_keys::kEN, fee);
  }
  if (ui::Node* minus = menu_.Find("MinusButton")) minus->interactable = currentBidIndex > 0;
  if (ui::Node* plus = menu_.Find("PlusButton")) {
    plus->interactable = currentBidIndex < static_cast<int>(stakes.size()) - 1;
  }
}

void GameConfigrationController::IncreaseBid() {
  // An empty list gives -1 here, so the step is refused.
  const int last = static_cast<int>(menu_.Strings().bidValues.size()) - 1;
  if (currentBidIndex >= last) return;
  ++currentBidIndex;
  UpdateBid(true);
}

void GameConfigrationController::DecreaseBid() {
  if (currentBidIndex <= 0) return;
  --currentBidIndex;
  UpdateBid(true);
}

void GameConfigrationController::startGame() {
  core::GameManager& gm = *menu_.Services().gameState;
  UpdateBid(true);  // the stake shown is the stake charged, even after a shorter list came
  // The hold is asked about first, and the balance just when there is none. Both come before the
  // state is cleared and the panel hidden, so a refused start leaves the person where they were.
  if (menu_.HoldPaidTable(gm.payoutCoins) || !menu_.CheckBalance(gm.payoutCoins)) return;
  core::ClearCompetition(gm);
  menu_.StopMenuMusic();
  HideThisScreen();
  match::IRoomController* room = gm.playfabManager.Get();
  menu_.SetText("MatchStake", "Entry " + core::FormatRupees(gm.payoutCoins));
  if (gm.type == core::MyGameType::Private) {
    // Someone who joined by a room's id already has a room, so no new one is created.
    if (!gm.JoinedByID && room != nullptr) room->CreatePrivateRoom();
    menu_.Show("MatchPlayersCanvas", true);
    if (room != nullptr) room->MatchPlayer(false);
    return;
  }
  // The countdown and the back control belong to public tables; the private path has returned by
  // now.
  menu_.startTimer();
  menu_.Show("MatchPlayersCanvas", true);
  menu_.Show("MatchPlayersBack", true);
  if (room != nullptr) {
    room->MatchPlayer(true);
    room->JoinRoomAndStartGame();
  }
}

void GameConfigrationController::setCreatedProvateRoom() {
  // With the flag off, the next start of a private game creates a room instead of relying on a
  // joined one.
  menu_.Services().gameState->JoinedByID = false;
}

void GameConfigrationController::HideThisScreen() { menu_.Show("GameConfiguration", false); }

}  // namespace home
