// The game state's flags and table, one line each, into the engine's record.
#include "ludo/screen/ludo_screen_setup.h"

#include <algorithm>

#include "core/game_manager.h"

namespace ludo {

LudoConfig LudoConfigFromGameState(const core::GameManager& gm, const std::string& myId) {
  LudoConfig c;
  c.offlineMode = gm.offlineMode;
  c.isLocalMultiplayer = gm.isLocalMultiplayer;
  c.isLocalPLay = gm.isLocalPLay;
  c.isPlayingWithComputer = gm.isPlayingWithComputer;
  c.roomOwner = gm.roomOwner;
  c.type = static_cast<MyGameType>(static_cast<int>(gm.type));
  c.mode = static_cast<MyGameMode>(static_cast<int>(gm.mode));
  c.classicMode = gm.classicMode;
  c.isSkillMode = gm.isSkillMode;
  c.payoutCoins = static_cast<int>(gm.payoutCoins);
  c.firstplaceprize = static_cast<int>(gm.firstplaceprize);
  c.secondplaceprize = static_cast<int>(gm.secondplaceprize);
  c.myId = myId;
  c.nameMy = gm.nameMy;
  const std::size_t slots = std::min<std::size_t>(c.opponentsIDs.size(), gm.opponentsIDs.size());
  for (std::size_t i = 0; i < slots; ++i) {
    c.opponentsIDs[i] = gm.opponentsIDs[i];
    if (i < gm.opponentsNames.size()) c.opponentsNames[i] = gm.opponentsNames[i];
    if (i < gm.opponentsAvatarsIndex.size())
      c.opponentsAvatarsIndex[i] = gm.opponentsAvatarsIndex[i];
  }
  c.firstPlayerInGame = gm.firstPlayerInGame;
  c.playerTime = gm.playerTime;
  c.totalTurnCount = gm.totalTurnCount;
  return c;
}

std::string_view MomentName(LudoScreenMoment moment) {
  switch (moment) {
    case LudoScreenMoment::kSeatsBuilt:
      return "start";
    case LudoScreenMoment::kFirstJoint:
      return "joint";
    case LudoScreenMoment::kResult:
      return "result";
  }
  return "?";
}

}  // namespace ludo
