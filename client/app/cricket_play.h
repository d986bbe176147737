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

// Opening a hand-cricket game on a joined room (the Home flow): set
// `GameManager::isHancricket` before the room controller joins or creates the room (its key
// and `LoadGameScene` pick "HandCricket" from it), seat the opponent in
// `opponentsIDs[0]`/`opponentsNames[0]` as for Ludo (a computer seat "_BOT0"), leave
// `offlineMode`, `isLocalMultiplayer` and `isLocalPLay` false, and start the table as for
// Ludo (`PlayFabManager::StartGame`/`StartPrivateGame`): on the start coming back,
// `PlayFabManager::LoadGameScene` makes the room's channel and loads "HandCricket", whose
// factory registered here plays over `CricketGameHooks::online` (main wires it to
// `PlayFabManager::Channel()`). Nothing else is needed for a paid room: where the room has
// "pc" above 0 the game lets the room service toss, open and close every ball and sends
// its numbers sealed (cricket::HandCricketGame::ServiceRuns); a free room is run by its
// master as before.
//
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
