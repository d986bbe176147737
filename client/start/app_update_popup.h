// The app-update window: once per run the backend is asked for the current
// version and, when it is newer than this build, a window that cannot be
// dismissed offers the download page.
//
// Versions are compared part by part (core/app_version.h); an answer that is not
// JSON or a version that is not one ends the check without a window. The button
// opens the download address only when it is an http(s) address. The window
// lives in the overlay, above every scene, for the whole run.
#pragma once

#include <string>

#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class UiRuntime;
}  // namespace ui

namespace start {

class AppUpdatePopup {
 public:
  static constexpr const char* kLayout = "layouts/AppUpdatePopup.json";

  // Builds the (hidden) window under the overlay; without its layout the check
  // still runs and only logs.
  AppUpdatePopup(ui::UiRuntime& ui, ScreenServices services);
  ~AppUpdatePopup();
  AppUpdatePopup(const AppUpdatePopup&) = delete;
  AppUpdatePopup& operator=(const AppUpdatePopup&) = delete;

  // Starts the check (a timed task of this window).
  void CheckVersion();
  bool Shown() const;

  ui::Node* button = nullptr;  // the update button

 private:
  platform::Task CheckVersionTask();

  ui::UiRuntime& ui_;
  ScreenServices services_;
  ui::Node* window_ = nullptr;
  platform::TaskScope tasks_;
};

// The long-lived picture container: the stock avatars and the app-update window,
// made with the first scene and kept for the run.
class StaticGameVariablesController {
 public:
  StaticGameVariablesController(ui::UiRuntime& ui, const ScreenServices& services);
  // Starts the app-update window's version check, if there is a window.
  void Start();

  std::vector<core::Image> avatars;  // the built-in avatar pictures
  std::unique_ptr<AppUpdatePopup> appUpdatePopup;
};

}  // namespace start
