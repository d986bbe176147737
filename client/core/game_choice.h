// Which game the player's next table is: one value in the game state, set by every
// entry (the menu's for Ludo, Home's cricket panel for hand cricket), reset to Ludo
// when Home opens and kept by resetAllData, so matchmaking, the room's key and the
// scene that opens all follow the same choice.
#pragma once

#include "core/game_manager.h"

namespace core {

enum class Game { kLudo, kCricket };

inline void ChooseGame(GameManager& gm, Game game) { gm.isHancricket = game == Game::kCricket; }

inline Game ChosenGame(const GameManager& gm) {
  return gm.isHancricket ? Game::kCricket : Game::kLudo;
}

// The scene a table of the chosen game opens.
inline const char* GameSceneName(const GameManager& gm) {
  return gm.isHancricket ? "HandCricket" : "LudoGame";
}

}  // namespace core
