// What the "HandCricket" scene opens with: the table, its room (none offline), the
// game state and preference store it writes, its settlement, and the run's hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// One row of a league's rank list as the leaderboard shows it.
struct CricketRankRow {
  int position = 0;  // 1-based
  std::string name;
  long long points = 0;
  bool mine = false;  // the player's own row keeps its highlight; the others are white
  bool top3 = false;
};
using CricketRanksShown = std::function<void(const std::vector<CricketRankRow>& rows)>;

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
  // The leaderboard control: asks for the league's rank list and hands its rows to
  // `shown` (a request of a closed screen is dropped); none: no rank list.
  std::function<void(CricketRanksShown shown)> leaderBoard;
};

}  // namespace cricket
