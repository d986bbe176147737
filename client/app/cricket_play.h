// Hand cricket from the command line and from the menu: the "HandCricket" scene
// against the computer, in a window or headless, optionally unattended with
// screenshots.
//
//   --play-cricket        a free game against the computer, without a room
//   --seed N              seeds the table (toss, the computer's numbers) and autoplay
//   --autoplay            a seeded policy taps the person's numbers
//   --headless            no window; virtual time
//   --shots DIR           a screenshot at each first batting, bowling, six, out,
//                         switch and the result, then quit
//   --seconds N           stop after N seconds of game time
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "app/ludo_play.h"

namespace core {
class GameManager;
}
namespace platform {
class PreferenceStore;
}
namespace ui {
class SceneManager;
}

namespace app {

// The process exit code of the game the arguments ask for; nullopt without
// --play-cricket, so the caller goes on with its own start-up.
std::optional<int> RunCricketPlay(int argc, char** argv);
const char* CricketUsage();

// Registers "HandCricket" for games the menu starts: the opponent is read from the
// game state when the scene opens (a fresh seed per game); LB_AUTOPLAY=1 lets a
// seeded policy play. `onResult` gets this device's totals and outcome ("won", "lost",
// "tie"), for the run's report. An online table (the channel `online` gives, outside
// offline play) settles with the backend through `outbox` (none: nothing is sent).
struct CricketGameHooks {
  std::function<OnlineTable()> online;
  backend::SettlementOutbox* outbox = nullptr;
  backend::BackendClient* backend = nullptr;  // the league's rank list (none: no list)
  std::function<void(int mine, int theirs, std::string_view outcome)> onResult;
};
void RegisterCricketGame(ui::SceneManager& scenes, core::GameManager& gm,
                         platform::PreferenceStore& prefs, CricketGameHooks hooks = {});

}  // namespace app
