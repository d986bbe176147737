// The profile picture: loaded from its stored address, taken with the camera or picked from
// the gallery, and uploaded. What is uploaded is the picture as loaded (at most 128 px from
// the camera, 512 px from the gallery) encoded as PNG, never the picked file as it is; a
// downloaded picture is only shown, never sent back. One upload at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/screen_refs.h"
#include "platform/image_picker.h"
#include "platform/task.h"
#include "start/screen_services.h"

namespace ui {
class Node;
class SceneManager;
}  // namespace ui

namespace profile {

class EditProfileController {
 public:
  // `pictureBase` is PicURl (ends in "/"); the pickers may be null (the action is inert).
  EditProfileController(start::ScreenServices services, ui::Node& panel, ui::SceneManager* scenes,
                        std::string pictureBase, platform::ImagePicker* camera,
                        platform::ImagePicker* gallery);

  void LoadImageProfile();
  void GetPictureFromCamera();
  void GetPictureFromGallery();
  void TakePicture(int maxSize);
  void PickImage(int maxSize);
  void upload_pro_image(std::vector<std::uint8_t> bytes);
  void LoadImage(std::string imageUri);
  void Logout();

  core::Image sprites;  // the last picture taken or picked, as loaded
  core::Image hello;
  const std::string& PicURl() const { return picUrl_; }
  bool Uploading() const { return uploading_; }

 private:
  platform::Task LoadStored();
  platform::Task Download(std::string url);
  platform::Task Upload(std::vector<std::uint8_t> bytes);
  void Picked(const std::optional<std::string>& path, int maxSize);
  void ShowPicture(const core::Image& picture);
  void Show(const char* node, bool shown);

  start::ScreenServices services_;
  ui::Node& panel_;
  ui::SceneManager* scenes_;
  std::string picUrl_;
  platform::ImagePicker* camera_;
  platform::ImagePicker* gallery_;
  platform::TaskScope tasks_;
  bool uploading_ = false;
};

}  // namespace profile
