// What a game played straight from the command line (--play-computer, --play-cricket) needs
// before its scene: the screenshot folder, and the window (or the headless runtime), at the
// logical size when screenshots are asked for so each is one window pixel per unit.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/main_loop.h"
#include "platform/ui/ui_runtime.h"

namespace app {

// Makes `dir` (nothing when empty); false, with the reason on standard error, when it cannot.
bool MakeShotsFolder(const std::string& dir);

// The window or headless runtime; null, with the reason on standard error, when there is none.
std::unique_ptr<ui::UiRuntime> OpenPlayWindow(platform::MainLoop& loop, bool headless, bool shots);

// The screenshots of an unattended run: "<dir>/<prefix>_<moment>.png", each printed as
// it is written; a failed one is logged and counted. None when `dir` is empty.
class PlayShots {
 public:
  PlayShots(ui::UiRuntime& ui, std::string dir, std::string prefix)
      : ui_(&ui), dir_(std::move(dir)), prefix_(std::move(prefix)) {}
  bool Wanted() const { return !dir_.empty(); }
  void Take(std::string_view moment);
  int Failures() const { return failures_; }

 private:
  ui::UiRuntime* ui_;
  std::string dir_;
  std::string prefix_;
  int failures_ = 0;
};

// Runs the loaded game scene until it quits or `seconds` of loop time (headless without
// autoplay: at most 600 s, nobody plays), then unloads it. The exit code: the runner's,
// else 1 when a screenshot failed.
int RunPlayScene(ui::UiRuntime& ui, std::optional<int> seconds, bool headless, bool autoplay,
                 const PlayShots& shots);

}  // namespace app
