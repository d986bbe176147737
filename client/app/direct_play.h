// What a game played straight from the command line (--play-computer, --play-cricket) needs
// before its scene: the screenshot folder, and the window (or the headless runtime), at the
// logical size when screenshots are asked for so each is one window pixel per unit.
#pragma once

#include <memory>
#include <string>

#include "platform/main_loop.h"
#include "platform/ui/ui_runtime.h"

namespace app {

// Makes `dir` (nothing when empty); false, with the reason on standard error, when it cannot.
bool MakeShotsFolder(const std::string& dir);

// The window or headless runtime; null, with the reason on standard error, when there is none.
std::unique_ptr<ui::UiRuntime> OpenPlayWindow(platform::MainLoop& loop, bool headless, bool shots);

}  // namespace app
