// Playing a Ludo game straight from the command line: against the computer or
// pass-and-play, in a window or headless, optionally unattended with
// screenshots. The menu will start the same game through the same flags.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace backend {
class BackendClient;
class SettlementOutbox;
}  // namespace backend
namespace core {
class GameManager;
}
namespace ludo {
struct LudoResult;
}
namespace platform {
class PreferenceStore;
}
namespace match {
class TableChannel;
}
namespace ui {
class SceneManager;
}

namespace app {

// Runs the game the arguments ask for (see ludo/screen/ludo_play_options.h) and
// returns the process exit code; nullopt when they ask for no Ludo game, so the
// caller goes on with its own start-up.
std::optional<int> RunLudoPlay(int argc, char** argv);

// Registers "LudoGame" for games the menu starts: the table is read from the
// game state when the scene opens (fresh seeds per game); the result window's
// leave control returns to "Home". LB_AUTOPLAY=1 lets a seeded policy play the
// people's turns (unattended runs and screenshots). An online table plays through
// the channel `online` gives (with the local player's room id); none: one device.
// An online table settles with the backend through `outbox` (none: nothing is
// sent); `onResult` and `onMoment` watch the game (the run's report).
struct OnlineTable {
  match::TableChannel* channel = nullptr;
  std::string myId;
};
struct LudoGameHooks {
  std::function<OnlineTable()> online;
  backend::SettlementOutbox* outbox = nullptr;
  std::function<void(const ludo::LudoResult&, int mySeat)> onResult;
  std::function<void(std::string_view moment)> onMoment;
};
void RegisterLudoGame(ui::SceneManager& scenes, core::GameManager& gm,
                      const platform::PreferenceStore& prefs, LudoGameHooks hooks = {});

}  // namespace app
