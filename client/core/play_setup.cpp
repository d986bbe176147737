/*
 * Fills the shared game state for games on one device; both setups write the same mode flags, so
 * either can follow the other without leftovers.
 */
#include "core/play_setup.h"

#include <array>

#include "core/game_manager.h"

namespace core {

void SetPlayOfflineFlags(GameManager& gm) {
  gm.offlineMode = true;
  gm.isLocalMultiplayer = true;
  gm.isPlayingWithComputer = true;
  gm.roomOwner = true;
  gm.isLocalPLay = false;
  gm.GameScene = "LudoGame";
}

void SetLocalPlayers(GameManager& gm, const std::string& owner,
                     const std::vector<std::string>& others) {
  static constexpr std::array<const char*, 3> kIds = {"555_BOT", "556_BOT", "557_BOT"};
  const auto slots = static_cast<std::size_t>(GameManager::kOpponentSlots);
  // An empty id marks a free slot, so all three are cleared before a smaller game fills fewer.
  gm.opponentsIDs.assign(slots, std::string());
  gm.opponentsNames.assign(slots, std::string());
  if (gm.opponentsAvatarsIndex.size() < slots) gm.opponentsAvatarsIndex.resize(slots, 0);
  // Names past the third are ignored, which also keeps the index inside kIds.
  const std::size_t n = others.size() < slots ? others.size() : slots;
  gm.nameMy = owner;
  for (std::size_t i = 0; i < n; ++i) {
    gm.opponentsIDs[i] = kIds[i];
    gm.opponentsNames[i] = others[i];
  }
  // The owner takes a seat too: one other gives 2 and TwoPlayer, two others give 3 and FourPlayer.
  gm.requiredPlayers = static_cast<int>(n) + 1;
  gm.type = gm.requiredPlayers == 2 ? MyGameType::TwoPlayer : MyGameType::FourPlayer;
  gm.offlineMode = false;
  gm.roomOwner = false;
  gm.isLocalMultiplayer = true;
  gm.isLocalPLay = true;
  gm.isPlayingWithComputer = true;
  gm.payoutCoins = 0;
  gm.GameScene = "LudoGame";
}

void ClearCompetition(GameManager& gm) {
  gm.Challangeid = 0;
  gm.isLeague = false;
  gm.isLeagefirstgame = false;
  gm.league_id.clear();
}

}  // namespace core
