#include "app/direct_play.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/ui/scene.h"

namespace app {

bool MakeShotsFolder(const std::string& dir) {
  if (dir.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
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

}  // namespace app
