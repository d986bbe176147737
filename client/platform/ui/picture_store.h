// Named pictures of the art folder, loaded once and shared.
//
// A layout file names pictures by their file name without ".png"; a missing
// one is a layout error. Pictures that arrive over the network go through
// `FromDownload`, which never fails: a broken download shows a placeholder.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/ui/picture.h"

namespace ui {

class PictureStore {
 public:
  explicit PictureStore(std::string art_dir);

  // The picture `name` (art_dir/name.png), cached; nullptr when it is missing or
  // broken, or when the name tries to leave the art folder.
  std::shared_ptr<Picture> Find(std::string_view name);
  std::string PathOf(std::string_view name) const;
  // Registers a picture made in code under `name` (it wins over files).
  void Add(std::string name, std::shared_ptr<Picture> picture);
  // Decodes downloaded bytes; on failure logs an error naming `what` and
  // returns a placeholder instead.
  std::shared_ptr<Picture> FromDownload(std::span<const std::uint8_t> bytes, std::string_view what);

 private:
  std::string art_dir_;
  std::unordered_map<std::string, std::shared_ptr<Picture>> cache_;
};

}  // namespace ui
