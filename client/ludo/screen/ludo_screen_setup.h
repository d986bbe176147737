// What the "LudoGame" scene is opened with: the table's configuration, the
// channel to the other devices (none on one device), and the helpers of the
// unattended run (a seeded person policy and a hook at the moments worth a
// screenshot).
//
// LudoConfigFromGameState is the one place that turns the menu's flags in the
// game state into the engine's record, and SetVariantOfGameState the one that
// writes the variant's flags; the menu and the command line both go through
// them, so a flag means the same thing whoever set it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "ludo/ludo_config.h"
#include "ludo/ludo_settlement.h"

namespace core {
class GameManager;
}
namespace match {
class TableChannel;
}

namespace ludo {

// Moments of a game an observer may want to catch (screenshots, tests).
enum class LudoScreenMoment { kSeatsBuilt, kFirstJoint, kResult, kFinishWindow };

struct LudoScreenSetup {
  LudoConfig config;
  match::TableChannel* channel = nullptr;  // null: one device
  // The game's money requests (the app's backend settlement at an online table); the
  // screen keeps it until the engine is gone. Null: none.
  std::shared_ptr<LudoSettlement> settlement;
  bool autoplay = false;  // a seeded policy plays every person seat here
  bool vibrate = true;    // false when the preference "VIB" is non-zero
  // The game state the running game's seats are mirrored into (playerObjects,
  // currentPlayer, myPlayerIndex) for the screens that read them; null: none.
  core::GameManager* gameState = nullptr;
  std::uint64_t autoplaySeed = 1;
  std::function<void(LudoScreenMoment)> onMoment;  // called on the loop, after the frame is set
};

// The engine's record from the game state's flags, table, opponents and seeds.
// `myId` is the local player's id (the room connection's, or a fixed one offline).
LudoConfig LudoConfigFromGameState(const core::GameManager& gm, const std::string& myId);

// The game state's two variant flags, read and written here only.
LudoVariant VariantOfGameState(const core::GameManager& gm);
void SetVariantOfGameState(core::GameManager& gm, LudoVariant variant);

std::string_view MomentName(LudoScreenMoment moment);

}  // namespace ludo
