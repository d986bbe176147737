/*
 * Shared steps of a game started straight from the command line: prepare the screenshot folder,
 * open the window, save pictures at named moments, then run the scene to its end. The caller loads
 * the scene between opening and running. Failed screenshots do not stop the game; they are counted
 * and turn up in the exit code.
 */
#include "app/direct_play.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/log.h"
#include "platform/ui/app_runner.h"
#include "platform/ui/scene.h"

namespace app {

bool MakeShotsFolder(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A folder that already exists leaves ec clear, so it counts as success.
  if (!ec) return true;
  std::fprintf(stderr, "ludobrisk: cannot make %s: %s\n", dir.c_str(), ec.message().c_str());
  return false;
}

std::unique_ptr<ui::UiRuntime> OpenPlayWindow(platform::MainLoop& loop, bool headless, bool shots) {
  ui::UiOptions uiOptions;
  uiOptions.headless = headless;
  uiOptions.display.title = "Ludo Brisk";
  if (shots) {
    uiOptions.display.width = static_cast<int>(ui::kScreenWidth);
    uiOptions.display.height = static_cast<int>(ui::kScreenHeight);
  }
  std::string error;
  std::unique_ptr<ui::UiRuntime> ui = ui::UiRuntime::Create(loop, uiOptions, &error);
  if (!ui) std::fprintf(stderr, "ludobrisk: no window (%s); try --headless\n", error.c_str());
  return ui;
}

void PlayShots::Take(std::string_view moment) {
  if (dir_.empty()) return;
  const std::string path = dir_ + "/" + prefix_ + "_" + std::string(moment) + ".png";
  if (ui_->Screenshot(path)) {
    std::printf("screenshot %s\n", path.c_str());
  } else {
    ++failures_;
    platform::Log::Error("screenshot failed: " + path);
  }
}

int RunPlayScene(ui::UiRuntime& ui, std::optional<int> seconds, bool headless, bool autoplay,
                 const PlayShots& shots) {
  ui::RunLimits limits;
  if (seconds) {
    limits.seconds = platform::Seconds(*seconds);
  } else if (headless && !autoplay) {
    limits.seconds = platform::Seconds(600);  // nobody plays: do not wait for ever
  }
  ui::AppRunner runner(ui);
  const int code = runner.Run(limits);
  // Done while the objects the caller lent to the scene are still alive.
  ui.Scenes().UnloadScene();
  // The runner's own code wins; a clean run with a failed screenshot still returns 1.
  return code != 0 ? code : (shots.Failures() > 0 ? 1 : 0);
}

}  // namespace app
