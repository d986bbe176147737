#include "core/game_manager.h"

namespace core {

GameManager::GameManager() {
  // Opponent lists start with their three slots (not empty lists) so that a
  // reader indexing a slot before the first matchmaking finds a free slot.
  EmptyOpponentSlots();
  opponentsAvatarsIndex.assign(kOpponentSlots, 5);
}

GameManager& GameManager::Instance() {
  static GameManager instance;
  return instance;
}

void GameManager::EmptyOpponentSlots() {
  opponentsIDs.assign(kOpponentSlots, std::string());
  opponentsNames.assign(kOpponentSlots, std::string());
  opponentsAvatars.assign(kOpponentSlots, Image());
}

void GameManager::resetAllData() {
  readyPlayersCount = 1;
  gameSceneStarted = false;
  currentPlayersCount = 0;
  EmptyOpponentSlots();
  opponentDisconnected = false;
  offlineMode = false;
  stopTimer = false;
  isLocalMultiplayer = false;
  isPlayingWithComputer = false;
}

void GameManager::resetTurnVariables() { stopTimer = false; }

}  // namespace core
