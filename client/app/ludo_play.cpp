// One Ludo game as the whole run of the app: game state flags, the "LudoGame"
// scene, the frame loop, and the screenshots of an unattended run.
#include "app/ludo_play.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/direct_play.h"
#include "core/game_manager.h"
#include "core/pref_keys.h"
#include "core/static_strings.h"
#include "ludo/screen/ludo_game_screen.h"
#include "ludo/screen/ludo_play_options.h"
#include "ludo/settlement/ludo_backend_settlement.h"
#include "platform/log.h"
#include "platform/main_loop.h"
#include "platform/preference_store.h"
#include "platform/ui/app_runner.h"
#include "platform/ui/scene.h"
#include "platform/ui/ui_runtime.h"

namespace app {

// Two ways into a Ludo game, both handing the scene registry a factory that returns a
// LudoScreenSetup. The menu's way registers a factory that reads the shared game state when the
// scene opens, so mode, channel and seeds are chosen per game. The command line's way writes its
// options into that same state, builds one fixed setup, loads the scene at once and runs it to an
// exit code. The menu factory keeps references to the scenes, game state and preferences and a
// pointer to the outbox, so these must outlive the registration.
void RegisterLudoGame(ui::SceneManager& scenes, core::GameManager& gm,
                      const platform::PreferenceStore& prefs, LudoGameHooks hooks) {
  const char* autoplay = std::getenv("LB_AUTOPLAY");
  const bool autoplayOn = autoplay != nullptr && std::string(autoplay) == "1";
  ludo::LudoGameScreen::Register(scenes, [&scenes, &gm, &prefs, autoplayOn, hooks] {
    const std::function<OnlineTable()>& online = hooks.online;
    const std::uint64_t seed = std::random_device{}();
    ludo::LudoScreenSetup s;
    // Any one of these flags keeps the online hook from being called, so the table stays empty and
    // its null channel selects the local player id and no settlement.
    const bool onDevice = gm.offlineMode || gm.isLocalMultiplayer || gm.isLocalPLay;
    const OnlineTable table = online && !onDevice ? online() : OnlineTable{};
    s.config = ludo::LudoConfigFromGameState(
        gm, table.channel ? table.myId : std::string(ludo::LudoPlayOptions::kLocalPlayerId));
    s.channel = table.channel;
    // The backend moves the money of an online table; the game asks it and keeps count.
    if (table.channel != nullptr && hooks.outbox != nullptr) {
      s.settlement = std::make_shared<ludo::LudoBackendSettlement>(*hooks.outbox);
    }
    if (hooks.onResult || hooks.onMoment) {
      s.onMoment = [&scenes, hooks](ludo::LudoScreenMoment moment) {
        if (hooks.onMoment) hooks.onMoment(ludo::MomentName(moment));
        if (moment != ludo::LudoScreenMoment::kResult || !hooks.onResult) return;
        const ui::Scene* scene = scenes.Current();
        // The cast gives null when another kind of scene is current, and the result is optional,
        // so both are checked before anything is reported.
        const auto* screen = scene != nullptr
                                 ? dynamic_cast<const ludo::LudoGameScreen*>(scene->Controller())
                                 : nullptr;
        if (screen == nullptr || screen->Game() == nullptr || !screen->Game()->Result()) return;
        hooks.onResult(*screen->Game()->Result(), screen->Game()->myIndex());
      };
    }
    // Doubling keeps the two seeds apart: a seed of 10 gives 21 for the table and 22 for the
    // device, one odd and one even.
    s.config.tableSeed = seed * 2 + 1;
    s.config.deviceSeed = seed * 2 + 2;
    s.gameState = &gm;
    s.autoplay = autoplayOn;
    s.autoplaySeed = seed + 7;
    // With neither key stored both reads give 0, and vibration is on.
    s.vibrate = prefs.GetInt(core::pref_keys::kVIB, 0) == 0 &&
                prefs.GetInt(core::pref_keys::kEnableVibrations, 0) != 1;
    // The scene is open: a second tap on a start control must not load it again.
    gm.gameSceneStarted = false;
    return s;
  });
}

std::optional<int> RunLudoPlay(int argc, char** argv) {
  // Skips the program name; with argc 0 the range is empty instead of running past its end.
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (!ludo::LudoPlayOptions::Wanted(args)) return std::nullopt;
  std::string error;
  std::optional<ludo::LudoPlayOptions> options = ludo::LudoPlayOptions::Parse(args, &error);
  if (!options) {
    std::fprintf(stderr, "ludobrisk: %s\n%s", error.c_str(), ludo::LudoPlayOptions::Usage());
    return 2;
  }
  // Dice that repeat from run to run would be no game; --seed replays one on purpose.
  if (!options->seedGiven) options->seed = std::random_device{}();
  platform::Log::Info("ludo: seed " + std::to_string(options->seed));
  // Done before the window opens, so a bad folder ends the run early, with the same code 2 as a
  // bad command line.
  if (!MakeShotsFolder(options->shotsDir)) return 2;

  // Declared before the runtime that uses it, so it is destroyed after it.
  platform::MainLoop loop;
  std::unique_ptr<ui::UiRuntime> ui =
      OpenPlayWindow(loop, options->headless, !options->shotsDir.empty());
  if (!ui) return 1;

  core::GameManager& gm = core::GameManager::Instance();
  options->ApplyToGameState(gm);
  // Shared because the callback below counts failed screenshots and RunPlayScene reads that same
  // count for the exit code.
  auto shots = std::make_shared<PlayShots>(*ui, options->shotsDir, "ludo");
  // A visible game without screenshots stays open on its finish window for the player.
  const bool quitAtResult = shots->Wanted() || options->headless;
  ui::UiRuntime* runtime = ui.get();
  ludo::LudoScreenSetup setup = options->MakeSetup(gm);
  setup.gameState = &gm;
  {
    // The preference "VIB" set to non-zero switches vibration off.
    const platform::PreferenceStore prefs(core::StaticStrings::Instance().settings.store_path);
    setup.vibrate = prefs.GetInt(core::pref_keys::kVIB, 0) == 0 &&
                    prefs.GetInt(core::pref_keys::kEnableVibrations, 0) != 1;
  }
  setup.onMoment = [runtime, shots, quitAtResult](ludo::LudoScreenMoment moment) {
    // The picture is taken before the quit request, so the finish window is captured too.
    shots->Take(ludo::MomentName(moment));
    if (moment == ludo::LudoScreenMoment::kFinishWindow && quitAtResult) runtime->RequestQuit();
  };
  ludo::LudoGameScreen::Register(ui->Scenes(), [setup] { return setup; });
  if (auto e = ui->Scenes().LoadSceneNow(ludo::LudoGameScreen::kSceneName)) {
    std::fprintf(stderr, "ludobrisk: %s\n", e->c_str());
    return 1;
  }
  auto* screen = dynamic_cast<ludo::LudoGameScreen*>(ui->Scenes().Current()->Controller());
  // A load without an error does not prove there is a game, so the controller and its game are
  // checked before the loop starts.
  if (screen == nullptr || screen->Game() == nullptr) {
    std::fprintf(stderr, "ludobrisk: the game screen could not be built (see the log above)\n");
    return 1;
  }
  gm.gameSceneStarted = true;

  return RunPlayScene(*ui, options->seconds, options->headless, options->autoplay, *shots);
}

}  // namespace app
