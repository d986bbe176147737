// The first scene, "LoginSplash": a progress bar while the bots are fetched,
// then the way on: "Authentication" for a player who is not logged in, "Home"
// for one who is.
//
// The decision depends only on stored preferences and the loop clock (1 s, then
// 2 s to the login scene, or 1 s + 0.5 s to home), never on a backend answer; the
// bots request runs beside it and its answer is dropped if the scene has gone.
// Bot pictures are not the splash's: they land in the long-lived avatar list
// even after the scene changed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/task.h"
#include "platform/ui/scene_controller.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class Picture;
class SceneManager;
}  // namespace ui

namespace start {

class SplashController : public ui::SceneController {
 public:
  static constexpr const char* kSceneName = "LoginSplash";
  static constexpr double kProgressFull = 100.0;  // the bar's value when it is full
  // The build's scene list; the build's scene number 2 is where `Lobby` goes
  // when signalForAppVersion is 1.
  static constexpr const char* kBuildScenes[] = {"LoginSplash", "Authentication", "Home"};

  explicit SplashController(ScreenServices services) : services_(std::move(services)) {}
  static void Register(ui::SceneManager& scenes, const ScreenServices& services);

  void Open() override;

  // Downloads one picture and hands it (or nullptr) to `callback`, logging why
  // when there is none. The transfer belongs to `owner`.
  static void LoadBotPic(backend::BackendClient& backend, const std::string& url,
                         platform::OwnerRef owner,
                         std::function<void(std::shared_ptr<ui::Picture>)> callback);

  double a = 0;                 // value shown by the progress bar; stops at kProgressFull
  int signalForAppVersion = 0;  // 1: store "login" and open the build's scene 2
  int recursionCheck = 0;       // home scene requests so far; at most 20

 private:
  platform::Task GetBots();
  void AutoLogin();
  void Lobby();
  void LoadAuthScreen();
  void LoadHomeScreen();
  void ShowProgress();

  ScreenServices services_;
  ui::Node* progressBar_ = nullptr;  // the track; the fill is its child
  ui::Node* progressFill_ = nullptr;
  float fullWidth_ = 0;
};

}  // namespace start
