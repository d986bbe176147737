// The camera and the gallery on the desktop: both pick from one folder of pictures (the
// "camera" takes the newest there, as a phone's last shot). Only files whose bytes begin as a
// PNG or a JPEG are offered, whatever their names; links and sub-folders are skipped, so a
// pick never leaves the folder. The answer comes on the next frame of the loop, like a
// phone's picker; `Busy` says one is open, and a second request while busy is ignored.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/main_loop.h"
#include "platform/owner.h"

namespace platform {

class ImagePicker {
 public:
  using Answer = std::function<void(std::optional<std::string> path)>;
  virtual ~ImagePicker() = default;
  virtual bool Busy() const = 0;
  // The path of the picked picture, or nullopt when the player cancelled.
  virtual void Pick(OwnerRef owner, Answer answer) = 0;
};

class FolderImagePicker : public ImagePicker {
 public:
  enum class Mode { kGallery, kCamera };
  FolderImagePicker(MainLoop& loop, std::string folder, Mode mode);

  // The pictures the folder holds now, by name.
  std::vector<std::string> Pictures() const;
  // What the open picker will answer: a file name among Pictures(), or none (cancel). By
  // default the gallery takes the first by name, the camera the newest.
  std::function<std::optional<std::string>(const std::vector<std::string>& names)> choose;
  // Or the player chooses on a screen: `done` gets the name (or none) whenever it is chosen;
  // the picker stays busy until then.
  using Done = std::function<void(std::optional<std::string> name)>;
  std::function<void(const std::vector<std::string>& names, Done done)> chooseOnScreen;

  bool Busy() const override { return busy_; }
  void Pick(OwnerRef owner, Answer answer) override;

 private:
  MainLoop& loop_;
  std::string folder_;
  Mode mode_;
  bool busy_ = false;
};

// True when `bytes` start as a PNG or a JPEG file does.
bool LooksLikePicture(const std::string& head);

}  // namespace platform
