// A picture file made ready for upload: decoded, shrunk so neither side passes `max_side`
// (kept in proportion, never enlarged), and encoded afresh as PNG. What is sent is always
// these bytes, never the file as it was picked (whatever its size, type or hidden parts).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/ui/picture.h"

namespace ui {

struct PreparedPicture {
  std::shared_ptr<Picture> picture;  // as shown
  std::vector<std::uint8_t> png;     // the same pixels as PNG
};

// nullopt when the file is missing or is not a picture.
std::optional<PreparedPicture> PreparePictureFile(const std::string& path, int max_side);
// The same for bytes already in memory (a downloaded picture).
std::optional<PreparedPicture> PreparePictureBytes(std::span<const std::uint8_t> bytes,
                                                   int max_side);
// A player's picture as a seat shows it: the middle square of `picture` (at most `max_side`
// px a side, never enlarged) inside a circle, transparent around it. nullptr on failure.
std::shared_ptr<Picture> RoundAvatar(const Picture& picture, int max_side);
// `picture`'s pixels as PNG; empty on failure.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace ui
