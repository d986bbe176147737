// The game state's flags and table, one line each, into the engine's record.
#include "ludo/screen/ludo_screen_setup.h"

#include <algorithm>

#include "core/game_manager.h"

namespace ludo {

// The flags' meaning: `classicMode` wins over `isSkillMode`; neither is the timer variant.
LudoVariant VariantOfGameState(const core::GameManager& gm) {
  if (gm.classicMode) return LudoVariant::kClassic;
  return gm.isSkillMode ? LudoVariant::kSkill : LudoVariant::kTimer;
}

void SetVariantOfGameState(core::GameManager& gm, LudoVariant variant) {
  // Both flags are written every time. Going from classic to skill must clear classicMode, or
  // VariantOfGameState would still answer classic; the timer variant clears both.
  gm.classicMode = variant == LudoVariant::kClassic;
  gm.isSkillMode = variant == LudoVariant::kSkill;
}

LudoConfig LudoConfigFromGameState(const core::GameManager& gm, const std::string& myId) {
  LudoConfig c;
  c.offlineMode = gm.offlineMode;
  c.isLocalMultiplayer = gm.isLocalMultiplayer;
  c.isLocalPLay = gm.isLocalPLay;
  c.isPlayingWithComputer = gm.isPlayingWithComputer;
  c.roomOwner = gm.roomOwner;
  // The enum is carried over by its number, so both enums must keep the same numbering; a value
  // without a counterpart is not caught here.
  c.type = static_cast<MyGameType>(static_cast<int>(gm.type));
  c.mode = static_cast<MyGameMode>(static_cast<int>(gm.mode));
  c.variant = VariantOfGameState(gm);
  // The record holds these amounts as int, so a fractional part would be cut off: 9.7 becomes 9.
  c.payoutCoins = static_cast<int>(gm.payoutCoins);
  c.firstplaceprize = static_cast<int>(gm.firstplaceprize);
  c.secondplaceprize = static_cast<int>(gm.secondplaceprize);
  c.isLeague = gm.isLeague;
  c.league_id = gm.league_id;
  c.myId = myId;
  c.nameMy = gm.nameMy;
  // The shorter list sets the limit: with three slots in the record and two ids in the game state,
  // only slots 0 and 1 are written and slot 2 keeps its default.
  const std::size_t slots = std::min<std::size_t>(c.opponentsIDs.size(), gm.opponentsIDs.size());
  for (std::size_t i = 0; i < slots; ++i) {
    c.opponentsIDs[i] = gm.opponentsIDs[i];
    // Names and avatars are checked separately because their lists may be shorter than the ids;
    // such a slot gets its id and keeps the default for the rest.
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
    case LudoScreenMoment::kFinishWindow:
      return "finish";
  }
  return "?";
}

}  // namespace ludo
