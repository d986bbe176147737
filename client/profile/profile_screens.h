// The profile panel and the picture editor as the menu shows them: the controllers bound to
// the editor panel's controls, the camera and gallery pickers over the player's picture folder
// (LB_PICTURES, else ~/Pictures), and the picture's storage address (the backend's "pics/").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_picker.h"
#include "profile/edit_profile_controller.h"
#include "profile/player_info_controller.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class SceneManager;
}  // namespace ui

namespace profile {

class ProfileScreens {
 public:
  ProfileScreens(start::ScreenServices services, ui::Node& root, ui::SceneManager& scenes,
                 std::function<void()> switchUser);

  // The editor opened: the stored details, the bank state and the current picture.
  void OpenEditor();
  PlayerInfoController& Info() { return *info_; }
  EditProfileController& Editor() { return *edit_; }

  static std::string PictureFolder();

 private:
  void Tap(const char* node, std::function<void()> action);
  // The gallery's chooser: a list of the folder's pictures and a cancel.
  void ShowPicker(const std::vector<std::string>& names, platform::FolderImagePicker::Done done);

  start::ScreenServices services_;
  ui::Node& root_;
  ui::Node* panel_;
  platform::FolderImagePicker camera_;
  platform::FolderImagePicker gallery_;
  std::unique_ptr<PlayerInfoController> info_;
  std::unique_ptr<EditProfileController> edit_;
};

}  // namespace profile
