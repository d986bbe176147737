// A stand-in for the home scene "Home" until the real one is built: it shows
// the player's name and balance from "api/player/details" and can log out, so
// the way in ends somewhere visible.
#pragma once

#include "core/screen/screen_services.h"
#include "platform/task.h"
#include "platform/ui/scene_controller.h"

namespace ui {
class SceneManager;
}  // namespace ui

namespace home {

class HomePlaceholderController : public ui::SceneController {
 public:
  static constexpr const char* kSceneName = "Home";

  explicit HomePlaceholderController(core::ScreenServices services)
      : services_(std::move(services)) {}
  static void Register(ui::SceneManager& scenes, const core::ScreenServices& services);

  void Open() override;
  void Logout();

 private:
  platform::Task Details();

  core::ScreenServices services_;
};

}  // namespace home
