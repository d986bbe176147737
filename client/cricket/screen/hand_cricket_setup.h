// What the "HandCricket" scene opens with: the table, its room (none offline), the
// game state and preference store it writes, its settlement, and the run's hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "cricket/hand_cricket_game.h"
#include "cricket/hand_cricket_view.h"

namespace core {
class GameManager;
}
namespace match {
class TableChannel;
}
namespace platform {
class PreferenceStore;
}

namespace cricket {

struct HandCricketSetup {
  CricketConfig config;
  match::TableChannel* channel = nullptr;             // none: a game without a room
  core::GameManager* gameState = nullptr;             // flags cleared on the way home
  platform::PreferenceStore* prefs = nullptr;         // "WINAMT" at the end
  std::shared_ptr<HandCricketSettlement> settlement;  // none: a free game
  bool autoplay = false;                              // a seeded policy taps the numbers
  std::uint64_t autoplaySeed = 1;
  // Moments worth a screenshot, each named once per game: "batting", "bowling",
  // "six", "out", "switch", "won", "lost", "tie".
  std::function<void(std::string_view moment)> onMoment;
  std::function<void(const CricketResult& result, int mySeat)> onResult;
};

}  // namespace cricket
