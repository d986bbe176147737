// The app's room controller over the room service with its screens: the
// match-players screen, the code entry of private rooms and the connection windows.
// Made when a rooms address is given (LB_ROOMS_URL); lives for the whole run.
#pragma once

#include <memory>
#include <string>

#include "match/net/play_fab_manager.h"
#include "match/screen/connection_lost_controller.h"
#include "match/screen/control_avatars.h"
#include "match/screen/enter_private_code_dialog_controller.h"
#include "platform/task.h"
#include "platform/web_socket.h"

namespace backend {
class BackendClient;
}
namespace core {
class GameManager;
}
namespace platform {
class Clipboard;
class PreferenceStore;
}  // namespace platform
namespace ui {
class Scene;
class UiRuntime;
}  // namespace ui

namespace app {

class OnlineRooms {
 public:
  OnlineRooms(ui::UiRuntime& ui, core::GameManager& gm, platform::PreferenceStore& prefs,
              backend::BackendClient& backend, platform::Clipboard* clipboard,
              const std::string& roomsUrl, const std::string& shareLink);
  ~OnlineRooms();
  OnlineRooms(const OnlineRooms&) = delete;
  OnlineRooms& operator=(const OnlineRooms&) = delete;

  match::net::PlayFabManager& Manager() { return *manager_; }

 private:
  void OnScene();

  ui::UiRuntime& ui_;
  core::GameManager& gm_;
  backend::BackendClient& backend_;
  platform::IoPump pump_;
  platform::TaskScope tasks_;
  std::unique_ptr<match::ControlAvatars> view_;
  std::unique_ptr<match::ConnectionLostController> windows_;
  std::unique_ptr<match::net::PlayFabManager> manager_;
  std::unique_ptr<match::EnterPrivateCodeDialogController> codeEntry_;
  platform::OwnerRef sceneLife_;
  bool inGameScene_ = false;
  platform::Owner life_;
};

}  // namespace app
